/*
 * Cuts a window of record keys out of a cursor's view around its current row, and tests whether
 * such a window is consistent enough to keep or show.
 */
#include "session/FirstPage.h"

#include "books/BookSpec.h"
#include "store/cursor/TableCursor.h"

#include <algorithm>

namespace jnh::app {

bool FirstPage::isWellFormed() const
{
    return book >= 0 && book < books::kBookCount && pointer >= 0 && !keys.empty()
        && keys.size() <= std::size_t(2 * kReach + 1) && current >= 0 && current < int(keys.size());
}

FirstPage firstPageAround(const store::TableCursor& records, int book, const QString& storedSort)
{
    FirstPage page;
    page.book = book;
    page.pointer = records.recNo() - 1;
    page.storedSort = storedSort;
    page.filterText = records.filterText();
    if (page.pointer < 0)
        return page; // no record: no page
    const std::vector<qint64> view = records.viewKeys();
    const int from = std::max(0, page.pointer - FirstPage::kReach);
    const int to = std::min(int(view.size()), page.pointer + FirstPage::kReach + 1);
    page.keys.assign(view.begin() + from, view.begin() + to);
    // With the pointer at row 500 of 1000, rows 380 to 620 are taken and current is 120; at row 3
    // the window starts at 0 and current is 3.
    page.current = page.pointer - from;
    return page;
}

} // namespace jnh::app
