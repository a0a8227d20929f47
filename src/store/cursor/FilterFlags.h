#pragma once

#include "store/cursor/Filter.h"

namespace jnh::store {

class TableCursor;

// Recomputes a book's filter flags: afterwards exactly the records of the group whose columns match
// the text by the given terms ("contains", "equals", or "contains" or spelled in pinyin) carry the
// flag. Only flags that change are written, in one transaction, so a failure changes no flag. The
// cursor then takes the flags the file holds, filters anew and makes its first record current; a
// pending edit is ended first, so what was typed is kept.
void recomputeFilterFlags(TableCursor& records, int groupKey, const QList<Filter::Term>& terms, const QString& text);

} // namespace jnh::store
