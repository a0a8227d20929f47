#include "cli/CommandLine.h"
#include "sync/SecretStore.h"
#include "session/Allocator.h"
#include "window/Application.h"
#include "session/DataFileLock.h"
#include "session/DataFilePath.h"
#include "window/DesktopEffects.h"
#include "window/FirstPaintReport.h"
#include "window/Program.h"
#include "window/SessionEnd.h"
#include "access/LoginDialog.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    jnh::app::tuneAllocator();

    // Bringing records in or taking them out needs no window: it runs over ssh and from cron.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (jnh::app::isCommandLineWork(arguments)) {
        QCoreApplication application(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        jnh::sync::KeychainStore secrets;
        return jnh::app::runCommandLine(QCoreApplication::arguments(), QCoreApplication::applicationFilePath(), out,
                                        err, jnh::app::askPasswordOnTerminal, secrets);
    }

    QApplication application(argc, argv);
    jnh::app::setUpApplication();

    // One running copy per data file: a second start brings the first to the front and ends.
    const QString dataPath = jnh::app::dataFilePath(QApplication::applicationFilePath());
    try {
        jnh::app::makeDataFolder(dataPath);
    } catch (const std::exception&) {
        // Reported by the start-up below, which needs the folder too.
    }
    jnh::app::DataFileLock lock(dataPath);
    if (lock.acquire() == jnh::app::DataFileLock::Outcome::HeldByRunningCopy) {
        lock.askOwnerToShow();
        return 0;
    }

    jnh::app::DesktopEffects effects;
    // The data file's session outlives every window that reads it.
    jnh::app::DataFileSession session;
    // A second start brings this one to the front, its login at the start included.
    std::unique_ptr<jnh::app::MainWindow> window;
    QObject::connect(&lock, &jnh::app::DataFileLock::showRequested, &lock,
                     [&window] { jnh::app::bringToFront(window.get()); });
    bool endedByUser = false;
    window = jnh::app::startProgram(effects, session, QApplication::applicationFilePath(), &endedByUser);
    if (!window)
        return endedByUser ? 0 : 1;
    // A first start made the file only now.
    lock.holdIdentity();
    // A logout, a SIGTERM or Ctrl+C saves as closing the window does.
    jnh::app::saveAndQuitAtSessionEnd(*window);
    jnh::app::reportFirstPaintIfAsked(*window);
    // The login dialog shows itself, or the main window at once when no password is set; a file
    // under the user's password was opened by the password itself.
    if (session.isPasswordKeyed())
        window->show();
    else
        new jnh::access::LoginDialog(effects, *window, session.data().user());
    const int status = QApplication::exec();
    // The windows go before the data; a login dialog still open goes with them.
    window.reset();
    jnh::access::deleteOpenLoginDialogs();
    return status;
}
