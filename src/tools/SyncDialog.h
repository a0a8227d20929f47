#pragma once

#include "sync/SyncRun.h"
#include "ui/Effects.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace jnh::sync {
struct Found;
}

namespace jnh::tools {

class SyncController;

// "同步…": the account (server, user, password), the collections "查找" finds, the interval, a sync
// by hand, the last sync's time, result and problems, and "停止同步".
class SyncDialog : public QDialog {
    Q_OBJECT

public:
    SyncDialog(SyncController& controller, ui::Effects& effects, QWidget* parent);

private:
    void showAccount();
    void showState();
    void find();
    void takeUserFromAddress();
    void found(const sync::Found& found);
    // A certificate refused: the user may trust exactly it, once told to be sure it is their own.
    bool offerToTrust(const QString& failure, const QString& fingerprint);
    // The account as typed and chosen, kept; false (and said why) when it cannot be.
    bool save();
    void syncNow();
    void stopSyncing();

    SyncController& controller_;
    ui::Effects& effects_;
    QLineEdit* server_;
    QLineEdit* user_;
    QLineEdit* password_;
    QPushButton* find_;
    QComboBox* addressbook_;
    QComboBox* tasks_;
    QSpinBox* interval_;
    QPushButton* syncNow_;
    QPushButton* stop_;
    QLabel* state_;
    QTreeWidget* problems_;
    QString trusted_; // the fingerprint of the certificate trusted for this account
};

} // namespace jnh::tools
