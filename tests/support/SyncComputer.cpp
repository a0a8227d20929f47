/*
 * Makes a data file with an account in it, runs whole syncs on it while the caller waits, and
 * changes its records as a user would. The constructor creates the file, opens it and stores the
 * account, which sync() reads back at each call. The record methods each build a LocalBook over
 * the open database, so db must be set.
 */
#include "support/SyncComputer.h"

#include "store/file/DataFile.h"
#include "support/SeedData.h"
#include "sync/LocalBook.h"
#include "sync/SyncState.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace jnh::test {

SyncComputer::SyncComputer(const QUrl& server, const QString& contacts, const QString& tasks)
{
    store::createDataFile(path, testKey(), seedContent());
    open();
    sync::Account account;
    account.server = server.toString();
    account.user = QStringLiteral("alice");
    account.addressbook = server.resolved(QUrl(contacts)).toString();
    account.tasks = server.resolved(QUrl(tasks)).toString();
    sync::writeAccount(*db, account);
}

void SyncComputer::open()
{
    db = store::openDataFile(path, testKey());
}

sync::SyncOutcome SyncComputer::sync(const QString& password, const std::function<void(sync::SyncRun&)>& meanwhile)
{
    sync::DavClient client(QStringLiteral("alice"), password);
    if (limits)
        client.setLimits(*limits);
    // Read anew, so an account the test has rewritten since the last sync counts. One must be
    // stored, as the result is dereferenced unchecked.
    sync::SyncRun run(client, *db, *sync::readAccount(*db), hooks);
    run.setMassDeletion(massDeletion);
    sync::SyncOutcome outcome;
    QEventLoop wait;
    QObject::connect(&run, &sync::SyncRun::finished, &wait, [&](const sync::SyncOutcome& o) {
        outcome = o;
        wait.quit();
    });
    // Started from inside wait.exec(): a run that finished before the loop began would call quit()
    // to no effect, and the wait would go on.
    QTimer::singleShot(0, &run, [&] {
        run.start();
        if (meanwhile)
            meanwhile(run);
    });
    // Stops the run, not the loop, so that the outcome still comes through finished. With wait as
    // its context, the timer cannot fire after this method returns.
    QTimer::singleShot(60000, &wait, [&] { run.stop(QStringLiteral("timed out")); });
    wait.exec();
    return outcome;
}

std::map<QString, exchange::Record> SyncComputer::records(const sync::SyncBook& book)
{
    sync::LocalBook local(*db, book);
    std::map<QString, exchange::Record> byName;
    for (auto& [key, record] : local.readAll())
        byName[record.value(book.nameColumn)] = record;
    return byName;
}

qint64 SyncComputer::add(const sync::SyncBook& book, exchange::Record record)
{
    sync::LocalBook local(*db, book);
    return local.add(record).first;
}

void SyncComputer::edit(const sync::SyncBook& book, const QString& name, const QString& column, const QString& text)
{
    sync::LocalBook local(*db, book);
    for (auto& [key, record] : local.readAll()) {
        if (record.value(book.nameColumn) == name) {
            record[column] = text;
            local.update(key, record);
            // Only the first record of that name is changed.
            return;
        }
    }
    // Reached only when no name matched; it fails the test instead of passing over a mistyped
    // name.
    FAIL() << "no record " << name.toStdString();
}

void SyncComputer::remove(const sync::SyncBook& book, const QString& name)
{
    sync::LocalBook local(*db, book);
    for (auto& [key, record] : local.readAll()) {
        if (record.value(book.nameColumn) == name) {
            local.moveToBin({key}, QDateTime::currentDateTimeUtc());
            return;
        }
    }
    FAIL() << "no record " << name.toStdString();
}

} // namespace jnh::test
