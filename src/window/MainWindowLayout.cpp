/*
 * Places the top row from the right edge leftward: a shared button width first, then the buttons,
 * then the check boxes beside them.
 */
#include "window/MainWindowLayout.h"

#include <algorithm>

namespace jnh::app {

TopRowGeometry topRowGeometry(int w, int h)
{
    TopRowGeometry g;
    g.page = QRect(1, 4, w - 2, h - 5);

    // Integer division truncates toward zero, as the rules want.
    int b = 0;
    // The boxes show from w = 603, giving b = 241 / 8 = 30; at 602 they hide and 377 / 8 = 47 is
    // capped to 46.
    g.checkBoxesVisible = w - 225 > kWordWrapBoxWidth + kStayOnTopBoxWidth + 250;
    if (g.checkBoxesVisible)
        b = (w - kWordWrapBoxWidth - kStayOnTopBoxWidth - 235) / 8;
    else
        b = (w - 225) / 8;
    b = std::min(b, 46);

    constexpr int buttonTop = 1;
    constexpr int buttonHeight = 21;
    int left = w - b - 3;
    for (int i = int(g.buttons.size()) - 1; i >= 0; --i) {
        g.buttons[std::size_t(i)] = QRect(left, buttonTop, b, buttonHeight);
        left -= b;
    }
    constexpr int boxTop = 6;
    constexpr int boxHeight = 13;
    // Runs after the loop, since it hangs on the leftmost button; filled in even when the boxes
    // are hidden.
    const int stayOnTopLeft = g.buttons[0].left() - kStayOnTopBoxWidth - 2;
    g.stayOnTopBox = QRect(stayOnTopLeft, boxTop, kStayOnTopBoxWidth, boxHeight);
    g.wordWrapBox = QRect(stayOnTopLeft - kWordWrapBoxWidth - 3, boxTop, kWordWrapBoxWidth, boxHeight);
    return g;
}

} // namespace jnh::app
