#pragma once

#include <optional>
#include <vector>

namespace jnh::groups {

// Keys a group may be given: 0 to 255.
inline constexpr int kLowestGroupKey = 0;
inline constexpr int kHighestGroupKey = 255;

// The smallest key from 0 to 255 that none of the given keys takes; keys outside that range
// neither take one nor are given. None when all 256 are taken.
std::optional<int> smallestFreeKey(const std::vector<int>& keysInUse);

} // namespace jnh::groups
