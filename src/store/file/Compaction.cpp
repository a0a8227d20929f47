#include "store/file/Compaction.h"

#include "store/engine/WorkBeside.h"

#include "store/file/CopyChecks.h"
#include "store/engine/Database.h"
#include "store/engine/DbError.h"
#include "store/file/FileSync.h"
#include "store/engine/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace jnh::store {

namespace {

// Rows of every table of the schema, through the schema name `database` of the connection.
std::vector<qint64> rowCounts(Database& db, const QString& database)
{
    std::vector<qint64> counts;
    for (const TableDef& table : schemaTables()) {
        Statement count = db.prepare(
            QStringLiteral("SELECT count(*) FROM %1.%2").arg(database, quotedName(table.name)));
        count.step();
        counts.push_back(count.integer(0));
    }
    return counts;
}

void writeCopy(const QString& dataPath, const QString& copyPath, const QByteArray& key)
{
    // The copy starts as an empty file readable by its owner only; the engine fills it.
    QFile empty(copyPath);
    if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !empty.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        throw DbError(
            QStringLiteral("无法建立压缩的副本“%1”：%2").arg(QDir::toNativeSeparators(copyPath), empty.errorString()));
    empty.close();
    Database db(dataPath, key);
    // The key is named: an attachment without one would take the main key, one with an empty key
    // would write the copy in the clear.
    db.exec(QStringLiteral("ATTACH DATABASE ? AS compacted KEY ?"), {copyPath, QString::fromLatin1(key)});
    try {
        db.exec(QStringLiteral("PRAGMA compacted.cipher_page_size = %1").arg(kCipherPageSize));
        db.exec(QStringLiteral("SELECT sqlcipher_export('compacted')"));
    } catch (...) {
        db.exec(QStringLiteral("DETACH DATABASE compacted"));
        throw;
    }
    db.exec(QStringLiteral("DETACH DATABASE compacted"));
}

// The copy is checked whole: the integrity check on one core while both files' rows are counted on
// the other, each through a connection of its own.
void checkCopy(const QString& dataPath, const QString& copyPath, const QByteArray& key)
{
    WorkBeside sound([&] { checkCopyIsSound(copyPath, key, QStringLiteral("压缩的副本")); });
    std::vector<qint64> dataRows;
    std::vector<qint64> copyRows;
    {
        Database data(dataPath, key);
        dataRows = rowCounts(data, QStringLiteral("main"));
        Database copy(copyPath, key);
        copyRows = rowCounts(copy, QStringLiteral("main"));
    }
    sound.wait();
    if (dataRows != copyRows)
        throw DbError(QStringLiteral("压缩的副本与数据文件的记录数不同。"));
}

} // namespace

void compactDataFile(const QString& dataPath, const QString& copyPath, const QByteArray& key,
                     const std::function<void(CompactionStep)>& checkpoint)
{
    const auto step = [&](CompactionStep s) {
        if (checkpoint)
            checkpoint(s);
    };
    const QString folder = QFileInfo(dataPath).absolutePath();
    if (QFileInfo::exists(dataPath + QStringLiteral("-journal")))
        throw DbError(QStringLiteral("数据文件还有未完成的日志，请重新启动程序后再压缩。"));
    // A copy left by an earlier run is never the only one: the data file is untouched until the rename.
    if (QFileInfo::exists(copyPath) && !QFile::remove(copyPath))
        throw DbError(QStringLiteral("无法删除上次留下的副本“%1”。").arg(QDir::toNativeSeparators(copyPath)));
    try {
        step(CompactionStep::WriteCopy);
        writeCopy(dataPath, copyPath, key);
        step(CompactionStep::CheckCopy);
        checkCopy(dataPath, copyPath, key);
        if (!QFile::setPermissions(copyPath, QFile::permissions(dataPath)))
            throw DbError(QStringLiteral("无法设定压缩副本的权限。"));
        flushOrThrow(copyPath, false);
        step(CompactionStep::PutInPlace);
        if (::rename(QFile::encodeName(copyPath).constData(), QFile::encodeName(dataPath).constData()) != 0)
            throw DbError(QStringLiteral("无法用压缩的副本替换数据文件：%1").arg(systemErrorText(errno)));
    } catch (const std::exception& error) {
        QFile::remove(copyPath);
        QFile::remove(copyPath + QStringLiteral("-journal"));
        const auto* dbError = dynamic_cast<const DbError*>(&error);
        throw DbError(QStringLiteral("压缩没有完成，数据文件保持原样。\n")
                      + (dbError ? dbError->message() : QString::fromUtf8(error.what())));
    }
    flushOrThrow(folder, true);
}

} // namespace jnh::store
