/*
 * Composes the SQL for reading and changing one table's rows by rowid. Column lists follow the
 * table definition's order, and the SELECTs for whole rows put the key in front, which is the
 * layout RowStore::appendFrom() reads. Callers must bind values in the order of the question
 * marks.
 */
#include "store/cursor/CursorStatements.h"

#include "store/engine/Database.h"

namespace jnh::store::statements {

namespace {

QStringList storedNames(const TableDef& table)
{
    QStringList names;
    for (const ColumnDef& column : table.columns)
        names << quotedName(column.storedName());
    return names;
}

// Expects names that are already quoted; a and b become a=?,b=?.
QString assignments(const QStringList& storedColumns)
{
    QStringList parts;
    for (const QString& column : storedColumns)
        parts << column + QStringLiteral("=?");
    return parts.join(QLatin1Char(','));
}

} // namespace

QString selectAll(const TableDef& table)
{
    // Both names go into one arg() call, which fills the markers in a single pass, so a percent
    // sign with a digit inside a name is not taken for a marker.
    return QStringLiteral("SELECT rowid,%1 FROM %2 ORDER BY rowid")
        .arg(storedNames(table).join(QLatin1Char(',')), quotedName(table.name));
}

QString selectLargestKey(const TableDef& table)
{
    return QStringLiteral("SELECT max(rowid) FROM %1").arg(quotedName(table.name));
}

// A count of 3 gives IN (?,?,?). Rows come back in key order, not in the order bound; a key
// without a row yields nothing, and a repeated key yields its row once.
QString selectKeys(const TableDef& table, int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("SELECT rowid,%1 FROM %2 WHERE rowid IN (%3) ORDER BY rowid")
        .arg(storedNames(table).join(QLatin1Char(',')), quotedName(table.name), marks.join(QLatin1Char(',')));
}

QString insertRow(const TableDef& table)
{
    const QStringList names = storedNames(table);
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quotedName(table.name), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

// The order of the indexes is the order of the parameters: columns 2 and 0 bind column 2, column
// 0, then the key. At least one column is required, as SET cannot be empty.
QString updateColumns(const TableDef& table, const std::vector<int>& columns)
{
    QStringList stored;
    for (int column : columns)
        stored << quotedName(table.columns[std::size_t(column)].storedName());
    return QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(quotedName(table.name), assignments(stored));
}

QString updateRow(const TableDef& table)
{
    return QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
        .arg(quotedName(table.name), assignments(storedNames(table)));
}

QString deleteRow(const TableDef& table)
{
    return QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quotedName(table.name));
}

} // namespace jnh::store::statements
