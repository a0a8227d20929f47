#pragma once

#include "store/cursor/TableCursor.h"
#include "ui/Effects.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLineEdit;

namespace jnh::access {

// A login before the data file can be read: the typed password is tried as the file's key.
struct FileLogin {
    QString userName;                                   // shown; the name last used with the file
    std::function<bool(const QString& password)> opens; // true when the password opened the file
};

// The login dialog: stands between the user and the main window at start and after "离开". With
// no password set it shows the main window at once and closes itself without ever being shown.
class LoginDialog : public QDialog {
    Q_OBJECT

public:
    LoginDialog(ui::Effects& effects, QWidget& mainWindow, store::TableCursor& user);
    // The login at the start on a file keyed by the user's password, run modally by the caller:
    // accepted once the file opened, rejected by "取消" (the program ends, the file untouched).
    LoginDialog(ui::Effects& effects, QWidget& mainWindow, FileLogin fileLogin);

    // Whether the creation found no password and handed over to the main window already.
    bool closedAtCreation() const { return closedAtCreation_; }

protected:
    void keyPressEvent(QKeyEvent* event) override; // Esc is "取消"

private:
    void build(QWidget& mainWindow);
    void startUp();
    void logIn();
    void endProgram();
    void showMainWindow();

    ui::Effects& effects_;
    QPointer<QWidget> mainWindow_;       // the window it stands in front of, if it is still there
    store::TableCursor* user_ = nullptr; // the open file's user table, or none before the file is open
    FileLogin fileLogin_;
    QLineEdit* Edit_yhm;
    QLineEdit* Edit_mm;
    int failCount = 0;
    bool closedAtCreation_ = false;
};

// Frees every login dialog still open; the entry runs it before the data the dialogs read go.
void deleteOpenLoginDialogs();

} // namespace jnh::access
