// The main window's copies of the data file: made at closing and on demand, put back on demand.
#include "app/MainWindow.h"

#include "app/BackupDialog.h"
#include "app/RestoreOffer.h"
#include "store/file/DataFile.h"
#include "store/file/Backups.h"
#include "store/engine/Database.h"
#include "ui/Guarded.h"

#include <jnh/BuildSettings.h>

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <array>
#include <chrono>
#include <optional>
#include <future>

namespace jnh::app {

namespace {

QByteArray dataKey()
{
    return QByteArray(build::kDatabaseKey);
}

} // namespace

void MainWindow::runWhileBusy(const std::function<void()>& work)
{
    // The work runs on a thread of its own, so that the window stays painted.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busy_ = true;
    auto running = std::async(std::launch::async, work);
    while (running.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 15);
    QApplication::restoreOverrideCursor();
    busy_ = false;
    running.get();
}

void MainWindow::backUpIfSaved()
{
    if (!data_.isOpen() || data_.database()->isReadOnly() || !store::backups::savedSinceNewestCopy(dataFilePath_))
        return;
    const QList<store::backups::BookCount> counts = data_.recordCounts();
    try {
        runWhileBusy([this, counts] {
            store::backups::makeCopy(dataFilePath_, dataKey(), QDateTime::currentDateTime(), counts);
        });
    } catch (const std::exception& error) {
        // Closing goes on: the data file itself holds everything saved.
        effects_.showError(this, QStringLiteral("这次没有做成数据文件的备份，程序照常关闭。\n") + ui::errorText(error));
    }
}

void MainWindow::backUpNow()
{
    saveAll();
    const QList<store::backups::BookCount> counts = data_.recordCounts();
    runWhileBusy([this, counts] {
        store::backups::makeCopy(dataFilePath_, dataKey(), QDateTime::currentDateTime(), counts);
    });
}

void MainWindow::replaceDataFile(const std::function<void(const QList<store::backups::BookCount>&)>& work)
{
    const QList<store::backups::BookCount> counts = data_.recordCounts();
    // The current records by their keys: the start-up's stored pointers count rows, and the file
    // read again may sort a record saved this session elsewhere.
    std::array<std::optional<qint64>, books::kBookCount> current;
    for (int i = 0; i < books::kBookCount; ++i)
        current[std::size_t(i)] = data_.book(i).records.currentKey();
    data_.close();
    std::exception_ptr failure;
    try {
        runWhileBusy([&] { work(counts); });
    } catch (...) {
        failure = std::current_exception();
    }
    // The new file, or after a failure the untouched one: the start-up runs on it.
    startUp();
    for (int i = 0; i < books::kBookCount; ++i) {
        if (current[std::size_t(i)])
            data_.book(i).records.moveToKey(*current[std::size_t(i)]);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void MainWindow::restoreCopy(const store::backups::Copy& copy)
{
    store::requireWritable(*data_.database());
    saveAll(); // a refused save stops here, with nothing else changed
    replaceDataFile([&](const QList<store::backups::BookCount>& counts) {
        store::backups::putInPlace(copy.path, dataFilePath_, dataKey(), {}, [&] {
            store::backups::makeCopy(dataFilePath_, dataKey(), QDateTime::currentDateTime(), counts);
        });
    });
}

void MainWindow::startFileCheck()
{
    if (!data_.isOpen())
        return;
    // The check reads the whole file once more: behind the window, so that the start does not wait for it.
    const QString path = dataFilePath_;
    std::function<QString(const QString&)> check = fileCheck_;
    if (!check)
        check = [](const QString& file) { return store::damageIn(file, dataKey()); };
    const int openedAs = opened_;
    fileCheckRun_ = std::async(std::launch::async, [this, path, check, openedAs] {
        QString damage;
        try {
            damage = check(path);
        } catch (const store::DbError& error) {
            // Only damage counts; a file the check could not read for another cause is no finding.
            if (error.cause() == store::DbError::Cause::Damaged || error.cause() == store::DbError::Cause::NotADatabase)
                damage = error.message();
        } catch (const std::exception&) {
        }
        if (!damage.isEmpty())
            QMetaObject::invokeMethod(
                this, [this, damage, openedAs] { ui::guarded(effects_, this, [&] { fileCheckFound(damage, openedAs); }); },
                Qt::QueuedConnection);
    });
}

void MainWindow::fileCheckFound(const QString& damage, int openedAs)
{
    if (busy_) {
        // A compaction or restore is under way: the finding waits for it.
        QTimer::singleShot(100, this, [this, damage, openedAs] {
            ui::guarded(effects_, this, [&] { fileCheckFound(damage, openedAs); });
        });
        return;
    }
    // The file was replaced since (compacted or restored, each copy checked whole before it was put
    // in place): the finding was about a file that is gone.
    if (openedAs != opened_)
        return;
    const QString whatIsWrong =
        QStringLiteral("数据文件“%1”已损坏。\n%2").arg(QDir::toNativeSeparators(dataFilePath_), damage);
    const RestoreOffer offer = offerNewestSoundCopy(effects_, this, dataFilePath_, whatIsWrong);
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
    replaceDataFile([&](const QList<store::backups::BookCount>&) {
        store::backups::putInPlace(offer.copy->path, dataFilePath_, dataKey(), offer.asidePath);
    });
}

void MainWindow::showBackupDialog()
{
    (new BackupDialog(effects_, *this))->open();
}

} // namespace jnh::app
