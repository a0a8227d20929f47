#include "store/FilterFlags.h"

#include "store/Database.h"
#include "store/Matching.h"
#include "store/Schema.h"
#include "store/TableCursor.h"

#include <QStringList>

namespace jnh::store {

namespace {

// The in-memory table of the records that can match.
const QString kCandidateKeys = QStringLiteral("jnh_candidates");

} // namespace

void recomputeFilterFlags(TableCursor& records, int groupKey, const QList<Filter::Term>& terms, const QString& text)
{
    records.endEdit();
    // Only a record that matches in memory can match in the file; naming those records spares the
    // statement a read of the whole book. Text and group are bound, never part of the SQL.
    std::vector<qint64> candidates =
        records.keysMatching({Filter::group(groupKey), Filter::anyTerm(terms, text)});
    Database& db = *records.database();
    if (db.isReadOnly()) {
        // The file cannot take the flags; the records that match in memory are exactly those the
        // statements would flag, so the flags are kept in memory alone.
        records.showBooleanColumn(kFilterFlagColumn, std::move(candidates));
        return;
    }
    const QString table = quotedName(records.tableName());
    const QString flag = quotedName(kFilterFlagColumn);
    QStringList matches;
    QVariantList params{groupKey};
    for (const Filter::Term& term : terms) {
        matches << QStringLiteral("%1(%2, ?)").arg(
            QLatin1String(term.equals    ? matching::kEqualsSqlName
                          : term.spelled ? matching::kContainsOrSpelledSqlName
                                         : matching::kContainsSqlName),
            quotedName(records.table().columns[std::size_t(records.columnIndex(term.column))].storedName()));
        params << text;
    }
    db.transaction([&] {
        db.exec(QStringLiteral("UPDATE %1 SET %2=0 WHERE %2").arg(table, flag));
        db.loadKeySet(kCandidateKeys, candidates);
        db.exec(QStringLiteral("UPDATE %1 SET %2=1 WHERE rowid IN (SELECT key FROM temp.%3) AND %4=? AND (%5)")
                    .arg(table, flag, quotedName(kCandidateKeys), quotedName(kGroupColumn),
                         matches.join(QStringLiteral(" OR "))),
                params);
    });
    // The statements changed the flags alone.
    records.rereadBooleanColumn(kFilterFlagColumn);
}

} // namespace jnh::store
