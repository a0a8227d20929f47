/*
 * Offers a copy after a failed start and, on a yes, puts it in place itself. It walks the copies
 * in the order given, skips those with a problem and asks once, about the first that has none.
 */
#include "app/StartUpRestore.h"

#include "store/Backups.h"

#include <jnh/BuildSettings.h>

#include <QDir>
#include <QFileInfo>

namespace jnh::app {

StartUpRestore offerRestoreAtStart(ui::Effects& effects, const QString& dataPath, const store::DbError& failure)
{
    namespace backups = store::backups;
    // A file that this user may not open is no damage; a missing one is made anew at the start.
    if (failure.cause() == store::DbError::Cause::NoAccess || !QFileInfo(dataPath).isFile())
        return StartUpRestore::NotOffered;
    const QByteArray key(build::kDatabaseKey);
    for (const backups::Copy& copy : backups::copiesOf(dataPath)) {
        if (!backups::problemOf(copy.path, key).isEmpty())
            continue;
        QStringList books;
        for (const backups::BookCount& count : backups::countsOf(copy, key))
            books << QStringLiteral("%1 %2 条").arg(count.table).arg(count.records);
        const QString aside = backups::asidePathFor(dataPath, QDateTime::currentDateTime());
        // The arguments fill only the literal, all in one pass, so a percent sign in the failure's
        // message or in the path is not taken for a placeholder.
        const QString question =
            failure.message()
            + QStringLiteral("\n\n有 %1 的备份可以恢复（%2）。\n要用这份备份恢复数据文件吗？"
                             "损坏的文件会改名保留为“%3”，不会删除。")
                  .arg(copy.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), books.join(QStringLiteral("，")),
                       QDir::toNativeSeparators(aside));
        if (!effects.confirm(nullptr, question))
            return StartUpRestore::Declined;
        // A throw from here reaches the caller, so Restored is returned only after the copy is in
        // place.
        backups::putInPlace(copy.path, dataPath, key, aside);
        return StartUpRestore::Restored;
    }
    return StartUpRestore::NotOffered;
}

} // namespace jnh::app
