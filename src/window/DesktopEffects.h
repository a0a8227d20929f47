#pragma once

#include "sync/SecretStore.h"
#include "ui/Effects.h"

#include <QMessageBox>

#include <memory>

namespace jnh::app {

// A message box as the program shows them: only a close button on its title bar (no minimise or
// maximise), a fixed size, over the window the user is at (`parent` when no other is active), and
// above every window of the program.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The real desktop behind the effects interface.
class DesktopEffects : public ui::Effects {
public:
    void showError(QWidget* parent, const QString& text) override;
    void showInformation(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    int choose(QWidget* parent, const QString& text, const QStringList& choices) override;
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) override;
    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override;
    std::optional<QString> askPassword(QWidget* parent, const QString& prompt) override;
    QStringList chooseOpenFiles(QWidget* parent, const QString& caption, const QString& filter) override;
    QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& suggestedName,
                           const QString& filter) override;
    QString chooseFolder(QWidget* parent, const QString& caption) override;
    bool openUrl(const QUrl& url) override;
    QDate today() override;
    QString favoritesBase() override;
    sync::SecretStore& secrets() override { return secrets_; }
    void showTip(QWidget* near, const QString& text) override;
    void minimize(QWidget* window) override;
    void terminate(int exitCode) override;

private:
    sync::KeychainStore secrets_;
};

} // namespace jnh::app
