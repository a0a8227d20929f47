// The baseline of a start: a bare Qt window, started and reporting its first paint the way the
// program does.
#include "window/FirstPaintReport.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("锦囊盒"));
    jnh::app::reportFirstPaintIfAsked(window);
    window.show();
    return QApplication::exec();
}
