#pragma once

#include "app/MainWindow.h"

#include <memory>

namespace jnh::app {

// Creates the main window and runs its start-up. When the start-up fails the error is shown and
// nothing is returned: the program then ends with a non-zero status, the data file untouched.
std::unique_ptr<TForm_jnh> startProgram(ui::Effects& effects, MainData& data, const QString& executablePath);

} // namespace jnh::app
