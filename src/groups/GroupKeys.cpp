/*
 * Marks the used keys in a bit set, then returns the first unmarked one.
 */
#include "groups/GroupKeys.h"

#include <bitset>

namespace jnh::groups {

std::optional<int> smallestFreeKey(const std::vector<int>& keysInUse)
{
    std::bitset<kHighestGroupKey - kLowestGroupKey + 1> taken;
    for (int key : keysInUse) {
        // An outside key would index past the set.
        if (key >= kLowestGroupKey && key <= kHighestGroupKey)
            taken.set(std::size_t(key - kLowestGroupKey));
    }
    // Keys 0, 1 and 3 give 2; no keys give 0.
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (!taken.test(i))
            return kLowestGroupKey + int(i);
    }
    return std::nullopt;
}

} // namespace jnh::groups
