#pragma once

#include "exchange/Records.h"

#include <QString>

#include <vector>

namespace jnh::sync {

// What one side did to a record since the two sides last agreed on it.
enum class Fate { Kept, Changed, Deleted };

// What a sync does with one record, from what each side did to it. A deletion never wins over a
// change: the changed record is kept on both sides.
enum class Action {
    Nothing,
    Upload,      // changed here only
    Download,    // changed there only, or changed there and deleted here (it comes back here)
    Merge,       // changed on both sides: field by field, see mergeFields
    UploadAgain, // changed here and deleted there: it goes back to the server as a new item
    DeleteHere,  // deleted there and kept here: into the book's bin, as the user's own deletion
    DeleteThere, // deleted here and kept there
    Forget,      // deleted on both sides: only what the sync kept of it goes
};
Action decide(Fate here, Fate there);

// A field both sides changed to different values since they last agreed.
struct FieldConflict {
    QString column;
    QString here;
    QString there;
};

// The line under which a conflict's server values are kept in the record, one "列：值" line each.
inline const QString kConflictHeading = QStringLiteral("同步冲突（服务器上的值）：");

struct Merged {
    exchange::Record record; // what both sides are to hold from now on
    std::vector<FieldConflict> conflicts;
    bool changesHere = false;  // the record here is to be written
    bool changesThere = false; // the server's item is to be written
};

// Merges a record changed on both sides, field by field, against what both held when they last
// agreed (`base`; a missing column is an empty text): a field changed on one side takes that side's
// value; a field changed on both to different values keeps this side's, and the server's value is
// not lost: it is added to each of `noteColumns` under kConflictHeading.
Merged mergeFields(const exchange::Record& base, const exchange::Record& here, const exchange::Record& there,
                   const QStringList& noteColumns);

} // namespace jnh::sync
