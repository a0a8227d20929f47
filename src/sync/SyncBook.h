#pragma once

#include "exchange/LineFeeds.h"
#include "exchange/Records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace jnh::sync {

// One item of a collection as the sync sees it: its UID and the record's synced columns, with
// "分组" holding the name of the record's group (the item's first category).
struct SyncItem {
    QString uid;
    exchange::Record record;
    QString source = {}; // the item's text as the server sent it; empty for one made here
};

// An item's CATEGORIES value: the group, then the further categories it had on the server. Empty for
// no group ("全部"): a further category alone would be read as the group.
QString categoriesValue(const QString& group, const QStringList& moreCategories);

// What differs between the two synced books: the address book as vCards in an address book
// collection, the memo book as tasks in a calendar collection.
struct SyncBook {
    QString table;
    QString name;            // as the user reads it: 通讯录, 备忘录
    QStringList columns;     // the synced columns, without the group
    QStringList noteColumns; // where a conflict's server values go
    QString extension;       // of a new item's name
    QByteArray contentType;
    QString davNamespace; // of the multiget and its data property
    QString multiget;     // addressbook-multiget, calendar-multiget
    QString dataProperty; // address-data, calendar-data
    QString nameColumn;   // what names a record to the user: 姓名, 标题

    // The item to put on the server. Over `before`, the server's last text of it, only the properties
    // of the columns that changed are written; every other line goes back as it came.
    QString write(const SyncItem& item, const QString& before, const QDateTime& now) const;
    // None, with why, for an item this book cannot take.
    // `feeds`, where given, learns where each of the item's properties went.
    std::optional<SyncItem> read(const QString& text, QString* why, exchange::LineFeeds* feeds = nullptr) const;
};

const SyncBook& contactBook();
const SyncBook& memoBook();
// The synced book of a table; none for the others.
const SyncBook* syncBookOf(const QString& table);

} // namespace jnh::sync
