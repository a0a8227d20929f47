#include "store/cursor/FilterFlags.h"

#include "store/engine/Database.h"
#include "store/cursor/Matching.h"
#include "store/engine/Schema.h"
#include "store/cursor/TableCursor.h"

#include <QStringList>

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

void recomputeFilterFlags(TableCursor& records, int groupKey, const QList<Filter::Term>& terms, const QString& text)
{
    records.endEdit();
    // Only a record that matches in memory can match in the file; naming those records spares the
    // statement a read of the whole book. Text and group are bound, never part of the SQL.
    std::vector<qint64> matching = records.keysMatching({Filter::group(groupKey), Filter::anyTerm(terms, text)});
    Database& db = *records.database();
    if (db.isReadOnly()) {
        // The file cannot take the flags; the records that match in memory are exactly those the
        // statements would flag, so the flags are kept in memory alone.
        records.showBooleanColumn(kFilterFlagColumn, std::move(matching));
        return;
    }
    // Only the flags that change are written: a flag already right costs nothing.
    std::vector<qint64> flagged = records.keysMatching({Filter::flagSet()});
    std::sort(matching.begin(), matching.end());
    std::sort(flagged.begin(), flagged.end());
    const std::vector<qint64> toSet = without(matching, flagged);
    const std::vector<qint64> toClear = without(flagged, matching);

    const QString table = quotedName(records.tableName());
    const QString flag = quotedName(kFilterFlagColumn);
    QStringList matches;
    QVariantList params{groupKey};
    for (const Filter::Term& term : terms) {
        matches << QStringLiteral("%1(%2, ?)")
                       .arg(QLatin1String(term.equals        ? matching::kEqualsSqlName
                                              : term.spelled ? matching::kContainsOrSpelledSqlName
                                                             : matching::kContainsSqlName),
                            quotedName(
                                records.table().columns[std::size_t(records.columnIndex(term.column))].storedName()));
        params << text;
    }
    std::vector<qint64> setInFile;
    db.transaction([&] {
        if (!toClear.empty()) {
            db.loadKeySet(kKeysToClear, toClear);
            db.exec(QStringLiteral("UPDATE %1 SET %2=0 WHERE rowid IN (SELECT key FROM temp.%3)")
                        .arg(table, flag, quotedName(kKeysToClear)));
        }
        if (!toSet.empty()) {
            // The file's own values decide, so a flag in the file always means a match in the file.
            db.loadKeySet(kKeysToSet, toSet);
            db.exec(QStringLiteral("UPDATE %1 SET %2=1 WHERE rowid IN (SELECT key FROM temp.%3) AND %4=? AND (%5)")
                        .arg(table, flag, quotedName(kKeysToSet), quotedName(kGroupColumn),
                             matches.join(QStringLiteral(" OR "))),
                    params);
            Statement set = db.prepare(
                QStringLiteral("SELECT rowid FROM %1 WHERE rowid IN (SELECT key FROM temp.%2) AND %3")
                    .arg(table, quotedName(kKeysToSet), flag));
            while (set.step())
                setInFile.push_back(set.integer(0));
        }
    });
    // Memory follows what the file now holds: the flags kept, and those the statements set.
    std::vector<qint64> flags = without(flagged, toClear);
    flags.insert(flags.end(), setInFile.begin(), setInFile.end());
    records.showBooleanColumn(kFilterFlagColumn, std::move(flags));
}

} // namespace jnh::store
