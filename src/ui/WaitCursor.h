#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace jnh::ui {

// The wait cursor for as long as it lives, also when the work throws.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace jnh::ui
