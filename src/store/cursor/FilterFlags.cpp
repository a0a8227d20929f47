#include "store/cursor/FilterFlags.h"

#include "store/engine/Database.h"
#include "store/engine/Schema.h"
#include "store/cursor/TableCursor.h"

#include <algorithm>
#include <iterator>

namespace jnh::store {

namespace {

// In-memory tables of the records whose flag is to be set and of those whose flag is to be cleared.
const QString kKeysToSet = QStringLiteral("jnh_flags_to_set");
const QString kKeysToClear = QStringLiteral("jnh_flags_to_clear");

// a less b, both sorted.
std::vector<qint64> without(const std::vector<qint64>& a, const std::vector<qint64>& b)
{
    std::vector<qint64> rest;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(rest));
    return rest;
}

} // namespace

void recomputeFilterFlags(TableCursor& records, int groupKey, const QList<Filter::Term>& terms, const QString& text,
                          std::function<void(const QString&)> writeFailed)
{
    records.endEdit();
    // Memory holds every saved value of the book, so the records that match in memory are exactly
    // those that match in the file.
    std::vector<qint64> matching = records.keysMatching({Filter::group(groupKey), Filter::anyTerm(terms, text)});
    Database& db = *records.database();
    if (db.isReadOnly()) {
        records.showBooleanColumn(kFilterFlagColumn, std::move(matching));
        return;
    }
    // Only the flags that change are written: a flag already right costs nothing.
    std::vector<qint64> flagged = records.keysMatching({Filter::flagSet()});
    std::sort(matching.begin(), matching.end());
    std::sort(flagged.begin(), flagged.end());
    std::vector<qint64> toSet = without(matching, flagged);
    std::vector<qint64> toClear = without(flagged, matching);
    records.showBooleanColumn(kFilterFlagColumn, std::move(matching));
    if (toSet.empty() && toClear.empty())
        return;
    // Every later statement of the connection waits for this write, so a save, a backup or closing
    // finds the flags the view shows. Keys are bound through in-memory tables, never part of the SQL.
    const QString update = QStringLiteral("UPDATE %1 SET %2=? WHERE rowid IN (SELECT key FROM temp.%3)")
                               .arg(quotedName(records.tableName()), quotedName(kFilterFlagColumn));
    db.writeBehind(
        [update, toSet = std::move(toSet), toClear = std::move(toClear)](Database& file) {
            file.transaction([&] {
                if (!toClear.empty()) {
                    file.loadKeySet(kKeysToClear, toClear);
                    file.exec(update.arg(quotedName(kKeysToClear)), {false});
                }
                if (!toSet.empty()) {
                    file.loadKeySet(kKeysToSet, toSet);
                    file.exec(update.arg(quotedName(kKeysToSet)), {true});
                }
            });
        },
        std::move(writeFailed));
}

void showFlagsOfFile(TableCursor& records)
{
    Statement flagged = records.database()->prepare(
        QStringLiteral("SELECT rowid FROM %1 WHERE %2")
            .arg(quotedName(records.tableName()), quotedName(kFilterFlagColumn)));
    std::vector<qint64> keys;
    while (flagged.step())
        keys.push_back(flagged.integer(0));
    records.showBooleanColumn(kFilterFlagColumn, std::move(keys));
}

} // namespace jnh::store
