/*
 * Keeps one number in the machine's settings: negative values become 0 both on reading and on
 * writing, and a stored text that is no number reads as the default.
 */
#include "session/BinKeeping.h"

#include "session/FilePreferences.h"

#include <QSettings>

#include <algorithm>

namespace jnh::app {

namespace {

const QString kKey = QStringLiteral("recycleBin/keepingDays");

} // namespace

int binKeepingDays()
{
    bool number = false;
    const int days = machineSettings()->value(kKey, kDefaultBinKeepingDays).toInt(&number);
    return number ? std::max(days, 0) : kDefaultBinKeepingDays;
}

void setBinKeepingDays(int days)
{
    machineSettings()->setValue(kKey, std::max(days, 0));
}

} // namespace jnh::app
