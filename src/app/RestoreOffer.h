#pragma once

#include "store/engine/FileKey.h"

#include "store/file/Backups.h"
#include "store/engine/DbError.h"
#include "ui/Effects.h"

#include <optional>

namespace jnh::app {

// What became of an offer of the newest sound copy of a damaged data file.
struct RestoreOffer {
    enum class Answer { NoSoundCopy, Declined, Accepted };
    Answer answer = Answer::NoSoundCopy;
    std::optional<store::backups::Copy> copy; // when accepted
    QString asidePath;                        // where the damaged file is to be kept
};

// Says what is wrong with the data file and offers its newest sound copy by date and records per
// book; nothing is offered when no copy is sound. A file that is there is to be kept aside; a
// missing one has nothing to keep.
RestoreOffer offerNewestSoundCopy(ui::Effects& effects, QWidget* parent, const QString& dataPath,
                                  const store::FileKey& key, const QString& whatIsWrong);

// Whether a start-up failure is one a copy can mend: the file is there and damaged or will not open
// as a data file (not merely closed to this user or locked).
bool copyCanMend(const QString& dataPath, const store::DbError& failure);

} // namespace jnh::app
