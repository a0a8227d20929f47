#pragma once

#include "session/DataFileSession.h"
#include "store/file/Backups.h"
#include "ui/Effects.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace jnh::app {

// "备份与恢复": the copies of the data file, newest first (when, size, records per book), a copy
// now, and putting the chosen copy back.
class BackupDialog : public QDialog {
    Q_OBJECT

public:
    // `saveFirst` saves what the window holds pending before a copy is made or put back.
    BackupDialog(ui::Effects& effects, DataFileSession& session, std::function<void()> saveFirst, QWidget& window);

private:
    void fill();
    void backUpNow();
    void restoreChosen();

    ui::Effects& effects_;
    DataFileSession& session_;
    std::function<void()> saveFirst_;
    QList<store::backups::Copy> copies_;
    QTableWidget* ListView_bf = nullptr;
    QLabel* Label_bfwz = nullptr;
    QPushButton* Button_hf = nullptr;
};

} // namespace jnh::app
