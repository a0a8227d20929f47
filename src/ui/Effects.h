#pragma once

#include <QColor>
#include <QDate>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QWidget;

namespace jnh::sync {
class SecretStore;
}

namespace jnh::ui {

// Every effect that reaches outside the program's own windows and data goes through this one
// interface: the program gets the desktop's at start, a test puts a recorder in its place.
class Effects {
public:
    virtual ~Effects() = default;

    // The standard error box: the application title as caption, the error text as message.
    virtual void showError(QWidget* parent, const QString& text) = 0;
    // The program's own messages: caption "信息", information icon, one OK button.
    virtual void showInformation(QWidget* parent, const QString& text) = 0;
    // A question with OK and Cancel; true for OK.
    virtual bool confirm(QWidget* parent, const QString& text) = 0;
    // A question answered by one of several buttons, the last one the way out (and the default): the
    // index of the one chosen; the last one's when the box is closed.
    virtual int choose(QWidget* parent, const QString& text, const QStringList& choices) = 0;
    // A password asked for in a box of its own, the typing hidden; nothing when cancelled.
    virtual std::optional<QString> askPassword(QWidget* parent, const QString& prompt) = 0;

    virtual std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) = 0;
    virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) = 0;

    // The platform's file dialogs: files to read (none when cancelled), a file to write (empty when
    // cancelled), a folder (empty when cancelled). `filter` as Qt's dialogs take it.
    virtual QStringList chooseOpenFiles(QWidget* parent, const QString& caption, const QString& filter) = 0;
    virtual QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& suggestedName,
                                   const QString& filter) = 0;
    virtual QString chooseFolder(QWidget* parent, const QString& caption) = 0;

    virtual bool openUrl(const QUrl& url) = 0;
    virtual QDate today() = 0;
    // The folder under which the Favorites folder lives (the user's home).
    virtual QString favoritesBase() = 0;

    // The desktop's store of secrets, where the sync's password is kept.
    virtual sync::SecretStore& secrets() = 0;

    // A short-lived note beside a control, saying where a tool put its result; it needs no answer.
    virtual void showTip(QWidget* near, const QString& text) = 0;

    virtual void minimize(QWidget* window) = 0;
    virtual void terminate(int exitCode) = 0;
};

} // namespace jnh::ui
