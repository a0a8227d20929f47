/*
 * Turns a filter into clauses that hold column indexes and prepared search values, so that testing
 * a row needs no lookup by name. The constructor does this work once per filter; passes() then
 * runs the clauses in order and stops at the first one that decides. Two shortcuts avoid reading
 * column texts: integers are compared as numbers where both sides are plain, and a text sought in
 * several columns is first sought in the whole record.
 */
#include "store/cursor/CompiledFilter.h"

#include "store/engine/ColumnValues.h"
#include "store/engine/DbError.h"
#include "store/cursor/Matching.h"
#include "store/cursor/Spelling.h"

namespace jnh::store {

namespace {

bool isText(ColumnType type)
{
    return type == ColumnType::Text || type == ColumnType::LongText;
}

bool isEquality(Filter::Op op)
{
    return op == Filter::Op::Equals || op == Filter::Op::NotEquals;
}

} // namespace

std::optional<bool> CompiledFilter::numbersEqual(const RowStore& rows, int row, const Clause& clause)
{
    // Two plain numbers are equal exactly when their texts are: the number kept beside the text
    // spares a look at the text, which lies far from the last record's.
    if (!clause.number)
        return std::nullopt;
    const std::optional<qint64> number = rows.plainInteger(row, clause.column);
    if (!number)
        return std::nullopt;
    return *number == *clause.number;
}

CompiledFilter::CompiledFilter(const Filter& filter, const TableDef& table) : join_(filter.join())
{
    bool sameText = true;
    int screened = 0;
    for (const Filter::Clause& clause : filter.clauses()) {
        const int column = table.columnIndex(clause.column);
        if (column < 0)
            throw DbError(
                QStringLiteral("筛选“%1”无法使用：表“%2”中没有列“%3”。").arg(filter.text(), table.name, clause.column));
        const ColumnType type = table.columns[std::size_t(column)].type;
        // The text searched for is the one the file's statements are given.
        const QString value = values::wellFormed(clause.value);
        const bool spelled = clause.op == Filter::Op::ContainsOrSpelled && isText(type);
        // The number is filled in only for equality tests on integer columns; without it
        // numbersEqual() gives no answer and the texts are compared.
        clauses_.push_back(
            {column, type, clause.op, value, spelled ? spelling::lettersOf(value) : QByteArray(),
             matching::containsWayFor(value),
             isEquality(clause.op) && type == ColumnType::Integer ? values::plainNumber(value) : std::nullopt});
        // A clause that may also be spelled is left out, because it can match a record that does
        // not hold the text itself.
        if (clause.op == Filter::Op::Contains && isText(type)) {
            if (screened++ == 0)
                screenText_ = clauses_.back().value;
            else
                sameText = sameText && clauses_.back().value == screenText_;
        }
    }
    // Screening needs Or: a clause skipped in passes() counts as not met there, while under And
    // skipping it would let the record through.
    screenByRecord_ = screened > 1 && sameText && join_ == Filter::Join::Or;
    screenWay_ = matching::containsWayFor(screenText_);
}

bool CompiledFilter::passes(const RowStore& rows, int row) const
{
    // Needed for Or, where running out of clauses means failure.
    if (clauses_.empty())
        return true;
    // The result that settles the matter: true under Or, false under And. Under Or, the results
    // false, true return true at the second clause; under And, true, true reach the end and return
    // !any, which is true.
    const bool any = join_ == Filter::Join::Or;
    // Only a miss is final. After a hit the clauses are still tested, as the hit does not tell
    // which column holds the text.
    const bool textSomewhere = !screenByRecord_ || matching::contains(rows.recordText(row), screenText_, screenWay_);
    for (const Clause& clause : clauses_) {
        if (!textSomewhere && clause.op == Filter::Op::Contains && isText(clause.type))
            continue;
        if (clause.op == Filter::Op::IsTrue) {
            if (rows.isTrue(row, clause.column) == any)
                return any;
            continue;
        }
        if (const std::optional<bool> equal = numbersEqual(rows, row, clause)) {
            // For "not equals" the comparison is turned round: 5 against 5 gives false, which
            // under And rejects the record at once.
            if ((*equal == (clause.op == Filter::Op::Equals)) == any)
                return any;
            continue;
        }
        // Values are matched as shown; only a boolean is shown otherwise than it is kept.
        const bool shownAsStored = clause.type != ColumnType::Boolean;
        // Held in a variable of its own because the view below does not own its characters.
        const QString converted = shownAsStored ? QString()
                                                : values::shownText(rows.value(row, clause.column), clause.type);
        const QStringView text = shownAsStored ? rows.storedText(row, clause.column) : QStringView(converted);
        bool result = false;
        switch (clause.op) {
        case Filter::Op::Equals:
            result = matching::equals(text, clause.value);
            break;
        case Filter::Op::NotEquals:
            result = !matching::equals(text, clause.value);
            break;
        case Filter::Op::Contains:
            result = matching::contains(text, clause.value, clause.way);
            break;
        case Filter::Op::ContainsOrSpelled:
            result = matching::contains(text, clause.value, clause.way) || spelling::spells(text, clause.letters);
            break;
        // Already decided above, before any text is fetched.
        case Filter::Op::IsTrue:
            break;
        }
        if (result == any)
            return any;
    }
    return !any;
}

} // namespace jnh::store
