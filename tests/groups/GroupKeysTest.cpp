#include "groups/GroupKeys.h"

#include <gtest/gtest.h>

#include <numeric>

using jnh::groups::smallestFreeKey;

namespace {

TEST(GroupKeysTest, SmallestFreeKeyFromZeroTo255)
{
    std::vector<int> all(256);
    std::iota(all.begin(), all.end(), 0);
    std::vector<int> allButLast(all.begin(), all.end() - 1);
    allButLast.push_back(300);
    const std::vector<std::pair<std::vector<int>, std::optional<int>>> cases = {
        {{0, 1, 2, 5}, 3},    {{}, 0},
        {{1, 2, 3}, 0},       {{300, -1}, 0},      // outside the range: neither blocks nor is given
        {{0, 300, 1, -1}, 2}, {{2, 2, 0, 0}, 1},   // a key held twice counts once
        {allButLast, 255},    {all, std::nullopt}, // every key taken
    };
    for (const auto& [keys, expected] : cases)
        EXPECT_EQ(smallestFreeKey(keys), expected) << keys.size() << " keys";
}

} // namespace
