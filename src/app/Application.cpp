#include "app/Application.h"

#include <QApplication>
#include <QFont>

namespace jnh::app {

void setUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("jinnanghe"));
    QGuiApplication::setDesktopFileName(QStringLiteral("jinnanghe"));

    // The windows were designed for a 9-point face; larger ones truncate the grids' dates.
    QFont font = QApplication::font();
    font.setPointSize(9);
    QApplication::setFont(font);
}

} // namespace jnh::app
