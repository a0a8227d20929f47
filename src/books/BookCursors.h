#pragma once

#include "books/BookSpec.h"
#include "store/cursor/TableCursor.h"

namespace jnh::books {

// The three cursors of one book: its records, the list of its group combo, and the list of the
// record's group combo (every group but "全部").
struct BookCursors {
    explicit BookCursors(const BookSpec& spec);

    const BookSpec& spec;
    store::TableCursor records;
    store::TableCursor groups;
    store::TableCursor recordGroups;
};

} // namespace jnh::books
