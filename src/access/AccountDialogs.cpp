/*
 * Builds two small forms that alter the account's record, one its password and one its user name.
 * Both route their OK click through addButtons into their own confirmChange, which hands
 * changeAccount the parts that differ: an extra check, the column, a way to get the new value, the
 * success text and, for the password, a follow-up step. Both write through the caller's table
 * cursor, which is held by reference and must outlive the dialog. A refused input returns before
 * anything is written and leaves the dialog open.
 */
#include "access/AccountDialogs.h"

#include "access/AccessDialogs.h"
#include "access/PasswordDigest.h"
#include "ui/Guarded.h"

namespace jnh::access {

namespace {

// "确定" and "取消" side by side under the boxes; Enter presses the first, Esc the second.
QPushButton* addButtons(QDialog* dialog, int width, ui::Effects& effects, const std::function<void()>& confirm)
{
    // The pair is centred with 20 pixels between: at width 244 the first spans 37 to 112 and the
    // second 132 to 207, leaving 37 on both sides.
    auto* ok = makeButton(dialog, QStringLiteral("Button_dl"), QStringLiteral("确定"),
                          QRect(width / 2 - 85, 84, 75, 23));
    ok->setDefault(true);
    auto* cancel = makeButton(dialog, QStringLiteral("Button_qx"), QStringLiteral("取消"),
                              QRect(width / 2 + 10, 84, 75, 23));
    // Otherwise this button would become the default while it has focus, and Enter would cancel.
    cancel->setAutoDefault(false);
    // The lambda keeps a copy of confirm but only a reference to effects, so effects must live as
    // long as the dialog.
    QObject::connect(ok, &QPushButton::clicked, dialog,
                     [dialog, &effects, confirm] { ui::guarded(effects, dialog, confirm); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QWidget::setTabOrder(ok, cancel);
    return ok;
}

// The account change of both dialogs: the password typed into `passwordBox` must be the account's,
// then the column is written, `afterWrite` run (a failure there writes the old value back), the change
// confirmed and the dialog closed.
void changeAccount(ui::Effects& effects, QDialog* dialog, store::TableCursor& user, QLineEdit* passwordBox,
                   const std::function<bool()>& otherChecks, const QString& column,
                   const std::function<QString()>& value, const QString& confirmation,
                   const std::function<void()>& afterWrite = {})
{
    if (!isAccountPassword(user, passwordBox->text())) {
        refuseInput(effects, dialog, texts::kWrongPassword, passwordBox);
        return;
    }
    if (!otherChecks())
        return;
    // This is the stored text itself, for the password the old digest, so it can be put back as it
    // was.
    const QString before = user.text(column);
    user.edit();
    user.setValue(column, value());
    user.post();
    if (afterWrite) {
        try {
            afterWrite();
        } catch (...) {
            // The new value is already posted by now, so undoing it takes a second edit and post.
            // Rethrowing skips the confirmation and the close below.
            user.edit();
            user.setValue(column, before);
            user.post();
            throw;
        }
    }
    effects.showInformation(dialog, confirmation);
    dialog->close();
}

} // namespace

ChangePasswordDialog::ChangePasswordDialog(ui::Effects& effects, store::TableCursor& user, QWidget* parent,
                                           std::function<void(const QString&)> rekey)
    : QDialog(parent), effects_(effects), user_(user), rekey_(std::move(rekey))
{
    // The parent is dereferenced here, so it must not be null.
    setUpFixedDialog(this, QStringLiteral("Form_xgmm"), QStringLiteral("修改密码"), QSize(244, 114), *parent);
    QLabel* oldPasswordLabel = makeLabel(this, QStringLiteral("Label3"), QStringLiteral("旧密码:"), QPoint(12, 12));
    Edit_jmm = makePasswordBox(this, QStringLiteral("Edit_jmm"), QRect(88, 8, 145, 21));
    oldPasswordLabel->setBuddy(Edit_jmm);
    QLabel* newPasswordLabel = makeLabel(this, QStringLiteral("Label2"), QStringLiteral("新密码:"), QPoint(12, 36));
    Edit_xmm = makePasswordBox(this, QStringLiteral("Edit_xmm"), QRect(88, 32, 145, 21));
    newPasswordLabel->setBuddy(Edit_xmm);
    QLabel* confirmationLabel = makeLabel(this, QStringLiteral("Label4"), QStringLiteral("确认新密码:"),
                                          QPoint(12, 60));
    Edit_qrxmm = makePasswordBox(this, QStringLiteral("Edit_qrxmm"), QRect(88, 56, 145, 21));
    confirmationLabel->setBuddy(Edit_qrxmm);
    QPushButton* ok = addButtons(this, 244, effects_, [this] { confirmChange(); });
    setTabOrder(Edit_jmm, Edit_xmm);
    setTabOrder(Edit_xmm, Edit_qrxmm);
    setTabOrder(Edit_qrxmm, ok);
    Edit_jmm->setFocus();
}

void ChangePasswordDialog::confirmChange()
{
    // changeAccount calls this only after the old password has matched. Two empty boxes agree, so
    // the password can be set to empty, which LoginDialog takes as no password.
    const auto newPasswordsAgree = [this] {
        if (Edit_xmm->text() == Edit_qrxmm->text())
            return true;
        Edit_qrxmm->clear();
        refuseInput(effects_, this, texts::kNewPasswordsDiffer, Edit_xmm);
        return false;
    };
    changeAccount(
        effects_, this, user_, Edit_jmm, newPasswordsAgree, kPasswordColumn,
        [this] { return passwordDigest(Edit_xmm->text()); }, texts::kPasswordChanged,
        [this] {
            // Gets the typed password, not its digest. Without a rekey function the digest is all
            // that changes.
            if (rekey_)
                rekey_(Edit_xmm->text());
        });
}

ChangeUserNameDialog::ChangeUserNameDialog(ui::Effects& effects, store::TableCursor& user, QWidget* parent)
    : QDialog(parent), effects_(effects), user_(user)
{
    setUpFixedDialog(this, QStringLiteral("Form_xgyhm"), QStringLiteral("修改用户名"), QSize(234, 114), *parent);
    QLabel* oldNameLabel = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("旧用户名:"), QPoint(12, 12));
    Edit_jyhm = makeTextBox(this, QStringLiteral("Edit_jyhm"), QRect(80, 8, 143, 21));
    oldNameLabel->setBuddy(Edit_jyhm);
    Edit_jyhm->setReadOnly(true);
    Edit_jyhm->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    Edit_jyhm->setText(user_.text(kUserColumn));
    QLabel* newNameLabel = makeLabel(this, QStringLiteral("Label5"), QStringLiteral("新用户名:"), QPoint(12, 36));
    Edit_xyhm = makeTextBox(this, QStringLiteral("Edit_xyhm"), QRect(80, 32, 143, 21));
    newNameLabel->setBuddy(Edit_xyhm);
    QLabel* passwordLabel = makeLabel(this, QStringLiteral("Label3"), QStringLiteral("您的密码:"), QPoint(12, 60));
    Edit_jmm = makePasswordBox(this, QStringLiteral("Edit_jmm"), QRect(80, 56, 143, 21));
    passwordLabel->setBuddy(Edit_jmm);
    QPushButton* ok = addButtons(this, 234, effects_, [this] { confirmChange(); });
    setTabOrder(Edit_xyhm, Edit_jmm);
    setTabOrder(Edit_jmm, ok);
    Edit_xyhm->setFocus();
}

// The account password is the sole check and no follow-up step is passed, so the name stands once
// posted.
void ChangeUserNameDialog::confirmChange()
{
    // The new name is stored exactly as typed, blanks and all.
    changeAccount(
        effects_, this, user_, Edit_jmm, [] { return true; }, kUserColumn, [this] { return Edit_xyhm->text(); },
        texts::kUserNameChanged);
}

} // namespace jnh::access
