/*
 * Scales a byte count to the largest fitting unit, TB at most, and formats it.
 */
#include "ui/SizeText.h"

#include <array>

namespace jnh::ui {

QString sizeText(qint64 bytes)
{
    static const std::array<const char*, 4> units = {"KB", "MB", "GB", "TB"};
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    double value = double(bytes) / 1024;
    std::size_t unit = 0;
    // 3145728 bytes enter as 3072 KB and leave as 3 with unit 1, giving "3.0 MB".
    while (value >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    // 99.96 rounds up to "100.0": the unit's whole number then.
    const int decimals = value < 99.95 ? 1 : 0;
    return QStringLiteral("%1 %2").arg(value, 0, 'f', decimals).arg(QLatin1String(units[unit]));
}

} // namespace jnh::ui
