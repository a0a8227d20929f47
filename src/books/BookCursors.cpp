/*
 * Ties a book's three cursors to their tables and gives them object names and a starting sort; the
 * spec stays a reference, so it must outlive them.
 */
#include "books/BookCursors.h"

#include "store/cursor/Filter.h"
#include "store/engine/Schema.h"

namespace jnh::books {

BookCursors::BookCursors(const BookSpec& bookSpec)
    : spec(bookSpec), records(bookSpec.recordTable), groups(bookSpec.groupTable), recordGroups(bookSpec.groupTable)
{
    records.setObjectName(QStringLiteral("ADOTable_") + spec.stem);
    groups.setObjectName(QStringLiteral("ADOTable_") + spec.stem + QStringLiteral("fz"));
    // Same table as groups, but its own cursor, so the filter below leaves that list whole.
    recordGroups.setObjectName(QStringLiteral("ADOTable_") + spec.stem + QStringLiteral("zhdfz"));
    records.setSortText(spec.initialSort);
    recordGroups.setFilter(store::Filter::notEqual(store::kGroupColumn, store::kAllGroups));
}

} // namespace jnh::books
