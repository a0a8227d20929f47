/*
 * Builds, opens and examines the encrypted data file. Creation fills a scratch database beside the
 * target in one transaction, closes it, and only then renames it to its final name, so a
 * half-written file is not seen there. Opening does some checks on the path itself, then lets the
 * engine and the schema check run, and rewrites their DbError in the user's words while keeping
 * its cause. Two smaller functions serve the case where a file is doubtful: one collects what the
 * engine's quick check reports, the other judges from size and first page alone whether another
 * key could fit.
 */
#include "store/file/DataFile.h"

#include "store/engine/FileHead.h"

#include "store/file/FileSync.h"
#include "store/engine/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace jnh::store {

namespace {

// Moves the finished file into place without ever replacing a file that exists there.
void moveIntoPlaceNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The kernel checks for the target and renames in one step; a plain rename would silently
    // replace a file that appeared in between.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    // Only the three codes below lead to the hard link. Others, such as EEXIST for a taken name,
    // go straight to the error.
    int error = errno;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        // Folders on file systems without no-replace renames: a hard link fails as well if the target exists.
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return;
        }
        // The message must tell why the link failed, not that the rename flag is unsupported.
        error = errno;
    }
    throw DbError(QStringLiteral("无法建立数据文件“%1”：%2").arg(QDir::toNativeSeparators(to), systemErrorText(error)));
}

// Needs an empty database and the caller's transaction. An exception from here also makes
// createDataFile drop its scratch file.
void writeContent(Database& db, const NewDataFileContent& content)
{
    for (const TableDef& table : fileTables()) {
        db.exec(createTableSql(table));
        for (const QString& index : createIndexSql(table))
            db.exec(index);
    }

    db.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                .arg(quotedName(tables::kUser), quotedName(QStringLiteral("用户")), quotedName(QStringLiteral("密码"))),
            {content.userName, content.passwordDigest});

    const TableDef& settings = tableDef(tables::kSettings);
    QStringList names;
    QStringList marks;
    QVariantList values;
    // The three lists grow together, so the n-th mark binds the n-th value: two settings give two
    // names, "?,?" and two values. The column name in the SQL comes from the schema, and a key the
    // schema lacks is refused rather than skipped.
    for (auto it = content.settings.cbegin(); it != content.settings.cend(); ++it) {
        const int column = settings.columnIndex(it.key());
        if (column < 0)
            throw DbError(QStringLiteral("没有列“%1”").arg(it.key()));
        names << quotedName(settings.columns[std::size_t(column)].storedName());
        marks << QStringLiteral("?");
        values << it.value();
    }
    // The settings row is there whatever the content sets (a bare file sets nothing).
    if (names.isEmpty())
        db.exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedName(tables::kSettings)));
    else
        db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(quotedName(tables::kSettings), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                values);

    for (const NewDataFileContent::Groups& groups : content.groups) {
        const QString sql = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                                .arg(quotedName(tableDef(groups.table).name), quotedName(kGroupKeyColumn),
                                     quotedName(kGroupColumn));
        // The position is the key: the names A, B, C are stored as 0, 1, 2, so the order in the
        // content matters.
        for (int key = 0; key < groups.names.size(); ++key)
            db.exec(sql, {key, groups.names[key]});
    }
}

} // namespace

// Compares names only; column types, indexes and additional columns are not looked at. It stops at
// the first thing missing.
void checkSchema(Database& db)
{
    for (const TableDef& table : schemaTables()) {
        if (!db.tableExists(table.name))
            throw DbError(QStringLiteral("数据文件缺少表“%1”。").arg(table.name));
        const QStringList present = db.columnNames(table.name);
        for (const ColumnDef& column : table.columns) {
            if (!present.contains(column.storedName(), Qt::CaseInsensitive))
                throw DbError(QStringLiteral("数据文件的表“%1”缺少列“%2”。").arg(table.name, column.storedName()));
        }
        if (table.hasHiddenKey && !present.contains(kHiddenKey, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("数据文件的表“%1”缺少列“%2”。").arg(table.name, kHiddenKey));
    }
}

bool mayBeDataFileUnderAnotherKey(const QString& path)
{
    const QFileInfo file(path);
    // Zero needs its own test, since 0 % kCipherPageSize is 0 and would pass as a whole number of
    // pages.
    if (!file.isFile() || file.size() == 0 || file.size() % kCipherPageSize != 0)
        return false;
    const QByteArray firstPage = regularFileHead(path, kCipherPageSize).value_or(QByteArray());
    // The size test also covers a head that could not be read, which arrives here as an empty
    // array; front() below needs at least one byte.
    if (firstPage.size() != kCipherPageSize || firstPage.startsWith("SQLite format 3"))
        return false;
    // A page of nothing but zeros counts as many zeros as it has bytes and is turned down; one
    // differing byte is enough to pass.
    return firstPage.count(firstPage.front()) != firstPage.size();
}

std::unique_ptr<Database> openDataFile(const QString& path, const FileKey& key)
{
    const QFileInfo file(path);
    const QString name = QDir::toNativeSeparators(file.absoluteFilePath());
    if (!file.exists())
        throw DbError(QStringLiteral("找不到数据文件“%1”。").arg(name));
    if (!file.isFile())
        throw DbError(QStringLiteral("“%1”不是文件（也许是一个文件夹），不能作为数据文件打开。").arg(name));
    // SQLite takes a file of zero bytes for a new, empty database, so it has to be caught before
    // the engine opens it.
    if (file.size() == 0)
        throw DbError(QStringLiteral("数据文件“%1”是空的（0 字节），不是本程序的数据文件。文件未作改动。").arg(name),
                      DbError::Cause::NotADatabase);
    // A failed schema check lands in the handler too; the connection is closed by then, as `db`
    // goes out of scope first.
    try {
        auto db = std::make_unique<Database>(path, key, Database::Mode::OpenExisting);
        checkSchema(*db);
        return db;
    } catch (const DbError& error) {
        // The cause in the user's words, the engine's own text after it for support.
        QString cause;
        switch (error.cause()) {
        case DbError::Cause::NotADatabase:
            cause = QStringLiteral("“%1”不是本程序的数据文件，或是用另一个密钥建立的。");
            break;
        case DbError::Cause::Damaged:
            cause = QStringLiteral("数据文件“%1”已损坏（也许不完整）。");
            break;
        case DbError::Cause::NoAccess:
            cause = QStringLiteral("没有打开数据文件“%1”的权限。");
            break;
        case DbError::Cause::Other:
            cause = QStringLiteral("无法打开数据文件“%1”。");
            break;
        }
        // The name is filled in before the engine's text is added, so a "%1" inside that text is
        // left alone.
        throw DbError(cause.arg(name) + QStringLiteral("文件未作改动。\n") + error.message(), error.cause());
    }
}

QString damageIn(const QString& path, const FileKey& key)
{
    Database db(path, key);
    Statement check = db.prepare(QStringLiteral("PRAGMA quick_check"));
    QStringList found;
    while (check.step())
        found << check.text(0);
    return found == QStringList{QStringLiteral("ok")} ? QString() : found.join(QLatin1Char('\n'));
}

void createDataFile(const QString& path, const FileKey& key, const NewDataFileContent& content)
{
    const QFileInfo target(path);
    // exists() follows the link and isSymLink() does not, so both together mean a link whose
    // target is missing.
    if (target.isSymLink() && !target.exists())
        throw DbError(QStringLiteral("无法建立数据文件“%1”：它是一个链接，指向的“%2”不存在。")
                          .arg(QDir::toNativeSeparators(target.absoluteFilePath()),
                               QDir::toNativeSeparators(target.symLinkTarget())));
    // The same folder keeps the rename within one file system. For book.db the scratch name is
    // .book.db. followed by six random characters.
    QTemporaryFile scratch(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                           + QStringLiteral(".XXXXXX"));
    if (!scratch.open()) {
        throw DbError(QStringLiteral("无法在“%1”中建立数据文件：%2")
                          .arg(QDir::toNativeSeparators(target.absolutePath()), scratch.errorString()));
    }
    scratch.close(); // the engine writes it; the temporary file is owner-only from the start
    const QString scratchPath = scratch.fileName();
    {
        // The inner block ends the connection before the move, so the engine is done with the file
        // while it still has its old name.
        Database db(scratchPath, key, Database::Mode::Create);
        db.transaction([&] { writeContent(db, content); });
    }
    moveIntoPlaceNoReplace(scratchPath, target.absoluteFilePath());
    // Up to here an exception lets the destructor delete the scratch file. After the move the old
    // name is no longer this function's to remove.
    scratch.setAutoRemove(false);
    // The new file is in place already; a folder that cannot be flushed changes nothing about that.
    flushToDisk(target.absolutePath(), true);
}

} // namespace jnh::store
