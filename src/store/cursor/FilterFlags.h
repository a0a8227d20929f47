#pragma once

#include "store/cursor/Filter.h"

#include <functional>

namespace jnh::store {

class TableCursor;

// Recomputes a book's filter flags: afterwards exactly the records of the group whose columns match
// the text by the given terms ("contains", "equals", or "contains" or spelled in pinyin) carry the
// flag. The cursor takes the new flags at once, filters anew and makes its first record current; a
// pending edit is ended first, so what was typed is kept. Only flags that change are written to the
// file, in one transaction, behind the caller (see Database::writeBehind): a failure changes no flag
// in the file and is handed to `writeFailed` on the writing thread. A file that can only be read
// keeps the flags in memory alone.
void recomputeFilterFlags(TableCursor& records, int groupKey, const QList<Filter::Term>& terms, const QString& text,
                          std::function<void(const QString& why)> writeFailed = {});

// The flags as the file holds them, taken by the cursor as recomputeFilterFlags does: after a write
// of them failed, memory follows the file again.
void showFlagsOfFile(TableCursor& records);

} // namespace jnh::store
