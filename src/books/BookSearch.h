#pragma once

#include "books/BookSpec.h"
#include "store/cursor/Filter.h"

namespace jnh::books {

// The search field as used: one of the book's columns, or "综合" for anything else.
QString searchField(const BookSpec& book, const QString& field);

// Whether a search on the column may also spell its Chinese in pinyin: the book's name or title column.
bool isSpelled(const BookSpec& book, const QString& column);

// The filter a search with a non-empty text sets: one column or all, in one group or the whole book.
store::Filter searchFilter(const BookSpec& book, bool wholeBook, int groupKey, const QString& field,
                           const QString& text);

// A grid title for a sort text: the column, or the column marked " ▲" or " ▼" when the sort is
// exactly that column ascending or descending.
QString titleFor(const QString& column, const QString& sortText);

// The sort a title click sets: descending after exactly ascending on that column, else ascending.
QString sortAfterTitleClick(const QString& column, const QString& sortText);

// The stored sort and the sort text differ in their separators; a stored name may be bracketed.
QString sortFromStored(QString stored);
QString sortToStored(QString sortText);

} // namespace jnh::books
