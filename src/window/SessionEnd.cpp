/*
 * Ends the program in order when the desktop session or a signal asks, and looks after text
 * rescued from a failed save. Signals travel from the handler through a pipe to a notifier in the
 * event loop, where they meet the session manager's request in one shared closing step. Recovery
 * files are found again by their name pattern beside the data file, less the names already
 * recorded as told.
 */
#include "window/SessionEnd.h"

#include "window/MainWindow.h"
#include "session/FilePreferences.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSessionManager>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <memory>

namespace jnh::app {

namespace {

// A signal handler gets no object, so the pipe is global to the process; -1 means not made yet. It
// stays open after a TerminationSignals object is gone, and a later one uses it again.
std::array<int, 2> signalPipe = {-1, -1};

void onSignal(int signalNumber)
{
    // Only what is safe in a signal handler: one write.
    const char byte = char(signalNumber);
    // A full pipe drops the byte instead of blocking, which is harmless: the bytes already waiting
    // wake the notifier.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // On failure the handlers are not installed, so the signals keep their former effect.
    // O_CLOEXEC keeps the pipe from programs started by this one.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // Reads until the pipe is empty; as it is non-blocking, the read then fails and ends the
        // loop instead of hanging the window.
        while (::read(signalPipe[0], &byte, 1) == 1)
            Q_EMIT received(int(byte));
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    struct sigaction action {};
    // The default action comes back, so from here on these signals end the process at once.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signalNumber, &action, nullptr);
}

void saveAndQuitAtSessionEnd(MainWindow& window)
{
    // Once: a second signal while the save runs (its waits run the event loop) changes nothing.
    auto ending = std::make_shared<bool>(false);
    const auto end = [&window, ending] {
        if (*ending)
            return;
        *ending = true;
        window.saveAtSessionEnd([] { QCoreApplication::exit(0); });
    };
    auto* termination = new TerminationSignals(&window);
    // The window as context drops the connection when it is destroyed, so the captured reference
    // is not used afterwards.
    QObject::connect(termination, &TerminationSignals::received, &window, end);
    // The session manager asks before a logout; nothing is asked back, the save runs at once.
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &window, [end](QSessionManager& manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
        end();
    });
}

QString writeRecoveryFile(const QString& dataFilePath, const QString& text)
{
    const QString path = dataFilePath + QStringLiteral(".recovered-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".txt");
    // The text goes to a temporary file that commit() renames, so a half-written file does not
    // appear under the final name. A failed write also makes commit() fail, which is why write()
    // is not checked.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Narrowed before the text is written, so that other users cannot read it meanwhile.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text.toUtf8());
    if (!file.commit())
        return {};
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

QStringList untoldRecoveryFiles(const QString& dataFilePath)
{
    const QFileInfo data(dataFilePath);
    const QStringList told = FilePreferences::toldRecoveryFiles(dataFilePath);
    QStringList untold;
    const QStringList names = data.dir().entryList({data.fileName() + QStringLiteral(".recovered-*.txt")}, QDir::Files,
                                                   QDir::Name);
    for (const QString& name : names) {
        if (!told.contains(name))
            untold << data.dir().absoluteFilePath(name);
    }
    return untold;
}

void markRecoveryFilesTold(const QString& dataFilePath, const QStringList& paths)
{
    QStringList told = FilePreferences::toldRecoveryFiles(dataFilePath);
    for (const QString& path : paths) {
        // Bare file names are stored, the same form untoldRecoveryFiles() compares; repeats are
        // skipped.
        if (const QString name = QFileInfo(path).fileName(); !told.contains(name))
            told << name;
    }
    FilePreferences::setToldRecoveryFiles(dataFilePath, told);
}

} // namespace jnh::app
