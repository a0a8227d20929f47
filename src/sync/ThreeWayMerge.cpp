/*
 * Settles what a sync does with a record that either side may have touched. decide turns the two
 * fates into one action, and where that is a merge, mergeFields combines the contents column by
 * column against the last agreed one. Both work on their arguments alone and write nothing; the
 * result's two flags tell the caller which side has to be written.
 */
#include "sync/ThreeWayMerge.h"

#include <QStringList>

namespace jnh::sync {

namespace {

// The same texts in every column, a missing column reading as an empty text.
bool sameTexts(const exchange::Record& a, const exchange::Record& b)
{
    // Both directions are needed: the first pass cannot see a column that only `b` has.
    for (const auto& field : a) {
        if (b.value(field.first) != field.second)
            return false;
    }
    for (const auto& field : b) {
        if (a.value(field.first) != field.second)
            return false;
    }
    return true;
}

} // namespace

Action decide(Fate here, Fate there)
{
    switch (here) {
    case Fate::Kept:
        return there == Fate::Kept ? Action::Nothing : there == Fate::Changed ? Action::Download : Action::DeleteHere;
    case Fate::Changed:
        return there == Fate::Kept ? Action::Upload : there == Fate::Changed ? Action::Merge : Action::UploadAgain;
    case Fate::Deleted:
        return there == Fate::Kept ? Action::DeleteThere : there == Fate::Changed ? Action::Download : Action::Forget;
    }
    return Action::Nothing;
}

Merged mergeFields(const exchange::Record& base, const exchange::Record& here, const exchange::Record& there,
                   const QStringList& noteColumns)
{
    // Every column either side or the base has, in the order this side has them, then the others.
    QStringList columns;
    // `base` is included so that a column cleared on both sides is looked at too; it is then left
    // out of the result below.
    for (const exchange::Record* record : {&here, &there, &base}) {
        for (const auto& field : *record) {
            if (!columns.contains(field.first))
                columns << field.first;
        }
    }
    Merged merged;
    for (const QString& column : columns) {
        const QString was = base.value(column);
        const QString mine = here.value(column);
        const QString theirs = there.value(column);
        QString value = mine;
        // With a base of "1": here "1" and there "2" gives "2"; here "3" and there "1" stays "3";
        // here "3" and there "2" stays "3" and is a conflict. Clearing a field counts as a change
        // like any other.
        if (mine != theirs) {
            if (mine == was)
                value = theirs;
            else if (theirs != was)
                merged.conflicts.push_back({column, mine, theirs});
        }
        // An empty value is kept where a side has the column, so a field cleared on one side
        // appears in the result as explicitly empty.
        if (!value.isEmpty() || here.contains(column) || there.contains(column))
            merged.record.append(column, value);
    }
    if (!merged.conflicts.empty()) {
        QStringList kept{kConflictHeading};
        for (const FieldConflict& conflict : merged.conflicts)
            kept << conflict.column + QStringLiteral("：") + conflict.there;
        for (const QString& column : noteColumns) {
            QString& note = merged.record[column];
            note = note.isEmpty() ? kept.join(QLatin1Char('\n'))
                                  : note + QLatin1Char('\n') + kept.join(QLatin1Char('\n'));
        }
    }
    // Compared after the notes are added, so a conflict written into a note column marks both
    // sides for writing.
    merged.changesHere = !sameTexts(merged.record, here);
    merged.changesThere = !sameTexts(merged.record, there);
    return merged;
}

} // namespace jnh::sync
