#pragma once

#include "session/DataFileSession.h"
#include "store/engine/DbError.h"
#include "ui/Effects.h"

#include <optional>

namespace jnh::app {

// What became of an offer of the newest sound copy of a damaged or missing data file.
struct RestoreOffer {
    enum class Answer { NoSoundCopy, Declined, Accepted };
    Answer answer = Answer::NoSoundCopy;
    std::optional<DataFileSession::SoundCopy> copy; // when accepted
};

// Says what is wrong with the data file and offers its newest sound copy (under the file's key, or
// the password given) by date and records per book; nothing is offered when no copy is sound. A
// file that is there is to be kept aside; a missing one has nothing to keep.
RestoreOffer offerNewestSoundCopy(ui::Effects& effects, QWidget* parent, const DataFileSession& session,
                                  const QString& whatIsWrong, const QString& password = {});

// Whether a start-up failure is one a copy can mend: the file is there and damaged or will not open
// as a data file (not merely closed to this user or locked).
bool copyCanMend(const QString& dataPath, const store::DbError& failure);

} // namespace jnh::app
