/*
 * Checks the pure layout function for the top row over a range of client widths, without making a
 * window.
 */
#include "window/MainWindowLayout.h"

#include <gtest/gtest.h>

using namespace jnh::app;

TEST(MainWindowLayoutTest, TopRowFollowsTheClientWidth)
{
    struct Case {
        int width;
        bool boxes;
        int buttonWidth;
    };
    // Up to 602 the boxes are hidden and a button gets (W - 225) / 8, cut to a whole number and at
    // most 46: 490 gives 33. From 603 the boxes take room, so 241 / 8 gives 30.
    const std::vector<Case> cases = {
        {490, false, 33}, {593, false, 46}, {602, false, 46}, {603, true, 30}, {729, true, 45},
        {730, true, 46},  {739, true, 46},  {740, true, 46},  {957, true, 46},
    };
    for (const Case& c : cases) {
        const TopRowGeometry g = topRowGeometry(c.width, 700);
        EXPECT_EQ(g.checkBoxesVisible, c.boxes) << c.width;
        EXPECT_EQ(g.page, QRect(1, 4, c.width - 2, 695)) << c.width;
        for (std::size_t i = 0; i < g.buttons.size(); ++i) {
            EXPECT_EQ(g.buttons[i].width(), c.buttonWidth) << c.width;
            EXPECT_EQ(g.buttons[i].top(), 1);
            EXPECT_EQ(g.buttons[i].height(), 21);
            if (i > 0) { // the buttons touch, left to right
                EXPECT_EQ(g.buttons[i].left(), g.buttons[i - 1].left() + c.buttonWidth) << c.width;
            }
        }
        // Places are fixed from the right: the last button ends 3 pixels inside, and the boxes
        // follow leftwards from the first button.
        EXPECT_EQ(g.buttons.back().left() + c.buttonWidth, c.width - 3) << c.width;
        EXPECT_EQ(g.stayOnTopBox.left(), g.buttons.front().left() - 58 - 2) << c.width;
        EXPECT_EQ(g.wordWrapBox.left(), g.stayOnTopBox.left() - 69 - 3) << c.width;
        EXPECT_EQ(g.wordWrapBox.width(), 69);
        EXPECT_EQ(g.stayOnTopBox.width(), 58);
    }
}
