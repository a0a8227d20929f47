#include "ui/Controls.h"

namespace jnh::ui {

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, QPoint at)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->move(at);
    label->adjustSize();
    return label;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, QRect at)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    if (!at.isNull())
        button->setGeometry(at);
    return button;
}

} // namespace jnh::ui
