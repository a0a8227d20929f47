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

exchange::Record LocalBook::stored(const exchange::Record& record, int group) const
{
    exchange::Record kept;
    kept.reserve(book_.columns.size() + 1);
    for (const QString& column : book_.columns)
        kept.append(column, record.value(column));
    QString name;
    for (const store::GroupRow& row : groups_) {
        if (row.key == group) {
            name = row.name == store::kAllGroups ? QString() : row.name;
            break;
        }
    }
    kept.append(store::kGroupColumn, name);
    return kept;
}

std::pair<qint64, exchange::Record> LocalBook::add(const exchange::Record& record)
{
    if (!inserter_)
        inserter_.emplace(db_, book_.table, book_.columns);
    const int group = groupFor(record.value(store::kGroupColumn));
    const qint64 key = inserter_->add([&](int column) { return record.value(book_.columns[column]); }, group);
    return {key, stored(record, group)};
}

exchange::Record LocalBook::update(qint64 key, const exchange::Record& record)
{
    QStringList sets;
    QVariantList values;
    for (const QString& column : book_.columns) {
        sets << store::quotedName(column) + QStringLiteral(" = ?");
        values << record.value(column);
    }
    const QString groupName = record.value(store::kGroupColumn);
    std::optional<int> group;
    if (!groupName.isEmpty()) {
        group = groupFor(groupName);
        sets << store::quotedName(store::kGroupColumn) + QStringLiteral(" = ?");
        values << *group;
    }
    values << key;
    db_.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                 .arg(store::quotedName(book_.table), sets.join(QLatin1Char(',')), store::quotedName(store::kHiddenKey)),
             values);
    if (!group) {
        store::Statement select = db_.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                                  .arg(store::quotedName(store::kGroupColumn), store::quotedName(book_.table),
                                                       store::quotedName(store::kHiddenKey)));
        select.bind(1, key);
        group = select.step() ? int(select.integer(0)) : -1;
    }
    return stored(record, *group);
}

std::vector<qint64> LocalBook::moveToBin(const std::vector<qint64>& keys, const QDateTime& at)
{
    if (keys.empty())
        return {};
    return store::bin::moveIn(db_, store::tableDef(book_.table), keys, at);
}

} // namespace jnh::sync
