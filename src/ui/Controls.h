#pragma once

#include <QLabel>
#include <QPushButton>

namespace jnh::ui {

// A label named as documented, as wide as its text, at `at` (a rule may place it later).
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, QPoint at = {});

// A push button named as documented, at `at`; an empty rectangle leaves it to a layout rule.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, QRect at = {});

} // namespace jnh::ui
