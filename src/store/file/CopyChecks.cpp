#include "store/file/CopyChecks.h"

#include "store/engine/Database.h"
#include "store/engine/DbError.h"
#include "store/file/FileSync.h"

#include <QDir>
#include <QFile>

#include <cerrno>

namespace jnh::store {

void checkCopyIsSound(const QString& copyPath, const FileKey& key, const QString& what)
{
    QFile copy(copyPath);
    if (!copy.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("%1无法读取：%2").arg(what, copy.errorString()));
    if (copy.read(16).startsWith("SQLite format 3"))
        throw DbError(QStringLiteral("%1没有加密。").arg(what));
    copy.close();
    Database db(copyPath, key);
    Statement check = db.prepare(QStringLiteral("PRAGMA integrity_check"));
    if (!check.step() || check.text(0) != QStringLiteral("ok"))
        throw DbError(QStringLiteral("%1没有通过完整性检查：%2").arg(what, check.text(0)));
}

void flushOrThrow(const QString& path, bool folder)
{
    if (!flushToDisk(path, folder))
        throw DbError(
            QStringLiteral("无法把“%1”写入磁盘：%2").arg(QDir::toNativeSeparators(path), systemErrorText(errno)));
}

} // namespace jnh::store
