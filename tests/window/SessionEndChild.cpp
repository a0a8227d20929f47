// The real main window on the data file beside the executable path given, with the desktop
// session's end wired as the program wires it: it adds a memo, types the given text into it without
// saving, says "typed" and waits for its end.
#include "window/DesktopEffects.h"
#include "window/Program.h"
#include "window/SessionEnd.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: session_end_child EXECUTABLE-PATH TEXT\n", stderr);
        return 2;
    }
    jnh::app::DesktopEffects effects;
    jnh::app::DataFileSession session;
    std::unique_ptr<jnh::app::MainWindow> window = jnh::app::startProgram(effects, session, arguments[1]);
    if (!window)
        return 1;
    window->show();
    jnh::app::saveAndQuitAtSessionEnd(*window);
    auto* add = window->findChild<QPushButton*>(QStringLiteral("Button_bwlzj"));
    auto* content = window->findChild<QWidget*>(QStringLiteral("DBMemo_bwl_nr"));
    if (!add || !content)
        return 1;
    QTest::mouseClick(add, Qt::LeftButton);
    content->setFocus();
    // Chinese is typed through the input method: it hands the text over as a commit.
    auto* editor = content->focusProxy() ? content->focusProxy() : content;
    QInputMethodEvent typed;
    typed.setCommitString(arguments[2]);
    QApplication::sendEvent(editor, &typed);
    std::fputs("typed\n", stdout);
    std::fflush(stdout);
    const int status = QApplication::exec();
    window.reset();
    return status;
}
