/*
 * Builds and runs the SQL that reads and writes one book's records and groups on an open Database.
 * Table and column names go into the text through quotedName, since SQL cannot bind names, while
 * values are bound to question marks. The bulk readers step through a select and hand out or store
 * each row. RecordReader and RecordInserter keep one prepared statement and bind it anew for each
 * record. No transaction is opened here, so grouping several writes is up to the caller.
 */
#include "store/file/BookRows.h"

#include "store/cursor/CursorStatements.h"
#include "store/cursor/RowStore.h"
#include "store/engine/Schema.h"

#include <algorithm>

namespace jnh::store {

namespace {

// Names both the table of a book's groups and the settings column that keeps its chosen group, so
// the two must go on sharing this form.
QString groupTableOf(const QString& book)
{
    return quotedName(book + kGroupColumn);
}

// An empty list gives an empty text, so the selects that put this after the key and a comma need
// at least one column.
QString quotedList(const QStringList& columns)
{
    QStringList quoted;
    for (const QString& column : columns)
        quoted << quotedName(column);
    return quoted.join(QLatin1Char(','));
}

QString insertText(const QString& book, const QStringList& columns)
{
    QStringList names = columns;
    // One mark for each column and one for the group. The flag and the favourites mark are
    // literals after them, so they shift no bound position: two columns of a site give ?,?,?,0,1.
    QStringList marks(columns.size() + 1, QStringLiteral("?"));
    names << kGroupColumn << kFilterFlagColumn;
    marks << QStringLiteral("0");
    if (book == tables::kSite) {
        names << kFavoritesColumn;
        marks << QStringLiteral("1");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quotedName(book), quotedList(names), marks.join(QLatin1Char(',')));
}

} // namespace

std::vector<GroupRow> groupsOf(Database& db, const QString& book)
{
    Statement rows = db.prepare(
        QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %4")
            .arg(quotedName(kGroupKeyColumn), quotedName(kGroupColumn), groupTableOf(book), quotedName(kHiddenKey)));
    std::vector<GroupRow> groups;
    while (rows.step())
        groups.push_back({int(rows.integer(0)), rows.text(1)});
    return groups;
}

std::optional<int> chosenGroupOf(Database& db, const QString& book)
{
    Statement chosen = db.prepare(
        QStringLiteral("SELECT %1 FROM %2").arg(groupTableOf(book), quotedName(tables::kSettings)));
    // An empty settings table and a null in the column both come out as none.
    if (chosen.step() && !chosen.isNull(0))
        return int(chosen.integer(0));
    return std::nullopt;
}

void addGroup(Database& db, const QString& book, int key, const QString& name)
{
    db.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                .arg(groupTableOf(book), quotedName(kGroupKeyColumn), quotedName(kGroupColumn)),
            {key, name});
}

void forEachRecord(Database& db, const QString& book, const QStringList& columns,
                   const std::function<void(qint64 key, const Statement& row)>& take)
{
    Statement select = db.prepare(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1")
                                      .arg(quotedName(kHiddenKey), quotedList(columns), quotedName(book)));
    // The callback gets the statement itself, standing on the current row. What it wants to keep
    // must be taken out before it returns, as the next step moves on.
    while (select.step())
        take(select.integer(0), select);
}

RowStore readRows(Database& db, const TableDef& table, const std::vector<qint64>& keys)
{
    constexpr std::size_t kKeysAStatement = 999; // the engine's limit of bound values
    RowStore rows(table);
    // Sorted before the split, so that no key of one batch is greater than a key of the next.
    std::vector<qint64> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    // For example, 2500 keys run as batches of 999, 999 and 502. No keys run no statement and give
    // an empty store.
    for (std::size_t from = 0; from < sorted.size(); from += kKeysAStatement) {
        const std::size_t to = std::min(sorted.size(), from + kKeysAStatement);
        Statement select = db.prepare(statements::selectKeys(table, int(to - from)));
        for (std::size_t i = from; i < to; ++i)
            select.bind(int(i - from) + 1, sorted[i]);
        while (select.step())
            rows.appendFrom(select);
    }
    return rows;
}

// The row store and the map built from it are both in memory until this returns, which counts for
// long key lists.
StoredRecords readRecords(Database& db, const TableDef& table, const std::vector<qint64>& keys)
{
    const RowStore rows = readRows(db, table, keys);
    StoredRecords records;
    records.reserve(std::size_t(rows.size()));
    for (int row = 0; row < rows.size(); ++row)
        records.emplace(rows.key(row), rows.values(row));
    return records;
}

RecordReader::RecordReader(Database& db, const QString& book, const QStringList& columns)
    : select_(db.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 = ?")
                             .arg(quotedName(kHiddenKey), quotedList(columns), quotedName(book))))
{
}

bool RecordReader::read(qint64 key, const std::function<void(const Statement& row)>& take)
{
    select_.bind(1, key);
    const bool found = select_.step();
    if (found)
        take(select_);
    // SQLite takes no new bindings on a statement that is still on a row, so it is reset before
    // the next read.
    select_.reset();
    return found;
}

void updateRecord(Database& db, const QString& book, const QStringList& columns, const QStringList& values,
                  std::optional<int> group, qint64 key)
{
    QStringList sets;
    QVariantList bound;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        sets << quotedName(columns[c]) + QStringLiteral(" = ?");
        // Past the end of a shorter list value() gives a null string, so the bound values stay in
        // step with the marks.
        bound << values.value(c);
    }
    // Without a group the stored one is left alone; at least one column must then be given, as SET
    // cannot be empty.
    if (group) {
        sets << quotedName(kGroupColumn) + QStringLiteral(" = ?");
        bound << *group;
    }
    // The key belongs to the last mark, in the WHERE: two columns and a group make it the fourth
    // value.
    bound << key;
    db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                .arg(quotedName(book), sets.join(QLatin1Char(',')), quotedName(kHiddenKey)),
            bound);
}

// A new file numbers its groups from 0, so a missing record is told by none and not by a zero.
std::optional<int> groupOfRecord(Database& db, const QString& book, qint64 key)
{
    Statement select = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                      .arg(quotedName(kGroupColumn), quotedName(book), quotedName(kHiddenKey)));
    select.bind(1, key);
    if (!select.step())
        return std::nullopt;
    return int(select.integer(0));
}

RecordInserter::RecordInserter(Database& db, const QString& book, const QStringList& columns)
    : db_(db), columnCount_(int(columns.size())), insert_(db.prepare(insertText(book, columns)))
{
}

qint64 RecordInserter::add(const std::function<QString(int column)>& value, int group)
{
    for (int c = 0; c < columnCount_; ++c)
        insert_.bind(c + 1, value(c));
    // The group's mark follows those of the columns: with three columns it is the fourth.
    insert_.bind(columnCount_ + 1, group);
    insert_.step();
    insert_.reset();
    // Must be read before anything else inserts through this connection, as SQLite keeps only the
    // latest row id.
    return db_.lastInsertRowId();
}

} // namespace jnh::store
