/*
 * Writes one line to the standard output at a window's first paint event and then quits, through
 * an event filter that the window owns.
 */
#include "window/FirstPaintReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace jnh::app {

namespace {

class FirstPaintReport : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            std::fputs("painted\n", stdout);
            // Output to a pipe is buffered, so the reader would otherwise wait for the exit.
            std::fflush(stdout);
            watched->removeEventFilter(this);
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return false;
    }
};

} // namespace

void reportFirstPaintIfAsked(QWidget& window)
{
    if (qEnvironmentVariableIsSet("JINNANGHE_REPORT_FIRST_PAINT"))
        window.installEventFilter(new FirstPaintReport(&window));
}

} // namespace jnh::app
