#pragma once

#include "sync/SecretStore.h"
#include "ui/Effects.h"

#include <QHash>

#include <QStringList>
#include <QUrl>

#include <deque>

namespace jnh::test {

// The secret store of a test: none answers, as in a bare session, unless `available` is set.
class MemorySecretStore : public sync::SecretStore {
public:
    void read(const QString& server, const QString& user, std::function<void(const Answer&)> done) override;
    void write(const QString& server, const QString& user, const QString& password,
               std::function<void(bool stored)> done) override;
    void remove(const QString& server, const QString& user) override;

    bool available = false;
    QHash<QString, QString> passwords; // "user@server"
};

// Stands in for the desktop: records every effect and answers from queues set by the test. A
// confirmation is asked in a real modal box that takes the focus until it is answered, as the
// desktop's does, so that what the program does on losing the focus is tried too.
class RecordingEffects : public ui::Effects {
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
    sync::SecretStore& secrets() override { return secretStore; }
    void showTip(QWidget* near, const QString& text) override;
    void minimize(QWidget* window) override;
    void terminate(int exitCode) override;

    QStringList errors;
    QStringList informations;
    QStringList confirmations;
    QStringList questions;         // of choose(), with their choices after " / "
    std::deque<int> chooseAnswers; // empty: the last choice, the way out
    QList<QUrl> openedUrls;
    bool openUrlAnswer = true; // false: the desktop has no program for the address
    QStringList tips;
    QStringList tipPlaces; // object names of the controls the tips stood beside
    MemorySecretStore secretStore;
    int minimizeCount = 0;
    std::optional<int> terminatedWith;

    int boxesThatTookTheFocus = 0;   // confirmations answered while their box held the focus
    std::deque<bool> confirmAnswers; // empty: OK
    QStringList passwordPrompts;
    std::deque<QString> passwordAnswers;             // empty: cancelled
    std::deque<std::optional<QFont>> fontAnswers;    // empty: cancelled
    std::deque<std::optional<QColor>> colourAnswers; // empty: cancelled
    // The file dialogs' answers in turn, asked in a modal box that takes the focus; empty: cancelled.
    std::deque<QStringList> openFileAnswers;
    std::deque<QString> saveFileAnswers;
    std::deque<QString> folderAnswers;
    QStringList fileDialogCaptions;
    QStringList fileDialogFilters;
    QDate fixedToday{2026, 12, 12};
    QString favoritesFolder;
};

} // namespace jnh::test
