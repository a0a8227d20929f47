#pragma once

class QWidget;

namespace jnh::app {

// For measuring a start from outside: with JINNANGHE_REPORT_FIRST_PAINT set in the environment,
// the first time `window` paints, "painted" is written to the standard output and the program
// quits. Nothing happens otherwise.
void reportFirstPaintIfAsked(QWidget& window);

} // namespace jnh::app
