#pragma once

#include "store/cursor/TableCursor.h"
#include "ui/Effects.h"

#include <QDialog>

#include <functional>

class QLineEdit;

namespace jnh::access {

// Change the password: the current one, then the new one twice. Frees itself when closed. Once
// the new password's digest is written, `rekey` encrypts the file under it; its failure puts the
// old digest back and is reported, and success is said only after it.
class ChangePasswordDialog : public QDialog {
    Q_OBJECT

public:
    ChangePasswordDialog(ui::Effects& effects, store::TableCursor& user, QWidget* parent,
                         std::function<void(const QString& password)> rekey = {});

private:
    void confirmChange();

    ui::Effects& effects_;
    store::TableCursor& user_;
    std::function<void(const QString&)> rekey_;
    QLineEdit* Edit_jmm;
    QLineEdit* Edit_xmm;
    QLineEdit* Edit_qrxmm;
};

// Change the user name, given the current password. Frees itself when closed.
class ChangeUserNameDialog : public QDialog {
    Q_OBJECT

public:
    ChangeUserNameDialog(ui::Effects& effects, store::TableCursor& user, QWidget* parent);

private:
    void confirmChange();

    ui::Effects& effects_;
    store::TableCursor& user_;
    QLineEdit* Edit_jyhm;
    QLineEdit* Edit_xyhm;
    QLineEdit* Edit_jmm;
};

} // namespace jnh::access
