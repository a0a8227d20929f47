#pragma once

#include "store/engine/FileKey.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace jnh::store::backups {

// One copy of the data file in its backups folder.
struct Copy {
    QString path;
    QDateTime taken; // local time, from the copy's name
    qint64 bytes = 0;
};

// How many records one book of a file holds.
struct BookCount {
    QString table;
    qint64 records = 0;
};

// "<data file>.backups", beside the data file.
QString folderOf(const QString& dataPath);

// The copies in the backups folder, newest first. Only files named as makeCopy names them count.
QList<Copy> copiesOf(const QString& dataPath);

// Whether the data file was written after the newest copy was made (or there is no copy yet).
// A look at two files' times: nothing is read.
bool savedSinceNewestCopy(const QString& dataPath);

// After the data file was rewritten without a change of content (compacted), the newest copy counts as
// made after it again, when it did before, so that the next closing makes no copy for nothing.
void keepNewestCopyCurrent(const QString& dataPath);

// Writes a copy of the data file into its backups folder (made owner-only when missing), named by
// `now`: its bytes as they stand under the engine's read lock, under a temporary name, checked (encrypted, opens with
// the key, passes the integrity check), made owner-only, flushed and renamed. The records of each book, when given, are
// noted beside it ("<copy>.counts") so that listing copies needs no reading of them. Older copies are
// then thinned out by copiesToKeep. Any failure leaves no partial copy behind and throws DbError.
Copy makeCopy(const QString& dataPath, const FileKey& key, const QDateTime& now, const QList<BookCount>& counts = {});

// Which copies (given newest first) to keep on `today`: the newest 10, and the newest copy of each of
// the last 12 months (this month and the 11 before it).
std::vector<bool> copiesToKeep(const std::vector<QDateTime>& newestFirst, const QDate& today);

// What is wrong with a file as a data file: empty when it opens with the key, has the program's
// tables and passes the quick check; otherwise a short text of the trouble.
QString problemOf(const QString& path, const FileKey& key);

// Records in each of the four books of a data file or copy, counted in it. Throws DbError.
QList<BookCount> recordCounts(const QString& path, const FileKey& key);

// The records of a copy: as noted beside it when made, else counted. Throws DbError.
QList<BookCount> countsOf(const Copy& copy, const FileKey& key);

// Puts a copy in the data file's place in one atomic rename: the copy is duplicated beside the data
// file, checked, flushed and renamed over it, so the data file is never missing or half written.
// When `asidePath` is given, the file that is replaced stays there under that name (never deleted).
// `beforeReplacing` runs once the copy is ready beside the data file (it may, say, back the data
// file up, which may thin out the copy itself). Throws DbError; on failure the data file is as it was.
void putInPlace(const QString& copyPath, const QString& dataPath, const FileKey& key, const QString& asidePath = {},
                const std::function<void()>& beforeReplacing = {});

// Where a damaged data file is kept when a copy replaces it: "<data file>.damaged-<date and time>".
QString asidePathFor(const QString& dataPath, const QDateTime& now);

} // namespace jnh::store::backups
