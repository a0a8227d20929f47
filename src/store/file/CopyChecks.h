#pragma once

#include "store/engine/FileKey.h"

#include <QByteArray>
#include <QString>

namespace jnh::store {

// A whole-file copy of a data file (compacted or backed up) must be encrypted, open alone with the
// key and pass the integrity check; DbError says otherwise, naming the copy as `what`.
void checkCopyIsSound(const QString& copyPath, const FileKey& key, const QString& what);

// Flushes a file or a folder's entries to the disk; DbError when the system refuses.
void flushOrThrow(const QString& path, bool folder);

} // namespace jnh::store
