#pragma once

#include <QString>

namespace jnh::app {

// The data file sits beside the executable and carries its name: on a name ending in ".exe" the last
// three characters become "dat" (notes.exe -> notes.dat), elsewhere ".dat" is appended (jinnanghe ->
// jinnanghe.dat).
QString dataFilePath(const QString& executablePath);

// The temporary copy made while compacting: "da_" in place of "dat".
QString compactCopyPath(const QString& executablePath);

} // namespace jnh::app
