#pragma once

#include "store/cursor/TableCursor.h"
#include "ui/Controls.h"
#include "ui/Effects.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace jnh::access {

// The texts the account dialogs show.
namespace texts {
inline const QString kWrongPassword = QStringLiteral("密码错误,请重新输入!");
inline const QString kWrongPasswordOrForeignFile = QStringLiteral("密码错误，或这不是本程序的数据文件");
inline const QString kContactMaker = QStringLiteral("如果重试仍无法进入系统,请联系作者!");
inline const QString kNewPasswordsDiffer = QStringLiteral("您两次输入的新密码不匹配,请重新输入!");
inline const QString kPasswordChanged = QStringLiteral("修改密码成功!");
inline const QString kUserNameChanged = QStringLiteral("修改用户名成功!");
} // namespace texts

// No password box takes more than this, so no password can be stored that the login box cannot take.
inline constexpr int kMaxPasswordLength = 20;

// The parts the three account dialogs share: a fixed dialog of the given client size with a caption
// and no title-bar buttons, centred on the desktop, that frees itself when closed and stays on top
// when the main window does.
void setUpFixedDialog(QDialog* dialog, const QString& objectName, const QString& caption, QSize clientSize,
                      const QWidget& mainWindow);
QLineEdit* makeTextBox(QWidget* parent, const QString& name, QRect at);
QLineEdit* makePasswordBox(QWidget* parent, const QString& name, QRect at);
using ui::makeButton;
using ui::makeLabel;

// A wrong input: the message, then the box emptied and given the focus; the dialog stays open.
void refuseInput(ui::Effects& effects, QDialog* dialog, const QString& message, QLineEdit* box);

// Whether the typed password is the one whose digest the account row holds.
bool isAccountPassword(const store::TableCursor& user, const QString& typed);

inline const QString kUserColumn = QStringLiteral("用户");
inline const QString kPasswordColumn = QStringLiteral("密码");

} // namespace jnh::access
