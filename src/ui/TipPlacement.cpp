#include "ui/TipPlacement.h"

#include <algorithm>

namespace jnh::ui {

QPoint tipPosition(const QRect& control, const QSize& tip, const QRect& area)
{
    constexpr int kGap = 2;
    // A tall control (a grid, a page, the window) holds the tip over its own lower edge: below it
    // are the buttons and boxes the user is about to use.
    const bool inside = control.height() >= 3 * tip.height();
    int y = inside ? control.bottom() + 1 - kGap - tip.height() : control.bottom() + 1 + kGap;
    if (!inside && y + tip.height() > area.bottom() + 1)
        y = control.top() - kGap - tip.height();
    // A control that reaches below the area: its foot within the area.
    if (inside && y + tip.height() > area.bottom() + 1)
        y = area.bottom() + 1 - tip.height();
    // Too high for both: over the control, as low as the area lets it.
    if (y < area.top())
        y = std::max(area.top(), area.bottom() + 1 - tip.height());
    const int left = inside ? control.left() + kGap : control.left();
    const int x = std::max(area.left(), std::min(left, area.right() + 1 - tip.width()));
    return {x, y};
}

} // namespace jnh::ui
