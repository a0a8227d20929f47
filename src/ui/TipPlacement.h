#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace jnh::ui {

// Where a short-lived tip of `tip`'s size stands for a control at `control` (global coordinates):
// just below it, else just above it, moved sideways as needed; inside the lower edge of a control at
// least three tips high (a grid); always inside `area` (the window's client area within the screen)
// as far as it fits.
QPoint tipPosition(const QRect& control, const QSize& tip, const QRect& area);

} // namespace jnh::ui
