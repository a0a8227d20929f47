/*
 * Reads and writes the rows of the sync's two tables with plain SQL, giving their values no
 * meaning. The account is a single row handled as a list of values in schema order, and each state
 * row ties a record of a book to its address, tag, UID and digest. Listing the states leaves out
 * the content and the server's item, which are fetched by row id when needed. Reading the account
 * or the states of a file without these tables gives nothing instead of an error.
 */
#include "store/file/SyncRows.h"

#include "store/engine/Schema.h"

namespace jnh::store::syncrows {

namespace {

// The order of the schema is the contract between readAccount and writeAccount: a value is known
// only by its position.
QString accountColumns()
{
    QStringList names;
    for (const ColumnDef& column : tableDef(tables::kSyncAccount).columns)
        names << quotedName(column.name);
    return names.join(QLatin1Char(','));
}

// What a file that cannot be written (and so was not given the newer columns) has of them: the
// missing ones read as empty.
QString presentAccountColumns(Database& db)
{
    // NULL stands in for a missing column so that later positions do not shift: with a and c
    // present out of a, b, c, the result is a,NULL,c.
    const QStringList present = db.columnNames(tables::kSyncAccount);
    QStringList names;
    for (const ColumnDef& column : tableDef(tables::kSyncAccount).columns)
        names << (present.contains(column.name, Qt::CaseInsensitive) ? quotedName(column.name)
                                                                     : QStringLiteral("NULL"));
    return names.join(QLatin1Char(','));
}

QString stateTable()
{
    return quotedName(tables::kSyncState);
}

// The order must match the eight marks of both the INSERT and the UPDATE below. A null item
// becomes an SQL NULL, while an empty but non-null one stays a text.
QVariantList stateValues(const QString& book, const StateRow& row, const QString& content, const QString& item)
{
    return {book, row.record, row.href, row.etag, row.uid, content, row.digest, item.isNull() ? QVariant() : item};
}

} // namespace

std::optional<QVariantList> readAccount(Database& db)
{
    if (!db.tableExists(tables::kSyncAccount))
        return std::nullopt;
    Statement select = db.prepare(
        QStringLiteral("SELECT %1 FROM %2").arg(presentAccountColumns(db), quotedName(tables::kSyncAccount)));
    if (!select.step())
        return std::nullopt;
    QVariantList values;
    // An SQL NULL becomes an invalid QVariant, so it stays distinct from an empty text.
    for (int c = 0; c < select.columnCount(); ++c)
        values << (select.isNull(c) ? QVariant() : QVariant(select.text(c)));
    return values;
}

void writeAccount(Database& db, const QVariantList& values)
{
    requireWritable(db);
    const QString table = quotedName(tables::kSyncAccount);
    // One mark for each value; the list must be as long as accountColumns() or SQLite refuses the
    // INSERT. The DELETE shares its transaction, so the old row is not lost then.
    QStringList marks(values.size(), QStringLiteral("?"));
    db.transaction([&] {
        db.exec(QStringLiteral("DELETE FROM %1").arg(table));
        db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table, accountColumns(), marks.join(QLatin1Char(','))),
                values);
    });
}

void clear(Database& db)
{
    requireWritable(db);
    db.transaction([&] {
        db.exec(QStringLiteral("DELETE FROM %1").arg(quotedName(tables::kSyncAccount)));
        db.exec(QStringLiteral("DELETE FROM %1").arg(stateTable()));
    });
}

std::vector<StateRow> states(Database& db, const QString& book)
{
    std::vector<StateRow> rows;
    if (!db.tableExists(tables::kSyncState))
        return rows;
    // The selected columns follow the members of StateRow, which is filled by position below.
    Statement select = db.prepare(
        QStringLiteral("SELECT id, 记录, 地址, 标签, UID, 摘要 FROM %1 WHERE 书 = ?").arg(stateTable()));
    select.bind(1, book);
    while (select.step()) {
        rows.push_back(
            {select.integer(0), select.integer(1), select.text(2), select.text(3), select.text(4), select.text(5)});
    }
    return rows;
}

QString content(Database& db, qint64 id)
{
    Statement select = db.prepare(QStringLiteral("SELECT 内容 FROM %1 WHERE id = ?").arg(stateTable()));
    select.bind(1, id);
    // A row that does not exist gives a null string, not an error.
    return select.step() ? select.text(0) : QString();
}

QString item(Database& db, qint64 id)
{
    Statement select = db.prepare(QStringLiteral("SELECT 条目 FROM %1 WHERE id = ?").arg(stateTable()));
    select.bind(1, id);
    return select.step() && !select.isNull(0) ? select.text(0) : QString();
}

qint64 insertState(Database& db, const QString& book, const StateRow& row, const QString& content, const QString& item)
{
    db.exec(QStringLiteral("INSERT INTO %1 (书, 记录, 地址, 标签, UID, 内容, 摘要, 条目) VALUES (?,?,?,?,?,?,?,?)")
                .arg(stateTable()),
            stateValues(book, row, content, item));
    return db.lastInsertRowId();
}

void updateState(Database& db, const QString& book, const StateRow& row, const QString& content, const QString& item)
{
    // With a null item COALESCE falls back to the stored one: a row holding X keeps X, and a
    // non-null text replaces it. The ninth mark is the row's id, added after the shared eight
    // values; an id that is not there changes nothing.
    db.exec(QStringLiteral("UPDATE %1 SET 书 = ?, 记录 = ?, 地址 = ?, 标签 = ?, UID = ?, 内容 = ?, 摘要 = ?, "
                           "条目 = COALESCE(?, 条目) WHERE id = ?")
                .arg(stateTable()),
            stateValues(book, row, content, item) + QVariantList{row.id});
}

void removeState(Database& db, qint64 id)
{
    db.exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(stateTable()), {id});
}

void removeStates(Database& db, const QString& book)
{
    db.exec(QStringLiteral("DELETE FROM %1 WHERE 书 = ?").arg(stateTable()), {book});
}

} // namespace jnh::store::syncrows
