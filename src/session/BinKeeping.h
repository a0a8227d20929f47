#pragma once

namespace jnh::app {

// How many days the books' bins keep a deleted record on this machine before a purge takes it:
// 30 until the user changes it; 0 keeps everything for ever.
inline constexpr int kDefaultBinKeepingDays = 30;
int binKeepingDays();
void setBinKeepingDays(int days);

} // namespace jnh::app
