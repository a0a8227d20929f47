/*
 * Builds the frame and the input boxes of the account dialogs, and holds the two steps they share
 * once a password is typed: comparing it with the account row and turning down a wrong one.
 */
#include "access/AccessDialogs.h"

#include "access/PasswordDigest.h"

#include <QGuiApplication>
#include <QScreen>

namespace jnh::access {

void setUpFixedDialog(QDialog* dialog, const QString& objectName, const QString& caption, QSize clientSize,
                      const QWidget& mainWindow)
{
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(caption);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (mainWindow.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        flags |= Qt::WindowStaysOnTopHint;
    dialog->setWindowFlags(flags);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedSize(clientSize);
    // The rectangle serves just to find the top-left corner that centres the client area; without
    // a screen the dialog is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), clientSize);
        frame.moveCenter(screen->availableGeometry().center());
        dialog->move(frame.topLeft());
    }
}

QLineEdit* makeTextBox(QWidget* parent, const QString& name, QRect at)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(at);
    return box;
}

QLineEdit* makePasswordBox(QWidget* parent, const QString& name, QRect at)
{
    QLineEdit* box = makeTextBox(parent, name, at);
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    box->setMaxLength(kMaxPasswordLength);
    return box;
}

void refuseInput(ui::Effects& effects, QDialog* dialog, const QString& message, QLineEdit* box)
{
    effects.showInformation(dialog, message);
    box->clear();
    box->setFocus();
}

// Digests are compared, not passwords. An empty input therefore matches when the row holds the
// empty password's digest, which is how the login dialog finds that no password is set.
bool isAccountPassword(const store::TableCursor& user, const QString& typed)
{
    return passwordDigest(typed) == user.text(kPasswordColumn);
}

} // namespace jnh::access
