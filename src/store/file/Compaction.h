#pragma once

#include "store/engine/FileKey.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace jnh::store {

// The steps of a rewrite (compaction or a change of key), in order; a test may fail any of them
// through the checkpoint.
enum class CompactionStep { WriteCopy, CheckCopy, PutInPlace };

// Rewrites a closed data file compactly, with the same key and 4 KiB pages, so that it never stops
// being there, whole and encrypted: the copy is written under `copyPath` in the same folder (a copy
// left by an earlier run is removed first; it is never the only one), checked (it opens with the
// key, passes the integrity check, holds as many rows in every table as the data file, is not
// readable without the key), given the data file's permissions and flushed, and only then put in
// the data file's place by one atomic rename; the folder is flushed last. Any failure removes the
// copy, leaves the data file as it was and throws DbError saying what went wrong.
// `checkpoint` runs before each step.
void compactDataFile(const QString& dataPath, const QString& copyPath, const FileKey& key,
                     const std::function<void(CompactionStep)>& checkpoint = {});

// The same rewrite, the copy encrypted under `newKey` (with a new salt) and checked with it: once
// renamed into place, the data file opens with the new key alone.
void rekeyDataFile(const QString& dataPath, const QString& copyPath, const FileKey& key, const FileKey& newKey,
                   const std::function<void(CompactionStep)>& checkpoint = {});

} // namespace jnh::store
