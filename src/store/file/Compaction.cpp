#include "store/file/Compaction.h"

#include "store/engine/Background.h"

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

// Rows of every table of the schema.
std::vector<qint64> rowCounts(const QString& path, const FileKey& key)
{
    Database file(path, key);
    std::vector<qint64> counts;
    for (const TableDef& table : fileTables())
        counts.push_back(file.tableExists(table.name) ? rowCount(file, table) : -1);
    return counts;
}

// What the user is told of the copy, and of a rewrite that did not finish.
struct RewriteTexts {
    QString copy;
    QString notDone;
};

const RewriteTexts& compactionTexts()
{
    static const RewriteTexts texts{QStringLiteral("压缩的副本"), QStringLiteral("压缩没有完成，数据文件保持原样。")};
    return texts;
}

const RewriteTexts& rekeyTexts()
{
    static const RewriteTexts texts{QStringLiteral("换密钥的副本"),
                                    QStringLiteral("数据文件没有换成新的密钥，保持原样。")};
    return texts;
}

void writeCopy(const QString& dataPath, const QString& copyPath, const FileKey& key, const FileKey& newKey,
               const RewriteTexts& texts)
{
    // The copy starts as an empty file readable by its owner only; the engine fills it.
    QFile empty(copyPath);
    if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !empty.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        throw DbError(QStringLiteral("无法建立%1“%2”：%3")
                          .arg(texts.copy, QDir::toNativeSeparators(copyPath), empty.errorString()));
    empty.close();
    Database db(dataPath, key);
    // The key is named: an attachment without one would take the main key, one with an empty key
    // would write the copy in the clear. It goes in the raw form with its salt, stretched here once:
    // the file's own salt when the key stays, a new one with a new key.
    const QByteArray fileSalt = FileKey::saltOf(dataPath);
    const QByteArray salt = newKey.sameAs(key) && !fileSalt.isEmpty() ? fileSalt : FileKey::newSalt();
    QByteArray engineKey = newKey.engineKeyWithSalt(salt);
    db.exec(QStringLiteral("ATTACH DATABASE ? AS compacted KEY ?"), {copyPath, QString::fromLatin1(engineKey)});
    engineKey.fill('\0');
    try {
        db.exec(QStringLiteral("PRAGMA compacted.cipher_page_size = %1").arg(kCipherPageSize));
        // The copy is used only once it is whole, checked and on disk, and is removed after any
        // failure: a journal of it, and a flush at each step, would only cost time.
        db.exec(QStringLiteral("PRAGMA compacted.journal_mode = OFF"));
        db.exec(QStringLiteral("PRAGMA compacted.synchronous = OFF"));
        db.exec(QStringLiteral("SELECT sqlcipher_export('compacted')"));
    } catch (...) {
        db.exec(QStringLiteral("DETACH DATABASE compacted"));
        throw;
    }
    db.exec(QStringLiteral("DETACH DATABASE compacted"));
}

// The copy is checked whole, and must hold as many rows in every table as the data file.
void checkCopy(const QString& copyPath, const FileKey& newKey, const std::vector<qint64>& dataRows,
               const RewriteTexts& texts)
{
    if (checkCopyIsSound(copyPath, newKey, texts.copy) != dataRows)
        throw DbError(texts.copy + QStringLiteral("与数据文件的记录数不同。"));
}

void rewriteDataFile(const QString& dataPath, const QString& copyPath, const FileKey& key, const FileKey& newKey,
                     const RewriteTexts& texts, const std::function<void(CompactionStep)>& checkpoint)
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
        // The data file's rows are counted on the other core while the copy is written.
        std::vector<qint64> dataRows;
        WorkBeside counting([&] { dataRows = rowCounts(dataPath, key); });
        writeCopy(dataPath, copyPath, key, newKey, texts);
        counting.wait();
        if (!QFile::setPermissions(copyPath, QFile::permissions(dataPath)))
            throw DbError(QStringLiteral("无法设定%1的权限。").arg(texts.copy));
        step(CompactionStep::CheckCopy);
        {
            // The copy goes to disk while it is checked, on a thread of its own, as the checks fill
            // both cores; it is put in place only once both have ended well.
            // A check that fails still waits for the flush: the future's end waits for its thread.
            WorkBeside flushing([&] { flushOrThrow(copyPath, false); });
            checkCopy(copyPath, newKey, dataRows, texts);
            flushing.wait();
        }
        step(CompactionStep::PutInPlace);
        if (::rename(QFile::encodeName(copyPath).constData(), QFile::encodeName(dataPath).constData()) != 0)
            throw DbError(QStringLiteral("无法用%1替换数据文件：%2").arg(texts.copy, systemErrorText(errno)));
    } catch (const std::exception& error) {
        QFile::remove(copyPath);
        QFile::remove(copyPath + QStringLiteral("-journal"));
        const auto* dbError = dynamic_cast<const DbError*>(&error);
        throw DbError(texts.notDone + QLatin1Char('\n')
                      + (dbError ? dbError->message() : QString::fromUtf8(error.what())));
    }
    flushOrThrow(folder, true);
}

} // namespace

void compactDataFile(const QString& dataPath, const QString& copyPath, const FileKey& key,
                     const std::function<void(CompactionStep)>& checkpoint)
{
    rewriteDataFile(dataPath, copyPath, key, key, compactionTexts(), checkpoint);
}

void rekeyDataFile(const QString& dataPath, const QString& copyPath, const FileKey& key, const FileKey& newKey,
                   const std::function<void(CompactionStep)>& checkpoint)
{
    rewriteDataFile(dataPath, copyPath, key, newKey, rekeyTexts(), checkpoint);
}

} // namespace jnh::store
