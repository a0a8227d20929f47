#pragma once

#include <QString>

namespace jnh::bench {

// Milliseconds the sqlcipher shell takes, as the median of a few runs, to open the data file with
// the key and run the given SQL with its output thrown away: the same work done by the engine's own
// tool, so that figures can be compared across machines.
double sqlcipherShellMilliseconds(const QString& dataFile, const QString& sql, int runs = 3);

} // namespace jnh::bench
