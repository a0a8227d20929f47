#pragma once

#include <QString>

#include <vector>

namespace jnh::store {
class TableCursor;
}

namespace jnh::app {

// The records around the pointer of the book on the active tab, as the view stood when the window
// last closed: on a large file the next start shows them while the whole book is read behind the
// window. Only keys are kept, never a value.
struct FirstPage {
    int book = 0;
    int pointer = 0;          // the stored pointer the page was taken at
    QString storedSort;       // and the stored sort
    QString filterText;       // the view's filter (a group's, or none): a start shows that one
    std::vector<qint64> keys; // in the view's order
    int current = 0;          // the pointer's record among them

    // Keys enough to fill the tallest grid above and below the pointer's record; the engine binds
    // at most 999 of them.
    static constexpr int kReach = 120;
    bool isWellFormed() const;
};

// The page of `records` around its current record.
FirstPage firstPageAround(const store::TableCursor& records, int book, const QString& storedSort);

} // namespace jnh::app
