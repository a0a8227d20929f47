#pragma once

#include "window/MainWindow.h"

#include <memory>

namespace jnh::app {

// Creates the main window and runs its start-up; a file keyed by the user's password is opened by
// the login first. When the start-up fails the error is shown and nothing is returned: the program
// then ends with a non-zero status, the data file untouched. When the user gave up at that login,
// nothing is returned either and `endedByUser` says so.
std::unique_ptr<MainWindow> startProgram(ui::Effects& effects, DataFileSession& session, const QString& executablePath,
                                         bool* endedByUser = nullptr);

// Brings the program to the front when a second start on its data file asks: the main window, or
// the login dialog while the window is locked behind it or not made yet.
void bringToFront(QWidget* mainWindow);

} // namespace jnh::app
