/*
 * Builds the filters a table's records are searched with and writes them out as text. The static
 * functions turn their arguments into clauses of column, operation and value, joined by And,
 * except that a search over several terms is joined by Or. text() then walks the clauses in order
 * and puts the joining word between them.
 */
#include "store/Filter.h"

#include "store/Schema.h"

namespace jnh::store {

Filter Filter::group(int groupKey)
{
    return Filter({{kGroupColumn, Op::Equals, QString::number(groupKey)}}, Join::And);
}

Filter Filter::columnInGroup(int groupKey, const QString& column, const QString& text)
{
    return Filter({{kGroupColumn, Op::Equals, QString::number(groupKey)}, {column, Op::Contains, text}}, Join::And);
}

Filter Filter::flagSet()
{
    return Filter({{kFilterFlagColumn, Op::IsTrue, {}}}, Join::And);
}

Filter Filter::column(const QString& column, const QString& text)
{
    return Filter({{column, Op::Contains, text}}, Join::And);
}

Filter Filter::anyTerm(const QList<Term>& terms, const QString& text)
{
    // Every term searches for the same text: terms A (equals) and B (contains) with the text x
    // read A='x' or B like %x%.
    QList<Clause> clauses;
    for (const Term& term : terms)
        clauses.push_back({term.column, term.equals ? Op::Equals : Op::Contains, text});
    return Filter(std::move(clauses), Join::Or);
}

Filter Filter::notEqual(const QString& column, const QString& value)
{
    return Filter({{column, Op::NotEquals, value}}, Join::And);
}

QString Filter::text() const
{
    QString result;
    for (const Clause& clause : clauses_) {
        // Each clause writes at least its operator, so an empty result means this is the first
        // clause and takes no joining word.
        if (!result.isEmpty())
            result += join_ == Join::And ? QStringLiteral(" and ") : QStringLiteral(" or ");
        switch (clause.op) {
        case Op::Equals:
            result += clause.column + QStringLiteral("='") + clause.value + QLatin1Char('\'');
            break;
        case Op::NotEquals:
            result += clause.column + QStringLiteral("<>'") + clause.value + QLatin1Char('\'');
            break;
        case Op::Contains:
            result += clause.column + QStringLiteral(" like %") + clause.value + QLatin1Char('%');
            break;
        case Op::IsTrue:
            result += clause.column + QStringLiteral("=true");
            break;
        }
    }
    return result;
}

} // namespace jnh::store
