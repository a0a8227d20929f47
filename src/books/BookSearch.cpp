#include "books/BookSearch.h"

#include "store/Database.h"
#include "store/Schema.h"

namespace jnh::books {

QString searchField(const BookSpec& book, const QString& field)
{
    return book.searchFields.contains(field) ? field : kCombinedSearch;
}

store::Filter searchFilter(const BookSpec& book, bool wholeBook, int groupKey, const QString& field, const QString& text)
{
    const QString column = searchField(book, field);
    if (wholeBook) {
        return column == kCombinedSearch ? store::Filter::anyTerm(book.combinedTerms, text)
                                         : store::Filter::column(column, text);
    }
    return column == kCombinedSearch ? store::Filter::flagSet() : store::Filter::columnInGroup(groupKey, column, text);
}

std::array<SqlStatement, 2> recomputeStatements(const BookSpec& book, int groupKey, const QString& text)
{
    const QString table = store::quotedName(book.recordTable);
    const QString flag = store::quotedName(store::kFilterFlagColumn);
    QStringList terms;
    QVariantList params{groupKey};
    for (const store::Filter::Term& term : book.combinedTerms) {
        terms << QStringLiteral("%1(%2, ?)")
                     .arg(term.equals ? QStringLiteral("jnh_equals") : QStringLiteral("jnh_contains"),
                          store::quotedName(term.column));
        params << text;
    }
    return {{
        {QStringLiteral("UPDATE %1 SET %2=0 WHERE %2").arg(table, flag), {}},
        {QStringLiteral("UPDATE %1 SET %2=1 WHERE rowid IN (SELECT key FROM temp.%3) AND %4=? AND (%5)")
             .arg(table, flag, store::quotedName(kCandidateKeys), store::quotedName(store::kGroupColumn),
                  terms.join(QStringLiteral(" OR "))),
         params},
    }};
}

QString titleFor(const QString& column, const QString& sortText)
{
    if (sortText == column + QStringLiteral(" ASC"))
        return column + QStringLiteral(" ▲");
    if (sortText == column + QStringLiteral(" DESC"))
        return column + QStringLiteral(" ▼");
    return column;
}

QString sortAfterTitleClick(const QString& column, const QString& sortText)
{
    return sortText == column + QStringLiteral(" ASC") ? column + QStringLiteral(" DESC") : column + QStringLiteral(" ASC");
}

QString sortFromStored(QString stored)
{
    return stored.replace(QLatin1Char(';'), QLatin1Char(','));
}

QString sortToStored(QString sortText)
{
    return sortText.replace(QLatin1Char(','), QLatin1Char(';'));
}

} // namespace jnh::books
