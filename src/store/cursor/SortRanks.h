#pragma once

#include "store/cursor/RowStore.h"

#include <QCollator>

#include <map>
#include <vector>

namespace jnh::store {

// For each column a cursor sorts on, a number per record that orders the records as the column's
// values do: equal values, equal numbers; text in the collator's order. Four or twelve bytes a
// record instead of a collation key, and a changed value finds its place without a new sort.
class SortRanks {
public:
    bool has(int column) const { return columns_.contains(column); }
    void build(int column, const RowStore& rows, ColumnType type, const QCollator& collator);
    void clear() { columns_.clear(); }
    void drop(int column) { columns_.erase(column); }

    const std::vector<qint64>& ranks(int column) const { return columns_.at(column).rank; }

    // The record's values changed, or it is new (then it is the last record of the rows).
    void refresh(int record, const RowStore& rows, const TableDef& table, const QCollator& collator);

private:
    struct Column {
        bool text = false;
        std::vector<qint64> rank;
        std::vector<int> order; // text columns: the records by rank
    };
    static constexpr qint64 kGap = 1 << 20;

    static void place(Column& column, int record, qint64 rank);
    static void renumber(Column& column);
    void refreshText(Column& column, int columnIndex, int record, const RowStore& rows, const QCollator& collator);

    std::map<int, Column> columns_;
};

} // namespace jnh::store
