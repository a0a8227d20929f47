#pragma once

namespace jnh::app {

// The application-wide settings the entry makes before any window exists: the program's name, its
// desktop entry and window icon, and the interface font. No display name is set: the windowing system would append it
// to every window's caption, and the captions are exactly the program's own.
void setUpApplication();

} // namespace jnh::app
