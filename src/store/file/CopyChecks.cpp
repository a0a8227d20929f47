#include "store/file/CopyChecks.h"

#include "store/engine/Database.h"
#include "store/engine/DbError.h"
#include "store/engine/Schema.h"
#include "store/engine/Background.h"
#include "store/file/FileSync.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

namespace jnh::store {

namespace {

void requireEncrypted(const QString& copyPath, const QString& what)
{
    QFile copy(copyPath);
    if (!copy.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("%1无法读取：%2").arg(what, copy.errorString()));
    if (copy.read(16).startsWith("SQLite format 3"))
        throw DbError(QStringLiteral("%1没有加密。").arg(what));
}

void requireCheckPasses(Database& db, const QString& pragma, const QString& what)
{
    Statement check = db.prepare(QStringLiteral("PRAGMA ") + pragma);
    if (!check.step() || check.text(0) != QStringLiteral("ok"))
        throw DbError(QStringLiteral("%1没有通过完整性检查：%2").arg(what, check.text(0)));
}

// The tables whose index of flagged records the copy holds, when every index of the copy is one
// this program makes on a table of its schema. Only those are checked against their tables here;
// a copy with any other index gets the engine's own full check.
std::optional<QStringList> tablesWithOurIndexes(Database& db)
{
    Statement indexes = db.prepare(QStringLiteral("SELECT tbl_name, sql FROM sqlite_master WHERE type = 'index'"));
    QStringList indexed;
    while (indexes.step()) {
        const auto& tables = schemaTables();
        const auto table = std::find_if(tables.begin(), tables.end(),
                                        [&](const TableDef& t) { return t.name == indexes.text(0); });
        if (indexes.isNull(1) || table == tables.end() || createIndexSql(*table) != QStringList{indexes.text(1)})
            return std::nullopt;
        indexed << table->name;
    }
    return indexed;
}

using FlaggedRows = std::vector<std::pair<qint64, QString>>; // key, and the flag as the engine quotes it

// Counts a book table's rows and checks its index of flagged records against them, in one pass over
// the table: the index must hold exactly the rows whose flag is true, with their flags' values.
// This is the part of the engine's full check that its quick check leaves out.
qint64 countCheckingFlagIndex(Database& db, const TableDef& table, const QString& what)
{
    const QString name = quotedName(table.name);
    const QString flag = quotedName(kFilterFlagColumn);
    const QString index = quotedName(table.name + QStringLiteral("_筛选"));
    Statement scan = db.prepare(
        QStringLiteral("SELECT rowid, CASE WHEN %2 THEN quote(%2) END FROM %1 NOT INDEXED").arg(name, flag));
    qint64 rows = 0;
    FlaggedRows inTable;
    while (scan.step()) {
        ++rows;
        if (!scan.isNull(1))
            inTable.emplace_back(scan.integer(0), scan.text(1));
    }
    Statement indexed = db.prepare(
        QStringLiteral("SELECT rowid, quote(%2) FROM %1 INDEXED BY %3 WHERE %2").arg(name, flag, index));
    FlaggedRows inIndex;
    while (indexed.step())
        inIndex.emplace_back(indexed.integer(0), indexed.text(1));
    std::sort(inIndex.begin(), inIndex.end());
    if (inTable != inIndex)
        throw DbError(QStringLiteral("%1没有通过完整性检查：索引 %2 与表不符").arg(what, index));
    return rows;
}

} // namespace

qint64 rowCount(Database& db, const TableDef& table, const QString& database)
{
    Statement count = db.prepare(QStringLiteral("SELECT count(*) FROM %1.%2").arg(database, quotedName(table.name)));
    count.step();
    return count.integer(0);
}

std::vector<qint64> checkCopyIsSound(const QString& copyPath, const FileKey& key, const QString& what)
{
    requireEncrypted(copyPath, what);
    Database db(copyPath, key);
    const std::optional<QStringList> indexed = tablesWithOurIndexes(db);
    // The engine walks every page and tree of the copy on one core while, on this one, each table is
    // read once to count its rows and, where the indexes are ours, to check its index against it:
    // together the engine's full check, in about half its time.
    WorkBeside structure([&] {
        Database walker(copyPath, key);
        requireCheckPasses(walker, indexed ? QStringLiteral("quick_check") : QStringLiteral("integrity_check"), what);
    });
    std::vector<qint64> rows;
    for (const TableDef& table : fileTables()) {
        if (!db.tableExists(table.name))
            rows.push_back(-1);
        else if (indexed && indexed->contains(table.name))
            rows.push_back(countCheckingFlagIndex(db, table, what));
        else
            rows.push_back(rowCount(db, table));
    }
    structure.wait();
    return rows;
}

void flushOrThrow(const QString& path, bool folder)
{
    if (!flushToDisk(path, folder))
        throw DbError(
            QStringLiteral("无法把“%1”写入磁盘：%2").arg(QDir::toNativeSeparators(path), systemErrorText(errno)));
}

} // namespace jnh::store
