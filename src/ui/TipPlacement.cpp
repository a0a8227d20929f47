#include "ui/TipPlacement.h"

#include <algorithm>

namespace jnh::ui {

QPoint tipPosition(const QRect& control, const QSize& tip, const QRect& area)
{
    constexpr int kGap = 2;
    int y = control.bottom() + 1 + kGap;
    if (y + tip.height() > area.bottom() + 1)
        y = control.top() - kGap - tip.height();
    // Too high for both: over the control, as low as the area lets it.
    if (y < area.top())
        y = std::max(area.top(), area.bottom() + 1 - tip.height());
    const int x = std::max(area.left(), std::min(control.left(), area.right() + 1 - tip.width()));
    return {x, y};
}

} // namespace jnh::ui
