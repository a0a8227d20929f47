/*
 * Runs Xandikos as a child process for as long as the object lives, and passes requests on to
 * RadicaleServer's client code. A failed start is kept as text in error_, which isRunning() reads.
 */
#include "support/XandikosServer.h"

#include "support/ServerProcess.h"

#include <QStandardPaths>

namespace jnh::test {

XandikosServer::XandikosServer()
{
    // Chosen first, since the command line, the wait for a connection and url() all need the same
    // port.
    port_ = freePort();
    error_ = startListening(process_, QStringLiteral("xandikos"),
                            {QStringLiteral("--directory"), folder_.path(QStringLiteral("store")),
                             QStringLiteral("--defaults"), QStringLiteral("--current-user-principal"),
                             QStringLiteral("/alice/"), QStringLiteral("--listen-address"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("--port"), QString::number(port_)},
                            port_);
}

XandikosServer::~XandikosServer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        // Waits for the process to be gone before the members are destroyed, folder_ with the
        // server's store among them.
        process_.waitForFinished(5000);
    }
}

bool XandikosServer::isInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xandikos")).isEmpty();
}

QUrl XandikosServer::url(const QString& path) const
{
    // The path goes in last, so an escape in it such as %2F is not taken for a place marker.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

RadicaleServer::Answer XandikosServer::request(const QByteArray& verb, const QString& path, const QByteArray& body,
                                               const QList<std::pair<QByteArray, QByteArray>>& headers) const
{
    return RadicaleServer::requestTo(url(path), verb, body, headers);
}

} // namespace jnh::test
