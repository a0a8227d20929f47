#include "app/Application.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

namespace jnh::app {

void setUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("jinnanghe"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.jinnanghe.Jinnanghe"));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1/jinnanghe.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    // The windows were designed for a 9-point face; larger ones truncate the grids' dates.
    QFont font = QApplication::font();
    font.setPointSize(9);
    QApplication::setFont(font);
}

} // namespace jnh::app
