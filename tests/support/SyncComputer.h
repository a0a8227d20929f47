#pragma once

#include "exchange/Records.h"
#include "store/engine/Database.h"
#include "support/TempFolder.h"
#include "sync/DavClient.h"
#include "sync/SyncBook.h"
#include "sync/SyncRun.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>

namespace jnh::test {

// One computer of a sync test: a data file with its account on the test's server (the address book
// /alice/contacts/ and the task list /alice/tasks/ of the user alice).
struct SyncComputer {
    TempFolder folder;
    QString path = folder.path(QStringLiteral("jnh.dat"));
    std::unique_ptr<store::Database> db;
    sync::SyncHooks hooks;
    sync::MassDeletion massDeletion = sync::MassDeletion::Ask;
    std::optional<sync::DavLimits> limits;

    // `contacts` and `tasks`: the collections' paths on the server.
    explicit SyncComputer(const QUrl& server, const QString& contacts = QStringLiteral("/alice/contacts/"),
                          const QString& tasks = QStringLiteral("/alice/tasks/"));

    void open();
    // One sync to its end (a minute at most); `meanwhile` runs once it has started.
    sync::SyncOutcome sync(const QString& password = QStringLiteral("secret"),
                           const std::function<void(sync::SyncRun&)>& meanwhile = {});

    // The book's records by their names.
    std::map<QString, exchange::Record> records(const sync::SyncBook& book);
    qint64 add(const sync::SyncBook& book, exchange::Record record);
    void edit(const sync::SyncBook& book, const QString& name, const QString& column, const QString& text);
    void remove(const sync::SyncBook& book, const QString& name);
};

} // namespace jnh::test
