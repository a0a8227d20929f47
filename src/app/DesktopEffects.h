/*
 * Declares the Qt-backed implementation of the effects interface, which the dialogs receive as a
 * reference and call for messages, choices and ending the program.
 */
#pragma once

#include "ui/Effects.h"

namespace jnh::app {

// The real desktop behind the effects interface.
class DesktopEffects : public ui::Effects {
public:
    void showError(QWidget* parent, const QString& text) override;
    void showInformation(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) override;
    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override;
    bool openUrl(const QUrl& url) override;
    QDate today() override;
    QString favoritesBase() override;
    void minimize(QWidget* window) override;
    // May return: with an event loop running it only asks that loop to end.
    void terminate(int exitCode) override;
};

} // namespace jnh::app
