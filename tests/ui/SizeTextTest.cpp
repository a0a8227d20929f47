/*
 * Checks how byte counts are turned into short size texts.
 */
#include "ui/SizeText.h"

#include <gtest/gtest.h>

namespace {

TEST(SizeTextTest, UnitsAsChineseProgramsWriteThem)
{
    // Below 100 one decimal is kept: 102300 / 1024 is 99.90, but 102380 / 1024 is 99.98, which
    // rounds to 100.
    const std::vector<std::pair<qint64, const char*>> cases = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {3584, "3.5 KB"},
        {102300, "99.9 KB"},
        {102380, "100 KB"},
        {468LL * 1024 * 1024 + 300000, "468 MB"},
        {402LL * 1024 * 1024, "402 MB"},
        {1288490189LL, "1.2 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(jnh::ui::sizeText(bytes), QString::fromLatin1(text)) << bytes;
}

} // namespace
