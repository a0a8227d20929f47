/*
 * Asks for the password in one of two modes, told apart by whether user_ is set. With a user
 * table, the constructor itself decides whether to show the dialog, and a right password shows the
 * main window. Without one, the typed text goes to the caller's opens function and the outcome is
 * returned as accepted or rejected. Both constructors call build first, because what follows uses
 * the boxes it creates.
 */
#include "access/LoginDialog.h"

#include "access/AccessDialogs.h"
#include "ui/Guarded.h"

#include <jnh/BuildSettings.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace jnh::access {

LoginDialog::LoginDialog(ui::Effects& effects, QWidget& mainWindow, store::TableCursor& user)
    : effects_(effects), mainWindow_(&mainWindow), user_(&user)
{
    build(mainWindow);
    ui::guarded(effects_, this, [this] { startUp(); });
}

LoginDialog::LoginDialog(ui::Effects& effects, QWidget& mainWindow, FileLogin fileLogin)
    : effects_(effects), mainWindow_(&mainWindow), fileLogin_(std::move(fileLogin))
{
    build(mainWindow);
    setAttribute(Qt::WA_DeleteOnClose, false); // the caller owns it and runs it modally
    Edit_yhm->setText(fileLogin_.userName);
    Edit_mm->setFocus();
}

void LoginDialog::build(QWidget& mainWindow)
{
    setUpFixedDialog(this, QStringLiteral("Form_dl"), QStringLiteral("登录"), QSize(228, 93), mainWindow);
    QLabel* userLabel = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("用户名:"), QPoint(16, 12));
    Edit_yhm = makeTextBox(this, QStringLiteral("Edit_yhm"), QRect(72, 8, 137, 21));
    userLabel->setBuddy(Edit_yhm);
    Edit_yhm->setReadOnly(true);
    QLabel* passwordLabel = makeLabel(this, QStringLiteral("Label3"), QStringLiteral("密码:"), QPoint(16, 39));
    Edit_mm = makePasswordBox(this, QStringLiteral("Edit_mm"), QRect(72, 35, 137, 21));
    passwordLabel->setBuddy(Edit_mm);
    QPushButton* login = makeButton(this, QStringLiteral("Button_dl"), QStringLiteral("登录"), QRect(32, 64, 75, 23));
    login->setDefault(true);
    QPushButton* cancel = makeButton(this, QStringLiteral("Button_qx"), QStringLiteral("取消"), QRect(120, 64, 75, 23));
    cancel->setAutoDefault(false);
    setTabOrder(Edit_mm, login);
    setTabOrder(login, cancel);
    setTabOrder(cancel, Edit_yhm);
    ui::connectGuarded(login, &QPushButton::clicked, this, effects_, [this] { logIn(); });
    connect(cancel, &QPushButton::clicked, this, &LoginDialog::endProgram);
}

void LoginDialog::startUp()
{
    Edit_yhm->setText(user_->text(kUserColumn));
    // The box was just built and is still empty, so this tests whether the empty password is the
    // account's.
    if (isAccountPassword(*user_, Edit_mm->text())) {
        // No password is set: straight to the main window; this dialog is never seen.
        showMainWindow();
        closedAtCreation_ = true;
        close();
        return;
    }
    show();
    Edit_mm->setFocus();
}

void LoginDialog::logIn()
{
    if (!user_) {
        if (fileLogin_.opens(Edit_mm->text())) {
            accept();
            return;
        }
        // A damaged file, or one of another program, refuses every password alike.
        refuseInput(effects_, this, texts::kWrongPasswordOrForeignFile, Edit_mm);
    } else if (isAccountPassword(*user_, Edit_mm->text())) {
        // Shown before this dialog closes: Qt by default quits the application when its last
        // visible window closes.
        showMainWindow();
        close();
        return;
    } else {
        refuseInput(effects_, this, texts::kWrongPassword, Edit_mm);
    }
    // Both modes count here, as a success has returned above. The first three misses add nothing;
    // the fourth makes the count 4, shows the contact message and starts again from 0, so the
    // eighth shows it next.
    if (++failCount > 3) {
        const QString contact = QString::fromUtf8(build::kMakerContact);
        effects_.showInformation(this,
                                 contact.isEmpty() ? texts::kContactMaker
                                                   : texts::kContactMaker + QStringLiteral("\n电话:") + contact);
        failCount = 0;
    }
}

void LoginDialog::showMainWindow()
{
    // The pointer turns null if the window has been destroyed.
    if (mainWindow_)
        mainWindow_->show();
}

void LoginDialog::endProgram()
{
    // Ends the program at once: nothing is saved, the main window's closing step does not run.
    // Before the file is open, the caller ends it once the dialog is rejected.
    if (!user_) {
        reject();
        return;
    }
    effects_.terminate(0);
}

void LoginDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handling of Esc would only reject the dialog, leaving the program running with
    // an open file, so the key is not passed on.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        endProgram();
        return;
    }
    QDialog::keyPressEvent(event);
}

void deleteOpenLoginDialogs()
{
    // Deleting one dialog could take another with it; a QPointer then reads null, and deleting
    // null does nothing.
    QList<QPointer<LoginDialog>> open;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<LoginDialog*>(widget))
            open.push_back(dialog);
    }
    for (const QPointer<LoginDialog>& dialog : open)
        delete dialog.data();
}

} // namespace jnh::access
