/*
 * Moves rows between a book table and its bin, and counts, erases and ages out what a bin holds.
 * moveIn copies a whole set of rows in one statement and then deletes them from the book; restore
 * goes entry by entry, since each may need another key or another group. A bin row has two keys:
 * its own, by which callers name it, and the one the record had in the book. The steps of a call
 * build on each other, so a call that throws midway leaves its earlier steps to the caller's
 * rollback.
 */
#include "store/file/RecycleBin.h"

#include "store/engine/DbError.h"
#include "store/file/BookRows.h"

#include <algorithm>
#include <optional>

namespace jnh::store::bin {

namespace {

// The temporary key set that moveIn fills and its three statements then select by.
const QString kBinKeySet = QStringLiteral("bin_keys");

// Throws for a book without a bin, so the callers can use the result without a null check.
const TableDef& binOfBook(const TableDef& book)
{
    const TableDef* bin = binOf(book);
    if (!bin)
        throw DbError(QStringLiteral("表“%1”没有回收站。").arg(book.name));
    return *bin;
}

// One list for both sides of a copy: INSERT and SELECT match columns by position, so they must
// name them in the same order. The hidden key is not in it; the callers add it themselves.
QString storedColumns(const TableDef& book)
{
    QStringList names;
    for (const ColumnDef& column : book.columns)
        names << quotedName(column.storedName());
    return names.join(QLatin1Char(','));
}

// Runs a statement already bound and gives its first column, or -1 for no row or NULL. The reset
// lets the caller bind it again.
qint64 singleInteger(Statement& statement)
{
    const bool found = statement.step() && !statement.isNull(0);
    const qint64 value = found ? statement.integer(0) : -1;
    statement.reset();
    return value;
}

} // namespace

// UTC and milliseconds give each entry text of one shape, which purge relies on: it compares these
// as strings, and that follows time only while zone and width are the same.
QString stamp(const QDateTime& at)
{
    return at.toUTC().toString(Qt::ISODateWithMs);
}

// The result is in UTC; text of another form gives an invalid QDateTime.
QDateTime deletionTime(const QString& stored)
{
    return QDateTime::fromString(stored, Qt::ISODateWithMs);
}

std::vector<qint64> moveIn(Database& db, const TableDef& book, const std::vector<qint64>& keys, const QDateTime& at)
{
    if (keys.empty())
        return {};
    const TableDef& bin = binOfBook(book);
    const QString id = quotedName(kHiddenKey);
    const QString chosen = QStringLiteral("%1 IN (SELECT key FROM temp.%2)").arg(id, quotedName(kBinKeySet));
    std::vector<qint64> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    // Without duplicates the number of keys can be compared with the number of rows: 7, 3, 7
    // becomes 3, 7.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // The rows go over in two statements, however many they are: one by one, a thousand records
    // took several times as long as their import.
    db.loadKeySet(kBinKeySet, sorted);
    // A key without a row would simply be left out of the copy and shift the bin keys worked out
    // below, so the count is checked before anything is changed.
    Statement present = db.prepare(
        QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(quotedName(book.name), chosen));
    present.step();
    if (present.integer(0) != qint64(sorted.size()))
        throw DbError(QStringLiteral("要删除的记录已不在数据文件中。"));
    const QString columns = storedColumns(book);
    // The order by old key must be that of `sorted`, since the new bin keys are worked out from
    // positions in it.
    db.exec(QStringLiteral("INSERT INTO %1 (%2,%3,%4) SELECT %5,?,%4 FROM %6 WHERE %7 ORDER BY %5")
                .arg(quotedName(bin.name), quotedName(kBinRecordKeyColumn), quotedName(kDeletedAtColumn), columns, id,
                     quotedName(book.name), chosen),
            {stamp(at)});
    // Rows added by one statement take the keys after the largest, one after another, in its order.
    const qint64 first = db.lastInsertRowId() - qint64(sorted.size()) + 1;
    db.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quotedName(book.name), chosen));
    std::vector<qint64> binKeys;
    binKeys.reserve(keys.size());
    // The position in `sorted` is the distance from the first new key. For keys 7, 3, 7 and a last
    // inserted key of 12, `first` is 12 - 2 + 1 = 11, so 3 has gone to 11, 7 to 12, and the result
    // is 12, 11, 12.
    for (qint64 key : keys)
        binKeys.push_back(first + (std::lower_bound(sorted.begin(), sorted.end(), key) - sorted.begin()));
    return binKeys;
}

// The same bin key given twice is refused the second time, because its entry is gone by then.
std::vector<qint64> restore(Database& db, const TableDef& book, const std::vector<qint64>& binKeys)
{
    const TableDef& bin = binOfBook(book);
    const QString key = quotedName(kHiddenKey);
    const QString group = quotedName(kGroupColumn);
    Statement entry = db.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4=?")
                                     .arg(quotedName(kBinRecordKeyColumn), group, quotedName(bin.name), key));
    Statement taken = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %1=?").arg(key, quotedName(book.name)));
    // The book's groups, and the first but 全部 for a record whose own group is gone.
    const std::vector<GroupRow> groups = groupsOf(db, book.name);
    const auto firstGroup = std::find_if(groups.begin(), groups.end(),
                                         [](const GroupRow& row) { return row.name != kAllGroups; });
    const QString columns = storedColumns(book);
    Statement putBack = db.prepare(QStringLiteral("INSERT INTO %1 (%2,%3) SELECT ?,%3 FROM %4 WHERE %2=?")
                                       .arg(quotedName(book.name), key, columns, quotedName(bin.name)));
    Statement regroup = db.prepare(
        QStringLiteral("UPDATE %1 SET %2=? WHERE %3=?").arg(quotedName(book.name), group, key));
    Statement remove = db.prepare(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(quotedName(bin.name), key));

    std::vector<qint64> keys;
    keys.reserve(binKeys.size());
    for (qint64 binKey : binKeys) {
        entry.bind(1, binKey);
        if (!entry.step())
            throw DbError(QStringLiteral("回收站里已经没有这条记录。"));
        const qint64 oldKey = entry.integer(0);
        const bool hadGroup = !entry.isNull(1);
        const qint64 oldGroup = hadGroup ? entry.integer(1) : -1;
        // The reset drops the current row, so both values are read before it.
        entry.reset();

        taken.bind(1, oldKey);
        // Looked up anew for each entry, after the earlier ones are back: of two entries with old
        // key 5, the first gets 5 and the second a new key.
        const bool keyFree = singleInteger(taken) < 0;
        // A null key lets the engine choose one; lastInsertRowId tells below which key the record
        // got either way.
        putBack.bindAll({keyFree ? QVariant(oldKey) : QVariant(), binKey});
        putBack.step();
        putBack.reset();
        const qint64 newKey = db.lastInsertRowId();

        // Groups are matched by key, so a renamed group still counts as the record's own.
        const bool groupKept = hadGroup
            && std::any_of(groups.begin(), groups.end(), [&](const GroupRow& row) { return row.key == oldGroup; });
        // With no group but 全部 there is nothing to move to, and the record keeps the group value
        // it was stored with.
        if (!groupKept && firstGroup != groups.end()) {
            regroup.bindAll({firstGroup->key, newKey});
            regroup.step();
            regroup.reset();
        }
        // The entry goes last, since putBack reads the record out of it.
        remove.bind(1, binKey);
        remove.step();
        remove.reset();
        keys.push_back(newKey);
    }
    return keys;
}

bool holds(Database& db, const TableDef& book, qint64 binKey)
{
    const TableDef& bin = binOfBook(book);
    if (!db.tableExists(bin.name))
        return false;
    Statement entry = db.prepare(
        QStringLiteral("SELECT 1 FROM %1 WHERE %2=?").arg(quotedName(bin.name), quotedName(kHiddenKey)));
    entry.bind(1, binKey);
    return entry.step();
}

// A key the bin does not hold is passed over without an error, unlike in restore.
void erase(Database& db, const TableDef& book, const std::vector<qint64>& binKeys)
{
    Statement remove = db.prepare(
        QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(quotedName(binOfBook(book).name), quotedName(kHiddenKey)));
    for (qint64 binKey : binKeys) {
        remove.bind(1, binKey);
        remove.step();
        remove.reset();
    }
}

int empty(Database& db, const TableDef& book)
{
    db.exec(QStringLiteral("DELETE FROM %1").arg(quotedName(binOfBook(book).name)));
    // Counts the rows of the latest statement, so nothing may run between it and the DELETE.
    return db.changes();
}

int count(Database& db, const TableDef& book)
{
    const TableDef& bin = binOfBook(book);
    if (!db.tableExists(bin.name))
        return 0;
    Statement entries = db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(quotedName(bin.name)));
    entries.step();
    return int(entries.integer(0));
}

int purge(Database& db, const QDateTime& now, int keepDays)
{
    if (keepDays <= 0)
        return 0;
    // At least a day back, so a record deleted within the last day always stays.
    const QString before = stamp(now.addDays(-keepDays));
    int purged = 0;
    for (const TableDef& bin : binTables()) {
        if (!db.tableExists(bin.name))
            continue;
        // Strictly older: an entry stamped exactly at the limit stays. With 30 days kept, one
        // deleted 30 days ago to the millisecond survives this run.
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2<?").arg(quotedName(bin.name), quotedName(kDeletedAtColumn)),
                {before});
        purged += db.changes();
    }
    return purged;
}

} // namespace jnh::store::bin
