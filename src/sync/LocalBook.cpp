#include "sync/LocalBook.h"

#include "exchange/BookExchange.h"
#include "exchange/ExchangeError.h"
#include "groups/GroupKeys.h"
#include "store/engine/Schema.h"
#include "store/file/RecycleBin.h"
#include "sync/SyncBook.h"

namespace jnh::sync {

LocalBook::LocalBook(store::Database& db, const SyncBook& book) : db_(db), book_(book)
{
    groups_ = store::groupsOf(db_, book_.table);
    for (const store::GroupRow& group : groups_) {
        if (!groupKeys_.contains(group.name))
            groupKeys_.insert(group.name, group.key);
    }
}

std::unordered_map<qint64, exchange::Record> LocalBook::readAll()
{
    QHash<int, QString> names;
    for (const store::GroupRow& group : groups_)
        names.insert(group.key, group.name == store::kAllGroups ? QString() : group.name);
    std::unordered_map<qint64, exchange::Record> records;
    const QStringList columns = book_.columns + QStringList{store::kGroupColumn};
    store::forEachRecord(db_, book_.table, columns, [&](qint64 key, const store::Statement& row) {
        exchange::Record record;
        record.reserve(columns.size());
        for (int c = 0; c < book_.columns.size(); ++c)
            record.append(book_.columns[c], row.text(c + 1));
        record.append(store::kGroupColumn, names.value(int(row.integer(int(columns.size())))));
        records.emplace(key, std::move(record));
    });
    return records;
}

int LocalBook::groupFor(const QString& name)
{
    if (name.isEmpty() || name == store::kAllGroups)
        return exchange::defaultImportGroup(book_.table, groups_, store::chosenGroupOf(db_, book_.table));
    if (const auto found = groupKeys_.find(name); found != groupKeys_.end())
        return *found;
    std::vector<int> keys;
    for (const store::GroupRow& group : groups_)
        keys.push_back(group.key);
    const std::optional<int> free = groups::smallestFreeKey(keys);
    if (!free)
        return exchange::defaultImportGroup(book_.table, groups_, store::chosenGroupOf(db_, book_.table));
    store::addGroup(db_, book_.table, *free, name);
    groups_.push_back({*free, name});
    groupKeys_.insert(name, *free);
    return *free;
}

qint64 LocalBook::add(const exchange::Record& record)
{
    if (!inserter_)
        inserter_.emplace(db_, book_.table, book_.columns);
    const int group = groupFor(record.value(store::kGroupColumn));
    return inserter_->add([&](int column) { return record.value(book_.columns[column]); }, group);
}

void LocalBook::update(qint64 key, const exchange::Record& record)
{
    QStringList sets;
    QVariantList values;
    for (const QString& column : book_.columns) {
        sets << store::quotedName(column) + QStringLiteral(" = ?");
        values << record.value(column);
    }
    const QString group = record.value(store::kGroupColumn);
    if (!group.isEmpty()) {
        sets << store::quotedName(store::kGroupColumn) + QStringLiteral(" = ?");
        values << groupFor(group);
    }
    values << key;
    db_.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                 .arg(store::quotedName(book_.table), sets.join(QLatin1Char(',')), store::quotedName(store::kHiddenKey)),
             values);
}

void LocalBook::moveToBin(const std::vector<qint64>& keys, const QDateTime& at)
{
    if (!keys.empty())
        store::bin::moveIn(db_, store::tableDef(book_.table), keys, at);
}

} // namespace jnh::sync
