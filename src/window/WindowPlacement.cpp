/*
 * Chooses where a window goes when its saved rectangle no longer suits the screens. The overload
 * without a screen list reads the desktop and passes plain rectangles to the other, which does the
 * arithmetic and can so be run without a real desktop.
 */
#include "window/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace jnh::app {

namespace {

qint64 overlap(const QRect& a, const QRect& b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

} // namespace

QRect fitToScreens(const QRect& outer, const QList<QRect>& screens, const QRect& primary)
{
    QRect target = primary;
    qint64 best = 0;
    for (const QRect& screen : screens) {
        if (screen.contains(outer))
            return outer;
        // Strictly greater, so the first of two equal overlaps wins and a zero overlap leaves the
        // primary screen as target.
        if (const qint64 shared = overlap(outer, screen); shared > best) {
            best = shared;
            target = screen;
        }
    }
    if (target.isEmpty())
        return outer; // nothing known about the screens: nothing to fit to
    QRect fitted(outer.topLeft(), outer.size().boundedTo(target.size()));
    // The size was cut to the target's first, so the upper bound is never below the lower one, as
    // std::clamp requires. QRect's right() is left() + width() - 1, hence the + 1: on a screen
    // from 0 to 1919, a window 800 wide may start at 1120 at most.
    fitted.moveLeft(std::clamp(fitted.left(), target.left(), target.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), target.top(), target.bottom() - fitted.height() + 1));
    return fitted;
}

QRect fitToScreens(const QRect& outer)
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QScreen* primary = QGuiApplication::primaryScreen();
    return fitToScreens(outer, screens, primary ? primary->availableGeometry() : QRect());
}

} // namespace jnh::app
