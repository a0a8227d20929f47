#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace jnh::ui {

// What a screen reader is told beyond Qt's own: the program's name, the main window as a frame, a
// combo box named by its label (Qt on Linux names it by its value), a bound text box that is one line
// said to be one line, and a field's tool (the action its label offers) among the field's actions.
// Installed once, before any window is shown.
void installAccessibleInterfaces();

inline const QString kApplicationName = QStringLiteral("锦囊盒");

// The field's tool, as the label beside it offers it: invoked from the field by F4 or Ctrl+Enter,
// and listed among the field's accessible actions under its name.
void addFieldTool(QWidget* field, const QString& name, const std::function<void()>& invoke);
// The keys a field's tool answers, as the label's tip says them.
inline const QString kFieldToolKeys = QStringLiteral("F4 或 Ctrl+Enter");

} // namespace jnh::ui
