/*
 * Finds the newest copy that opens, describes it in one question and returns the user's answer.
 * Nothing on disk is replaced here: an accepted copy goes back to the caller, which puts it in
 * place.
 */
#include "window/RestoreOffer.h"

#include <QDir>
#include <QFileInfo>

namespace jnh::app {

bool copyCanMend(const QString& dataPath, const store::DbError& failure)
{
    // A file closed to this user or locked by another program is no damage; a missing one is made
    // anew at the start.
    using Cause = store::DbError::Cause;
    // Both conditions count: the cause must be one a copy helps against, and the path must still
    // be a regular file.
    return (failure.cause() == Cause::Damaged || failure.cause() == Cause::NotADatabase)
        && QFileInfo(dataPath).isFile();
}

RestoreOffer offerNewestSoundCopy(ui::Effects& effects, QWidget* parent, const DataFileSession& session,
                                  const QString& whatIsWrong, const QString& password)
{
    std::optional<DataFileSession::SoundCopy> sound = session.newestSoundCopy(password);
    // The default answer is NoSoundCopy, which lets callers tell this from a refusal.
    if (!sound)
        return {};
    QStringList books;
    for (const store::backups::BookCount& count : sound->counts)
        books << QStringLiteral("%1 %2 条").arg(count.table).arg(count.records);
    QString question = whatIsWrong
        + QStringLiteral("\n\n有 %1 的备份可以恢复（%2）。\n要用这份备份恢复数据文件吗？")
              .arg(sound->copy.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), books.join(QStringLiteral("，")));
    // An empty aside path means there is no file to keep, so the sentence is left out.
    if (!sound->asidePath.isEmpty())
        question +=
            QStringLiteral("损坏的文件会改名保留为“%1”，不会删除。").arg(QDir::toNativeSeparators(sound->asidePath));
    if (!effects.confirm(parent, question))
        return {RestoreOffer::Answer::Declined, std::nullopt};
    return {RestoreOffer::Answer::Accepted, std::move(sound)};
}

} // namespace jnh::app
