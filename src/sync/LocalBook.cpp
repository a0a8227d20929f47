/*
 * Reads and writes one table of the database as exchange records, turning group keys into names
 * and back. Reading goes through groupNames() and yields records or digests; add() and update()
 * pass the category to groupFor(), which may create a group, and return the record as stored()
 * rebuilds it. The groups are loaded once, in the constructor, so groupFor() must keep the cached
 * list and map in step with the database.
 */
#include "sync/LocalBook.h"

#include "exchange/BookExchange.h"
#include "exchange/ExchangeError.h"
#include "groups/GroupKeys.h"
#include "store/engine/Schema.h"
#include "store/file/RecycleBin.h"
#include "sync/SyncBook.h"
#include "sync/SyncState.h"

#include <QTextBoundaryFinder>

namespace jnh::sync {

LocalBook::LocalBook(store::Database& db, const SyncBook& book) : db_(db), book_(book)
{
    groups_ = store::groupsOf(db_, book_.table);
    for (const store::GroupRow& group : groups_) {
        // When two groups share a name, the first one read keeps it, and records of that category
        // go there.
        if (!groupKeys_.contains(group.name))
            groupKeys_.insert(group.name, group.key);
    }
}

QHash<int, QString> LocalBook::groupNames() const
{
    QHash<int, QString> names;
    // kAllGroups gets an empty name, so its records carry no group column, like those whose group
    // key is unknown.
    for (const store::GroupRow& group : groups_)
        names.insert(group.key, group.name == store::kAllGroups ? QString() : group.name);
    return names;
}

namespace {

exchange::Record recordOf(const QStringList& columns, const QHash<int, QString>& groups, const store::Statement& row)
{
    exchange::Record record;
    for (int c = 0; c < columns.size(); ++c) {
        // Fields are read from 1 on, with the group key after the columns: three columns are
        // fields 1 to 3, and the group is field 4.
        QString text = row.text(c + 1);
        if (!text.isEmpty())
            record.append(columns[c], std::move(text));
    }
    const QString group = groups.value(int(row.integer(int(columns.size()) + 1)));
    if (!group.isEmpty())
        record.append(store::kGroupColumn, group);
    return record;
}

} // namespace

void LocalBook::forEach(const std::function<void(qint64 key, const exchange::Record& record)>& take)
{
    const QHash<int, QString> groups = groupNames();
    store::forEachRecord(
        db_, book_.table, book_.columns + QStringList{store::kGroupColumn},
        [&](qint64 key, const store::Statement& row) { take(key, recordOf(book_.columns, groups, row)); });
}

void LocalBook::forEachDigest(const std::function<void(qint64 key, const QByteArray& digest, bool blank)>& take)
{
    const QHash<int, QString> names = groupNames();
    QHash<int, QByteArray> groups;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        groups.insert(it.key(), it.value().toUtf8());
    const int count = int(book_.columns.size());
    store::forEachRecord(db_, book_.table, book_.columns + QStringList{store::kGroupColumn},
                         [&](qint64 key, const store::Statement& row) {
                             ContentDigest digest;
                             bool blank = true;
                             for (int c = 0; c < count; ++c) {
                                 const QByteArrayView value = row.utf8View(c + 1);
                                 blank = blank && value.isEmpty();
                                 digest.add(c, value);
                             }
                             // The group's name goes in, not its key, so a renamed group changes
                             // the digest of its records.
                             digest.add(count, groups.value(int(row.integer(count + 1))));
                             take(key, digest.result(), blank);
                         });
}

std::unordered_map<qint64, exchange::Record> LocalBook::readAll()
{
    std::unordered_map<qint64, exchange::Record> records;
    forEach([&](qint64 key, const exchange::Record& record) { records.emplace(key, record); });
    return records;
}

std::optional<exchange::Record> LocalBook::read(qint64 key)
{
    if (!reader_)
        reader_.emplace(db_, book_.table, book_.columns + QStringList{store::kGroupColumn});
    std::optional<exchange::Record> record;
    reader_->read(key, [&](const store::Statement& row) { record = recordOf(book_.columns, groupNames(), row); });
    return record;
}

int LocalBook::groupFor(const QString& category)
{
    if (category.isEmpty() || category == store::kAllGroups)
        return exchange::defaultImportGroup(book_.table, groups_, store::chosenGroupOf(db_, book_.table));
    // A server's category may be of any length: a group's name is kept short, cut between characters.
    QString name = category;
    // size() counts UTF-16 units but the loop counts whole characters, so a name over the limit in
    // units alone is kept whole. Otherwise the cut falls after the last character allowed.
    if (name.size() > kLongestGroupName) {
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
        characters.toStart();
        int count = 0;
        qsizetype cut = 0;
        while (count < kLongestGroupName && characters.toNextBoundary() >= 0) {
            cut = characters.position();
            ++count;
        }
        name.truncate(cut);
    }
    // Looked up after the cut, so a long category met again finds the group made for it before,
    // and two with the same beginning share one.
    if (const auto found = groupKeys_.find(name); found != groupKeys_.end())
        return *found;
    std::vector<int> keys;
    for (const store::GroupRow& group : groups_)
        keys.push_back(group.key);
    const std::optional<int> free = groups::smallestFreeKey(keys);
    // With no key left the record still gets a group, the default one, and the flag remembers that
    // this happened.
    if (!free) {
        ranOutOfGroups_ = true;
        return exchange::defaultImportGroup(book_.table, groups_, store::chosenGroupOf(db_, book_.table));
    }
    // Table, list and map change together; otherwise the next record of this category would try to
    // add the group again.
    store::addGroup(db_, book_.table, *free, name);
    groups_.push_back({*free, name});
    groupKeys_.insert(name, *free);
    return *free;
}

exchange::Record LocalBook::stored(const exchange::Record& record, int group) const
{
    // Follows the rules of recordOf(), so the result can be compared with a later read: empty
    // texts and columns the book lacks are dropped, and the group is the one really used.
    exchange::Record kept;
    for (const QString& column : book_.columns) {
        const QString text = record.value(column);
        if (!text.isEmpty())
            kept.append(column, text);
    }
    const QString name = groupNames().value(group);
    if (!name.isEmpty())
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
    QStringList values;
    // All of the book's columns are written, changed or not, so the record must be whole.
    for (const QString& column : book_.columns)
        values << record.value(column);
    const QString groupName = record.value(store::kGroupColumn);
    std::optional<int> group;
    // Unlike in add(), an empty category does not choose the default group: none is passed on, and
    // the record's present group is read back for the result.
    if (!groupName.isEmpty())
        group = groupFor(groupName);
    store::updateRecord(db_, book_.table, book_.columns, values, group, key);
    if (!group)
        group = store::groupOfRecord(db_, book_.table, key);
    return stored(record, group.value_or(-1));
}

std::vector<qint64> LocalBook::moveToBin(const std::vector<qint64>& keys, const QDateTime& at)
{
    if (keys.empty())
        return {};
    return store::bin::moveIn(db_, store::tableDef(book_.table), keys, at);
}

} // namespace jnh::sync
