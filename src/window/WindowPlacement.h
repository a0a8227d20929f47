#pragma once

#include <QList>
#include <QRect>

namespace jnh::app {

// A window's saved outer rectangle brought onto the screens there are now: left as it is where it
// lies whole on one screen; otherwise shrunk to fit and moved onto the screen it overlaps most, or
// onto the primary screen when it overlaps none (a screen unplugged since, or a hand-edited file).
// The screens are their available areas (without panels).
QRect fitToScreens(const QRect& outer, const QList<QRect>& screens, const QRect& primary);

// The same, with the desktop's screens as they are.
QRect fitToScreens(const QRect& outer);

} // namespace jnh::app
