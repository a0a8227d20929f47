#pragma once

#include "store/Filter.h"

namespace jnh::store {

class TableCursor;

// Recomputes a book's filter flags: every flag is cleared, then set on the records of the group
// whose columns match the text by the given terms ("contains" or "equals"). Both writes are one
// transaction, so a failure changes no flag. The cursor then re-reads the flags, filters anew and
// makes its first record current; a pending edit is ended first, so what was typed is kept.
void recomputeFilterFlags(TableCursor& records, int groupKey, const QList<Filter::Term>& terms, const QString& text);

} // namespace jnh::store
