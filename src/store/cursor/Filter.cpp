/*
 * Builds structured filters for a table's records and renders them as text. Searches for contained
 * text choose between the plain and the spelled operation through one helper, so the
 * single-column, group and many-term forms agree on it. CompiledFilter tests rows by the clauses
 * themselves and uses text() in its error message.
 */
#include "store/cursor/Filter.h"

#include "store/engine/Schema.h"

namespace jnh::store {

Filter Filter::group(int groupKey)
{
    return Filter({{kGroupColumn, Op::Equals, QString::number(groupKey)}}, Join::And);
}

namespace {

Filter::Op containsOp(bool spelled)
{
    return spelled ? Filter::Op::ContainsOrSpelled : Filter::Op::Contains;
}

} // namespace

Filter Filter::columnInGroup(int groupKey, const QString& column, const QString& text, bool spelled)
{
    return Filter({{kGroupColumn, Op::Equals, QString::number(groupKey)}, {column, containsOp(spelled), text}},
                  Join::And);
}

Filter Filter::flagSet()
{
    return Filter({{kFilterFlagColumn, Op::IsTrue, {}}}, Join::And);
}

Filter Filter::column(const QString& column, const QString& text, bool spelled)
{
    return Filter({{column, containsOp(spelled), text}}, Join::And);
}

// With no terms the filter has no clauses, and CompiledFilter lets every row through such a
// filter.
Filter Filter::anyTerm(const QList<Term>& terms, const QString& text)
{
    QList<Clause> clauses;
    // Equals takes precedence: a term marked both equals and spelled is matched as equals.
    for (const Term& term : terms)
        clauses.push_back({term.column, term.equals ? Op::Equals : containsOp(term.spelled), text});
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
        if (!result.isEmpty())
            result += join_ == Join::And ? QStringLiteral(" and ") : QStringLiteral(" or ");
        switch (clause.op) {
        case Op::Equals:
            result += clause.column + QStringLiteral("='") + clause.value + QLatin1Char('\'');
            break;
        case Op::NotEquals:
            result += clause.column + QStringLiteral("<>'") + clause.value + QLatin1Char('\'');
            break;
        // Both operations are written alike, so a plain and a spelled search for ab in F both read
        // F like %ab% although the filters compare as different.
        case Op::Contains:
        case Op::ContainsOrSpelled:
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
