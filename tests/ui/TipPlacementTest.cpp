#include "ui/TipPlacement.h"

#include <gtest/gtest.h>

namespace {

// The tip stands below its control where there is room, above it near the window's lower edge, and
// never outside the window.
TEST(TipPlacementTest, TipsStayInsideTheWindow)
{
    const QRect window(100, 100, 800, 600); // x 100..899, y 100..699
    const QSize tip(200, 24);
    struct Case {
        QRect control;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {QRect(150, 200, 80, 20), QPoint(150, 222)},   // below
        {QRect(150, 670, 80, 20), QPoint(150, 644)},   // at the lower edge: above
        {QRect(850, 200, 40, 20), QPoint(700, 222)},   // at the right edge: moved left
        {QRect(50, 200, 40, 20), QPoint(100, 222)},    // left of the window: moved in
        {QRect(150, 100, 80, 600), QPoint(152, 674)},  // as high as the window: inside it, at its foot
        {QRect(120, 150, 600, 300), QPoint(122, 424)}, // a grid: over its own lower edge, not the buttons below
        {QRect(150, 200, 80, 71), QPoint(150, 273)},   // under three tips high: below
    };
    for (const Case& c : cases) {
        const QPoint at = jnh::ui::tipPosition(c.control, tip, window);
        EXPECT_EQ(at, c.expected) << c.control.y();
        EXPECT_TRUE(window.contains(QRect(at, tip))) << c.control.y();
    }
}

} // namespace
