#pragma once

#include "store/engine/Schema.h"

#include <QString>

#include <vector>

namespace jnh::store {

// A sort text such as "日期 DESC" or "姓名, 手机 DESC", read against one table.
struct SortKey {
    int column;
    bool descending;
    bool operator==(const SortKey&) const = default;
};

// Throws DbError when the text names a column the table does not have or an unknown direction.
// The empty text (or blanks) is no sort.
std::vector<SortKey> parseSortText(const QString& text, const TableDef& table);

} // namespace jnh::store
