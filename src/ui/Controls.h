#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace jnh::ui {

// A label named as documented, as wide as its text, at `at` (a rule may place it later).
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, QPoint at = {});

// A push button named as documented, at `at`; an empty rectangle leaves it to a layout rule.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, QRect at = {});

// A dialog of the main window's: named and captioned as documented, a fixed border with the close and
// minimise buttons, the given client size, centred on the main window and on top when it is; it
// frees itself when closed.
void setUpMainWindowDialog(QDialog* dialog, const QString& name, const QString& caption, QSize clientSize,
                           const QWidget& mainWindow);

} // namespace jnh::ui
