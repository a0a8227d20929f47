#pragma once

#include "app/MainWindow.h"

#include <memory>

namespace jnh::app {

// Creates the main window and runs its start-up. When the start-up fails the error is shown and
// nothing is returned: the program then ends with a non-zero status, the data file untouched.
std::unique_ptr<MainWindow> startProgram(ui::Effects& effects, DataFileSession& session, const QString& executablePath);

// Brings the program to the front when a second start on its data file asks: the main window, or
// the login dialog while the window is locked behind it.
void bringToFront(QWidget& mainWindow);

} // namespace jnh::app
