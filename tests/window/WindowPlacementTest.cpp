/*
 * Checks, with a table of rectangles and one call without screens, that fitToScreens moves or
 * shrinks a saved rectangle to lie within a single screen.
 */
#include "window/WindowPlacement.h"

#include <gtest/gtest.h>

using jnh::app::fitToScreens;

TEST(WindowPlacementTest, ASavedRectangleIsBroughtOntoTheScreensThereAre)
{
    const QRect left(0, 0, 1920, 1040); // primary, a panel below
    const QRect right(1920, 0, 1280, 1024);
    struct Case {
        const char* what;
        QRect saved;
        QRect expected;
    };
    // A rectangle on no screen lands on the primary, against its far edges: x = 1920 - 900 = 1020,
    // y = 1040 - 700 = 340. One starting at x 1800 has 120 columns on the left and 780 on the
    // right, so it moves to x 1920.
    const std::vector<Case> cases = {
        {"whole on the primary screen", {241, 94, 965, 736}, {241, 94, 965, 736}},
        {"whole on the second screen", {2000, 100, 900, 700}, {2000, 100, 900, 700}},
        {"off every screen", {5000, 3000, 900, 700}, {1020, 340, 900, 700}},
        {"above every screen", {100, -2000, 900, 700}, {100, 0, 900, 700}},
        {"larger than the screen it is on", {100, 50, 2500, 1500}, {0, 0, 1920, 1040}},
        {"across both, mostly on the second", {1800, 100, 900, 700}, {1920, 100, 900, 700}},
        {"hanging below the primary's panel", {100, 900, 800, 400}, {100, 640, 800, 400}},
    };
    // EXPECT_EQ lets the remaining cases run after a mismatch; the printed text tells which one
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(fitToScreens(c.saved, {left, right}, left), c.expected) << c.what;
    // Nothing known about the screens: nothing to fit to.
    EXPECT_EQ(fitToScreens(QRect(5000, 3000, 900, 700), {}, QRect()), QRect(5000, 3000, 900, 700));
}
