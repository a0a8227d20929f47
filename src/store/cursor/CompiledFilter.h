#pragma once

#include "store/cursor/Filter.h"
#include "store/cursor/Matching.h"
#include "store/cursor/RowStore.h"
#include "store/engine/Schema.h"

#include <optional>
#include <vector>

namespace jnh::store {

// A filter checked against a table's columns and made ready to test that table's rows in memory.
class CompiledFilter {
public:
    CompiledFilter() = default; // lets every row through
    // Throws DbError naming a column the table does not have.
    CompiledFilter(const Filter& filter, const TableDef& table);

    bool passes(const RowStore& rows, int row) const;

private:
    struct Clause {
        int column;
        ColumnType type;
        Filter::Op op;
        QString value;
        QByteArray letters; // of a spelled search, when the value can spell Chinese
        matching::ContainsWay way;
        // For "equals" or "not equals" on an integer column: the value as a number when it is written as one, so
        // that a record whose number is plain compares numbers, not texts.
        std::optional<qint64> number;
    };

    // Whether the record's number equals the clause's; nothing when either is not a plain number.
    static std::optional<bool> numbersEqual(const RowStore& rows, int row, const Clause& clause);

    std::vector<Clause> clauses_;
    Filter::Join join_ = Filter::Join::And;
    // When every "contains" clause on a text column looks for the same text, a record whose
    // values hold that text nowhere cannot pass through any of them: one look at the record's
    // whole text spares the look at each column.
    bool screenByRecord_ = false;
    QString screenText_;
    matching::ContainsWay screenWay_ = matching::ContainsWay::Exact;
};

} // namespace jnh::store
