#pragma once

#include "store/DbError.h"
#include "ui/Effects.h"

namespace jnh::app {

enum class StartUpRestore { NotOffered, Declined, Restored };

// After a start-up that failed on the data file (damaged, or not opening as a data file) while copies
// of it exist: says what is wrong and offers the newest sound copy by its date and records per book.
// On yes the damaged file is kept aside under a dated name and the copy put in its place. Throws
// DbError when the restore itself fails, the data file then as it was.
StartUpRestore offerRestoreAtStart(ui::Effects& effects, const QString& dataPath, const store::DbError& failure);

} // namespace jnh::app
