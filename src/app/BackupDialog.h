#pragma once

#include "store/file/Backups.h"
#include "ui/Effects.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace jnh::app {

class MainWindow;

// "备份与恢复": the copies of the data file, newest first (when, size, records per book), a copy
// now, and putting the chosen copy back.
class BackupDialog : public QDialog {
    Q_OBJECT

public:
    BackupDialog(ui::Effects& effects, MainWindow& window);

private:
    void fill();
    void backUpNow();
    void restoreChosen();

    ui::Effects& effects_;
    MainWindow& window_;
    QList<store::backups::Copy> copies_;
    QTableWidget* ListView_bf = nullptr;
    QLabel* Label_bfwz = nullptr;
    QPushButton* Button_hf = nullptr;
};

} // namespace jnh::app
