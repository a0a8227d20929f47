#pragma once

#include <QString>

namespace jnh::store {

// The system's text for an errno value.
QString systemErrorText(int error);

// Flushes a file, or a folder's entries, to the disk. False with errno set when it could not.
bool flushToDisk(const QString& path, bool folder);

} // namespace jnh::store
