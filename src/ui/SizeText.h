#pragma once

#include <QString>

namespace jnh::ui {

// A file's size as Chinese programs write it: "812 B", "3.5 KB", "402 MB", "1.2 GB" (units of 1024;
// one decimal below 100 of a unit, none above).
QString sizeText(qint64 bytes);

} // namespace jnh::ui
