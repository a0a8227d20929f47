#pragma once

#include <QString>

#include <vector>

namespace jnh::exchange {

// Where one property of an item went in the record read from it: the value (or part of the value) of
// a column, or, with a fragment, one "名称：值" line added to a column's text. A property that feeds
// nothing (a photo, the card's bookkeeping, a task's alarm) has no feed.
struct LineFeed {
    int line = 0; // the property's first line in the text, from 1
    QString column;
    QString fragment; // empty: the property is the column's value
};
using LineFeeds = std::vector<LineFeed>;

} // namespace jnh::exchange
