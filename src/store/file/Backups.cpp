/*
 * Keeps dated copies of the data file in a folder beside it, thins them out, and puts one back in
 * place of the data file. A copy is known by its file name alone, which holds the time it was
 * taken; there is no other list. Both making and restoring work on a file under a temporary name,
 * which is checked and flushed before a rename gives it its final name, so an interrupted run
 * leaves no half-written file under that name. Record counts are noted beside each copy where
 * possible, to spare opening it later.
 */
#include "store/file/Backups.h"

#include "store/engine/Background.h"

#include "store/file/CopyChecks.h"
#include "store/file/DataFile.h"
#include "store/engine/Database.h"
#include "store/engine/DbError.h"
#include "store/file/FileSync.h"
#include "store/engine/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace jnh::store::backups {

namespace {

// Written by freshCopyPath and read back by copiesOf, whose regular expression spells out the same
// shape. The two must change together, or existing copies are no longer recognised.
const QString kNameFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
const QString kSuffix = QStringLiteral(".dat");
// The two limits work together in copiesToKeep: a copy stays if either one keeps it.
constexpr int kNewestKept = 10;
constexpr int kMonthsKept = 12;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Only a folder made here gets owner-only permissions; one that already exists is left as it is.
void ensureFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return;
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw DbError(QStringLiteral("无法建立备份文件夹“%1”。").arg(shown(folder)));
}

// An empty file readable by its owner only, to be filled.
void createEmpty(const QString& path)
{
    // NewOnly makes an existing file an error. The permissions are narrowed while the file is
    // still empty, and opening it later with Truncate keeps them.
    QFile empty(path);
    if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !empty.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        throw DbError(QStringLiteral("无法建立文件“%1”：%2").arg(shown(path), empty.errorString()));
}

// The system's rename replaces an existing target in one step, where QFile::rename would refuse
// it. Both names must be on the same file system.
void renameOver(const QString& from, const QString& to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw DbError(QStringLiteral("无法把“%1”改名为“%2”：%3").arg(shown(from), shown(to), systemErrorText(errno)));
}

// A name not yet taken in the folder for a copy made at `now`.
QString freshCopyPath(const QString& folder, const QDateTime& now)
{
    const QString stem = folder + QLatin1Char('/') + now.toString(kNameFormat);
    QString path = stem + kSuffix;
    // Copies made in one second become 2024-05-01_09-30-00.dat, then 2024-05-01_09-30-00-2.dat,
    // and so on.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1").arg(n) + kSuffix;
    return path;
}

// The file's bytes as they stand while a read transaction holds the engine's shared lock: no write
// can be committed meanwhile, so the bytes are one consistent state of the file, encrypted as it is
// (same key, salt and pages). Much faster than re-encrypting every page through the engine.
void copyUnderReadLock(const QString& dataPath, const FileKey& key, const QString& copyPath)
{
    Database source(dataPath, key);
    source.exec(QStringLiteral("BEGIN"));
    try {
        // The first read takes the lock (and rolls back what a crashed writer left).
        source.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        QFile from(dataPath);
        QFile to(copyPath);
        QByteArray chunk;
        if (!from.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("无法读取数据文件：%1").arg(from.errorString()));
        if (!to.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw DbError(QStringLiteral("无法写入“%1”：%2").arg(shown(copyPath), to.errorString()));
        // In the kernel where it can, without passing the bytes through this process; by reading and
        // writing where the file systems cannot.
        bool inKernel = true;
        for (;;) {
            // At most 64 MiB a call in the kernel, which moves both descriptors' offsets forward
            // by what it copied; hence the loop until a call returns 0.
            const ssize_t copied = inKernel
                ? ::copy_file_range(from.handle(), nullptr, to.handle(), nullptr, std::size_t(64) << 20, 0)
                : from.read(chunk.data(), chunk.size());
            // Falling back is allowed only while nothing has been copied. Qt's position does not
            // follow what the kernel writes, so the descriptor's own offset is asked too; at 0,
            // reading and writing can start from the beginning. A failure further in is thrown.
            if (copied < 0 && inKernel && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
                && to.pos() == 0 && ::lseek(to.handle(), 0, SEEK_CUR) == 0) {
                inKernel = false;
                chunk.resize(4 << 20);
                continue;
            }
            if (copied < 0)
                throw DbError(
                    QStringLiteral("无法复制数据文件：%1").arg(inKernel ? systemErrorText(errno) : from.errorString()));
            if (copied == 0)
                break;
            if (!inKernel && to.write(chunk.constData(), copied) != copied)
                throw DbError(QStringLiteral("无法写入“%1”：%2").arg(shown(copyPath), to.errorString()));
        }
        // Closing writes out what QFile still buffers, so a full disk may show only now.
        to.close();
        if (to.error() != QFileDevice::NoError)
            throw DbError(QStringLiteral("无法写入“%1”：%2").arg(shown(copyPath), to.errorString()));
    } catch (...) {
        source.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    source.exec(QStringLiteral("COMMIT"));
}

// The name ends in .dat.counts, so the *.dat filter in copiesOf passes over it.
QString countsPathOf(const QString& copyPath)
{
    return copyPath + QStringLiteral(".counts");
}

// "备忘录<TAB>12" a line; a note that cannot be written only means counting later.
void noteCounts(const QString& copyPath, const QList<BookCount>& counts)
{
    QByteArray text;
    for (const BookCount& count : counts)
        text += count.table.toUtf8() + '\t' + QByteArray::number(count.records) + '\n';
    // QSaveFile puts the note in place only on commit, so a note cut short is not left behind to
    // be read.
    QSaveFile note(countsPathOf(copyPath));
    if (note.open(QIODevice::WriteOnly) && note.write(text) == text.size() && note.commit())
        QFile::setPermissions(countsPathOf(copyPath), QFile::ReadOwner | QFile::WriteOwner);
}

QList<BookCount> notedCounts(const QString& copyPath)
{
    QFile note(countsPathOf(copyPath));
    if (!note.open(QIODevice::ReadOnly))
        return {};
    QList<BookCount> counts;
    // A line counts only with exactly two fields and a valid number; the empty piece after the
    // last line break is skipped that way.
    for (const QByteArray& line : note.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        bool ok = false;
        const qint64 records = fields.size() == 2 ? fields[1].toLongLong(&ok) : 0;
        if (ok)
            counts.push_back({QString::fromUtf8(fields[0]), records});
    }
    // One count for each of the four books recordCounts goes through; with fewer or more, the note
    // is dropped and the caller counts afresh.
    return counts.size() == 4 ? counts : QList<BookCount>();
}

void removeCopy(const QString& copyPath)
{
    QFile::remove(copyPath);
    QFile::remove(countsPathOf(copyPath));
}

} // namespace

// /data/my.dat has its copies in /data/my.dat.backups.
QString folderOf(const QString& dataPath)
{
    return QFileInfo(dataPath).absoluteFilePath() + QStringLiteral(".backups");
}

QList<Copy> copiesOf(const QString& dataPath)
{
    static const QRegularExpression name(
        QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)(?:-(\\d+))?\\.dat$"));
    // Copies made within one second are numbered from 2 on.
    std::vector<std::pair<Copy, int>> found;
    const QDir folder(folderOf(dataPath));
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files)) {
        const QRegularExpressionMatch match = name.match(file.fileName());
        // The pattern checks only the digits; the conversion then rejects impossible times such as
        // month 13. Files that fail either test are not listed, and so never thinned out.
        const QDateTime taken = match.hasMatch() ? QDateTime::fromString(match.captured(1), kNameFormat) : QDateTime();
        if (taken.isValid())
            found.push_back({{file.absoluteFilePath(), taken, file.size()},
                             match.captured(2).isEmpty() ? 1 : match.captured(2).toInt()});
    }
    // Newest first, which savedSinceNewestCopy, keepNewestCopyCurrent and copiesToKeep rely on.
    // The suffix is compared as a number, so within one second -10 comes before -2, and the copy
    // without a suffix, counted as 1, comes last.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.taken != b.first.taken ? a.first.taken > b.first.taken : a.second > b.second;
    });
    QList<Copy> copies;
    for (auto& [copy, sequence] : found)
        copies.push_back(std::move(copy));
    return copies;
}

// Compares the modification times of the two files, not the time in the copy's name, because
// keepNewestCopyCurrent moves the former. Without a copy the answer is yes.
bool savedSinceNewestCopy(const QString& dataPath)
{
    const QList<Copy> copies = copiesOf(dataPath);
    if (copies.isEmpty())
        return true;
    return QFileInfo(dataPath).lastModified() > QFileInfo(copies.front().path).lastModified();
}

// Gives the newest copy the data file's modification time, after which savedSinceNewestCopy says
// no until the next save. The name, and with it the copy's place in the order, is unchanged. If
// the copy cannot be opened, nothing happens.
void keepNewestCopyCurrent(const QString& dataPath)
{
    const QList<Copy> copies = copiesOf(dataPath);
    if (copies.isEmpty())
        return;
    QFile newest(copies.front().path);
    if (newest.open(QIODevice::ReadWrite))
        newest.setFileTime(QFileInfo(dataPath).lastModified(), QFileDevice::FileModificationTime);
}

// Expects the times newest first: the first copy met in a month is then that month's newest. With
// ten copies from May, an eleventh from May goes, while one from April stays as the newest of its
// month.
std::vector<bool> copiesToKeep(const std::vector<QDateTime>& newestFirst, const QDate& today)
{
    std::vector<bool> keep(newestFirst.size(), false);
    // The current month counts as one of the twelve: on 2024-05-20 the first month is June 2023.
    const QDate firstMonth = QDate(today.year(), today.month(), 1).addMonths(-(kMonthsKept - 1));
    QSet<int> monthsSeen;
    for (std::size_t i = 0; i < newestFirst.size(); ++i) {
        const QDate day = newestFirst[i].date();
        if (i < std::size_t(kNewestKept))
            keep[i] = true;
        // One number per month across years: December 2023 gives 24288 and January 2024 gives
        // 24289.
        const int month = day.year() * 12 + day.month();
        if (day >= firstMonth && !monthsSeen.contains(month)) {
            monthsSeen.insert(month);
            keep[i] = true;
        }
    }
    return keep;
}

// The new copy is complete and in place before an old one is removed, so a failure on the way
// costs none of the existing copies.
Copy makeCopy(const QString& dataPath, const FileKey& key, const QDateTime& now, const QList<BookCount>& counts)
{
    const QString folder = folderOf(dataPath);
    ensureFolder(folder);
    // A copy cut short (the program killed while writing it) is never a copy: what is left of it goes.
    for (const QString& left : QDir(folder).entryList({QStringLiteral("*.partial")}, QDir::Files | QDir::Hidden))
        QFile::remove(folder + QLatin1Char('/') + left);
    const QString target = freshCopyPath(folder, now);
    const QString partial = target + QStringLiteral(".partial");
    try {
        createEmpty(partial);
        copyUnderReadLock(dataPath, key, partial);
        // The disk takes the copy while the engine checks it.
        WorkBeside flushed([&] { flushOrThrow(partial, false); });
        checkCopyIsSound(partial, key, QStringLiteral("备份")); // a failure waits for the flush on the way out
        // Rethrows a failed flush. It has to come before the rename, so that the final name only
        // goes to a copy whose bytes were flushed.
        flushed.wait();
        renameOver(partial, target);
    } catch (const std::exception& error) {
        QFile::remove(partial);
        // The engine opened the partial file for the check and may have left a journal beside it.
        QFile::remove(partial + QStringLiteral("-journal"));
        const auto* dbError = dynamic_cast<const DbError*>(&error);
        throw DbError(QStringLiteral("无法在“%1”中备份数据文件。\n").arg(shown(folder))
                      + (dbError ? dbError->message() : QString::fromUtf8(error.what())));
    }
    // The rename is a change to the folder, so the folder is flushed as well as the file.
    flushToDisk(folder, true);
    if (!counts.isEmpty())
        noteCounts(target, counts);

    const QList<Copy> copies = copiesOf(dataPath);
    std::vector<QDateTime> times;
    for (const Copy& c : copies)
        times.push_back(c.taken);
    const std::vector<bool> keep = copiesToKeep(times, now.date());
    for (qsizetype i = 0; i < copies.size(); ++i) {
        // The new copy is spared whatever the rules say: if the clock was set back, it sorts
        // behind older copies with later dates and could fall outside both limits.
        if (!keep[std::size_t(i)] && copies[i].path != target)
            removeCopy(copies[i].path);
    }
    return {target, QFileInfo(target).lastModified(), QFileInfo(target).size()};
}

// Empty text means no problem was found. The file is opened first, so damageIn is asked only about
// one that opens, and a DbError from either becomes the answer instead of reaching the caller.
QString problemOf(const QString& path, const FileKey& key)
{
    try {
        openDataFile(path, key);
        const QString damage = damageIn(path, key);
        return damage.isEmpty() ? QString() : QStringLiteral("数据文件“%1”已损坏：%2").arg(shown(path), damage);
    } catch (const DbError& error) {
        return error.message();
    }
}

QList<BookCount> recordCounts(const QString& path, const FileKey& key)
{
    Database db(path, key);
    QList<BookCount> counts;
    // notedCounts expects as many lines as there are tables here; change its number when a book is
    // added.
    for (const QString& table : {tables::kMemo, tables::kContact, tables::kKnowledge, tables::kSite}) {
        Statement count = db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(quotedName(table)));
        // count(*) without grouping yields one row even for an empty table, so there is a value to
        // read.
        count.step();
        counts.push_back({table, count.integer(0)});
    }
    return counts;
}

// The key is needed only when there is no usable note. Counts taken that way are not noted, so
// such a copy is opened again each time.
QList<BookCount> countsOf(const Copy& copy, const FileKey& key)
{
    const QList<BookCount> noted = notedCounts(copy.path);
    return noted.isEmpty() ? recordCounts(copy.path, key) : noted;
}

// Only picks a free name; nothing is created. It must be free because the link made in putInPlace
// fails on an existing name.
QString asidePathFor(const QString& dataPath, const QDateTime& now)
{
    const QString stem = QFileInfo(dataPath).absoluteFilePath() + QStringLiteral(".damaged-")
        + now.toString(kNameFormat);
    QString path = stem;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1").arg(n);
    return path;
}

// The slow steps and those likeliest to fail come first and touch only the incoming file; the data
// file's name changes hands in the last rename. An empty asidePath means the replaced file is not
// kept.
void putInPlace(const QString& copyPath, const QString& dataPath, const FileKey& key, const QString& asidePath,
                const std::function<void()>& beforeReplacing)
{
    const QFileInfo data(dataPath);
    const QString incoming = data.absoluteFilePath() + QStringLiteral(".restoring");
    // QFile::copy does not overwrite, so a remnant of an earlier restore would make this one fail.
    QFile::remove(incoming);
    try {
        if (!QFile::copy(copyPath, incoming))
            throw DbError(QStringLiteral("无法复制备份“%1”。").arg(shown(copyPath)));
        // The restored file takes over the permissions of the one it replaces, or is readable and
        // writable by its owner only if there is none.
        const QFileDevice::Permissions permissions = data.exists()
            ? QFile::permissions(dataPath)
            : QFileDevice::Permissions(QFile::ReadOwner | QFile::WriteOwner);
        if (!QFile::setPermissions(incoming, permissions))
            throw DbError(QStringLiteral("无法设定“%1”的权限。").arg(shown(incoming)));
        // Checked with the caller's key, so a copy that cannot be read with it is refused while
        // the data file is still untouched.
        checkCopyIsSound(incoming, key, QStringLiteral("备份"));
        flushOrThrow(incoming, false);
        // Called once the incoming file is checked and flushed, just before the data file is
        // touched. If it throws, the data file stays as it was.
        if (beforeReplacing)
            beforeReplacing();
        // The file replaced stays under a second name: a hard link, so the data file's name never goes missing.
        if (!asidePath.isEmpty() && data.exists()
            && ::link(QFile::encodeName(dataPath).constData(), QFile::encodeName(asidePath).constData()) != 0)
            throw DbError(
                QStringLiteral("无法保留原来的数据文件“%1”：%2").arg(shown(asidePath), systemErrorText(errno)));
        // A journal left by the replaced file belongs to it, never to the copy.
        const QString journal = dataPath + QStringLiteral("-journal");
        // Left under the data file's name, the journal could be rolled back into the restored copy
        // at the next open, mixing in pages of the old file. Set aside under the matching name, it
        // stays with the file it can still repair.
        if (QFileInfo::exists(journal)) {
            if (!asidePath.isEmpty())
                renameOver(journal, asidePath + QStringLiteral("-journal"));
            else
                QFile::remove(journal);
        }
        renameOver(incoming, dataPath);
    } catch (...) {
        QFile::remove(incoming);
        throw;
    }
    flushToDisk(data.absolutePath(), true);
}

} // namespace jnh::store::backups
