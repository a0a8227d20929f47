/*
 * Turns search settings and title clicks into filters and sort texts. The functions keep no state
 * of their own and work from their arguments alone.
 */
#include "books/BookSearch.h"

#include <QRegularExpression>

#include <algorithm>

namespace jnh::books {

QString searchField(const BookSpec& book, const QString& field)
{
    return book.searchFields.contains(field) ? field : kCombinedSearch;
}

bool isSpelled(const BookSpec& book, const QString& column)
{
    return std::any_of(book.combinedTerms.begin(), book.combinedTerms.end(),
                       [&](const store::Filter::Term& term) { return term.spelled && term.column == column; });
}

store::Filter searchFilter(const BookSpec& book, bool wholeBook, int groupKey, const QString& field,
                           const QString& text)
{
    const QString column = searchField(book, field);
    const bool spelled = isSpelled(book, column);
    if (wholeBook) {
        return column == kCombinedSearch ? store::Filter::anyTerm(book.combinedTerms, text)
                                         : store::Filter::column(column, text, spelled);
    }
    // Combined search inside a group goes by the records' flags; text and groupKey are not used,
    // so the flags must be up to date first.
    return column == kCombinedSearch ? store::Filter::flagSet()
                                     : store::Filter::columnInGroup(groupKey, column, text, spelled);
}

// The match is exact: "日期 ASC" marks 日期, while a bare "日期" or a sort on several columns marks
// nothing.
QString titleFor(const QString& column, const QString& sortText)
{
    if (sortText == column + QStringLiteral(" ASC"))
        return column + QStringLiteral(" ▲");
    if (sortText == column + QStringLiteral(" DESC"))
        return column + QStringLiteral(" ▼");
    return column;
}

// From a bare "日期", clicks give "日期 ASC", "日期 DESC", then "日期 ASC" again.
QString sortAfterTitleClick(const QString& column, const QString& sortText)
{
    return sortText == column + QStringLiteral(" ASC") ? column + QStringLiteral(" DESC")
                                                       : column + QStringLiteral(" ASC");
}

QString sortFromStored(QString stored)
{
    // Names may be bracketed, as sort syntax allows: "[日期] DESC" is "日期 DESC".
    static const QRegularExpression bracketed(QStringLiteral("\\[([^\\[\\]]*)\\]"));
    // "[日期] DESC;标题 ASC" becomes "日期 DESC,标题 ASC"; sortToStored does not put the brackets back.
    return stored.replace(QLatin1Char(';'), QLatin1Char(',')).replace(bracketed, QStringLiteral("\\1"));
}

QString sortToStored(QString sortText)
{
    return sortText.replace(QLatin1Char(','), QLatin1Char(';'));
}

} // namespace jnh::books
