/*
 * Picks a port for a test's server and starts the program, then tries connections to that port
 * until one succeeds, the program ends or the time is up.
 */
#include "support/ServerProcess.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace jnh::test {

int freePort()
{
    // Port 0 lets the system choose; the probe closes on return, which frees the port for the
    // server.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString startListening(QProcess& process, const QString& program, const QStringList& arguments, int port)
{
    // Merged, so that readAll() below also returns what the program wrote to standard error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return program + QStringLiteral(" did not start: ") + process.errorString();
    const bool up = QTest::qWaitFor(
        [&] {
            // True only ends the wait early for a program that has exited; the state check below
            // turns it into an error.
            if (process.state() != QProcess::Running)
                return true;
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(port));
            return socket.waitForConnected(100);
        },
        10000);
    if (!up || process.state() != QProcess::Running)
        return program + QStringLiteral(" is not answering: ") + QString::fromUtf8(process.readAll());
    return {};
}

} // namespace jnh::test
