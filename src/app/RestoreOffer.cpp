/*
 * Decides whether a failed opening is a matter for a copy, and asks the user about the first copy
 * that passes its check. Nothing on disk is replaced here: the answer carries the copy and the
 * name for the damaged file, and the caller acts on them.
 */
#include "app/RestoreOffer.h"

#include <QDir>
#include <QFileInfo>

namespace jnh::app {

bool copyCanMend(const QString& dataPath, const store::DbError& failure)
{
    // A file closed to this user or locked by another program is no damage; a missing one is made
    // anew at the start.
    using Cause = store::DbError::Cause;
    return (failure.cause() == Cause::Damaged || failure.cause() == Cause::NotADatabase)
        && QFileInfo(dataPath).isFile();
}

RestoreOffer offerNewestSoundCopy(ui::Effects& effects, QWidget* parent, const QString& dataPath,
                                  const store::FileKey& key, const QString& whatIsWrong)
{
    namespace backups = store::backups;
    for (const backups::Copy& copy : backups::copiesOf(dataPath)) {
        if (!backups::problemOf(copy.path, key).isEmpty())
            continue;
        QStringList books;
        for (const backups::BookCount& count : backups::countsOf(copy, key))
            books << QStringLiteral("%1 %2 条").arg(count.table).arg(count.records);
        const bool there = QFileInfo::exists(dataPath);
        // Worked out once, so the name shown in the question is the one the caller gets.
        const QString aside = there ? backups::asidePathFor(dataPath, QDateTime::currentDateTime()) : QString();
        QString question = whatIsWrong
            + QStringLiteral("\n\n有 %1 的备份可以恢复（%2）。\n要用这份备份恢复数据文件吗？")
                  .arg(copy.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), books.join(QStringLiteral("，")));
        if (there)
            question += QStringLiteral("损坏的文件会改名保留为“%1”，不会删除。").arg(QDir::toNativeSeparators(aside));
        // A refusal ends the offer; further copies are not put forward.
        if (!effects.confirm(parent, question))
            return {RestoreOffer::Answer::Declined, std::nullopt, {}};
        return {RestoreOffer::Answer::Accepted, copy, aside};
    }
    // The default answer is NoSoundCopy: there were no copies, or each one had a problem.
    return {};
}

} // namespace jnh::app
