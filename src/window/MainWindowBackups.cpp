// The main window's copies of the data file: made at closing and on demand, put back on demand.
#include "window/MainWindow.h"

#include "window/BackupDialog.h"
#include "window/RestoreOffer.h"
#include "store/engine/Database.h"
#include "ui/Guarded.h"

#include <QApplication>
#include <QDir>

namespace jnh::app {

void MainWindow::showBusy(bool busy)
{
    // The work runs on a thread of its own, or a book is still being read: the window stays painted,
    // takes no input and says it is busy.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void MainWindow::backUpIfSaved()
{
    try {
        session_.backUpIfSaved();
    } catch (const std::exception& error) {
        // Closing goes on: the data file itself holds everything saved.
        effects_.showError(this, QStringLiteral("这次没有做成数据文件的备份，程序照常关闭。\n") + ui::errorText(error));
    }
}

void MainWindow::fileCheckFound(const QString& damage)
{
    const QString whatIsWrong =
        QStringLiteral("数据文件“%1”已损坏。\n%2").arg(QDir::toNativeSeparators(session_.path()), damage);
    const RestoreOffer offer = offerNewestSoundCopy(effects_, this, session_, whatIsWrong);
    if (offer.answer == RestoreOffer::Answer::NoSoundCopy) {
        effects_.showError(this, whatIsWrong + QStringLiteral("\n没有可以恢复的备份，请尽快把重要的记录另外保存。"));
        return;
    }
    if (offer.answer == RestoreOffer::Answer::Declined)
        return;
    // What is pending goes into the damaged file, which is kept aside; a damaged file may refuse it,
    // and the restore goes on all the same.
    try {
        saveAll();
    } catch (const std::exception&) {
    }
    session_.restoreDamaged(offer.copy->copy, offer.copy->asidePath);
}

void MainWindow::showBackupDialog()
{
    (new BackupDialog(
         effects_, session_, [this] { saveAll(); }, *this))
        ->open();
}

} // namespace jnh::app
