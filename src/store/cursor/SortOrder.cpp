/*
 * Reads a comma-separated sort text into column indexes and directions, in the order written, and
 * refuses the whole text with a DbError as soon as one item does not fit.
 */
#include "store/cursor/SortOrder.h"

#include "store/engine/DbError.h"

#include <QRegularExpression>

namespace jnh::store {

std::vector<SortKey> parseSortText(const QString& text, const TableDef& table)
{
    std::vector<SortKey> keys;
    if (text.trimmed().isEmpty())
        return keys;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& item : text.split(QLatin1Char(','))) {
        const QStringList words = item.trimmed().split(blanks, Qt::SkipEmptyParts);
        // Empty items survive the split at commas, so a stray comma as in "姓名," gives an item
        // without words and is refused, not skipped.
        if (words.isEmpty() || words.size() > 2)
            throw DbError(QStringLiteral("排序“%1”无法使用。").arg(text));
        const int column = table.columnIndex(words[0]);
        if (column < 0)
            throw DbError(QStringLiteral("排序“%1”无法使用：表“%2”中没有列“%3”。").arg(text, table.name, words[0]));
        // Without a second word the column sorts ascending.
        bool descending = false;
        if (words.size() == 2) {
            if (words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
                descending = true;
            else if (words[1].compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0)
                throw DbError(QStringLiteral("排序“%1”无法使用。").arg(text));
        }
        keys.push_back({column, descending});
    }
    return keys;
}

} // namespace jnh::store
