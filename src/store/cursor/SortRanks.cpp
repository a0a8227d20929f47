/*
 * Gives each record a 64-bit rank per sorted column, so that two records can be ordered by
 * comparing integers instead of values. A column is ranked whole by build; after that, refresh
 * brings one changed or added record up to date in every column built so far. Numbers and dates
 * are their own rank, while text is ranked by its place in the collator's order, which is kept
 * beside the ranks. Equal texts share a rank and different ones are spaced apart, so that a new
 * text usually fits between its neighbours without touching other records.
 */
#include "store/cursor/SortRanks.h"

#include <QCollatorSortKey>
#include <QDate>

#include <algorithm>
#include <limits>
#include <numeric>

namespace jnh::store {

namespace {

bool isText(ColumnType type)
{
    return type == ColumnType::Text || type == ColumnType::LongText;
}

qint64 numericRank(const RowStore& rows, int record, int column, ColumnType type)
{
    // A missing value sorts before every value.
    const QVariant value = rows.value(record, column);
    if (value.isNull())
        return std::numeric_limits<qint64>::min();
    return type == ColumnType::Date ? value.toDate().toJulianDay() : value.toLongLong();
}

} // namespace

void SortRanks::build(int columnIndex, const RowStore& rows, ColumnType type, const QCollator& collator)
{
    if (has(columnIndex))
        return;
    Column column;
    column.text = isText(type);
    // Ranks are indexed by row, so deleted rows get one too.
    const std::size_t count = std::size_t(rows.size());
    column.rank.resize(count);
    if (!column.text) {
        for (std::size_t i = 0; i < count; ++i)
            column.rank[i] = numericRank(rows, int(i), columnIndex, type);
    } else {
        // Each text is turned into a collation key once, and the many comparisons of the sort then
        // work on the keys alone.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(count);
        for (int i = 0; i < int(count); ++i) {
            // The collator reads the text where it lies: a copy of every value cost a tenth of the key.
            const QStringView text = rows.storedText(i, columnIndex);
            keys.push_back(collator.sortKey(QString::fromRawData(text.constData(), text.size())));
        }
        column.order.resize(count);
        std::iota(column.order.begin(), column.order.end(), 0);
        std::stable_sort(column.order.begin(), column.order.end(),
                         [&keys](int a, int b) { return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0; });
        qint64 rank = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const int record = column.order[k];
            // Only a text that differs from the one before moves the rank on: a, a, b get kGap,
            // kGap and 2 * kGap.
            if (k == 0 || keys[std::size_t(column.order[k - 1])].compare(keys[std::size_t(record)]) != 0)
                rank += kGap;
            column.rank[std::size_t(record)] = rank;
        }
    }
    columns_.emplace(columnIndex, std::move(column));
}

// A record beyond the ranks is appended, which is right only when it is the very next row: added
// records must be refreshed one by one, in row order.
void SortRanks::place(Column& column, int record, qint64 rank)
{
    if (std::size_t(record) < column.rank.size())
        column.rank[std::size_t(record)] = rank;
    else
        column.rank.push_back(rank);
}

void SortRanks::renumber(Column& column)
{
    // The new ranks are built apart because the loop still compares the old ranks of neighbours;
    // overwriting them in place would split records of equal text.
    std::vector<qint64> fresh(column.rank.size());
    qint64 rank = 0;
    for (std::size_t k = 0; k < column.order.size(); ++k) {
        const std::size_t record = std::size_t(column.order[k]);
        if (k == 0 || column.rank[record] != column.rank[std::size_t(column.order[k - 1])])
            rank += kGap;
        fresh[record] = rank;
    }
    column.rank = std::move(fresh);
}

void SortRanks::refreshText(Column& column, int columnIndex, int record, const RowStore& rows,
                            const QCollator& collator)
{
    // The old place is searched by rank, not by text, since the row already holds its new text.
    const auto byRank = [&column](int row, qint64 rank) { return column.rank[std::size_t(row)] < rank; };
    if (std::size_t(record) < column.rank.size()) {
        // Take the record out of the order; it is among the records of its old rank.
        auto at = std::lower_bound(column.order.begin(), column.order.end(), column.rank[std::size_t(record)], byRank);
        while (at != column.order.end() && *at != record)
            ++at;
        if (at != column.order.end())
            column.order.erase(at);
    } else {
        // A placeholder that makes room for the new record; its real rank is set at the end.
        column.rank.push_back(0);
    }
    const QString value = rows.storedText(record, columnIndex).toString();
    const auto textOf = [&rows, columnIndex](int row) { return rows.storedText(row, columnIndex); };
    const auto position = std::upper_bound(
        column.order.begin(), column.order.end(), value,
        [&](const QString& text, int row) { return collator.compare(text, textOf(row)) < 0; });
    const std::size_t pos = std::size_t(position - column.order.begin());
    qint64 rank = 0;
    // The upper bound lies behind all equal texts, so only the record just before it can share the
    // rank.
    if (pos > 0 && collator.compare(value, textOf(column.order[pos - 1])) == 0) {
        rank = column.rank[std::size_t(column.order[pos - 1])];
    } else {
        // Ranks of text start above 0, so 0 serves as the lower limit at the front; at the end the
        // upper limit is chosen so that the middle falls kGap after the last rank.
        const auto between = [&] {
            const qint64 previous = pos > 0 ? column.rank[std::size_t(column.order[pos - 1])] : 0;
            const qint64 next = pos < column.order.size() ? column.rank[std::size_t(column.order[pos])]
                                                          : previous + 2 * kGap;
            return std::pair{previous, next};
        };
        auto [previous, next] = between();
        // Between 100 and 200 the new rank is 150, but between 8 and 9 no integer is left.
        // Renumbering spreads the ranks and leaves the order alone, so pos stays valid and only
        // the two limits are read again.
        if (next - previous < 2) {
            renumber(column);
            std::tie(previous, next) = between();
        }
        rank = previous + (next - previous) / 2;
    }
    column.rank[std::size_t(record)] = rank;
    column.order.insert(column.order.begin() + qsizetype(pos), record);
}

// The row store must already hold the record's new values, as they are read from there.
void SortRanks::refresh(int record, const RowStore& rows, const TableDef& table, const QCollator& collator)
{
    for (auto& [columnIndex, column] : columns_) {
        if (column.text)
            refreshText(column, columnIndex, record, rows, collator);
        else
            place(column, record, numericRank(rows, record, columnIndex, table.columns[std::size_t(columnIndex)].type));
    }
}

} // namespace jnh::store
