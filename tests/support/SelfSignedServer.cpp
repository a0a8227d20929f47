/*
 * Serves one fixed answer over TLS with a certificate and key read from the test data folder. The
 * constructor's handlers run from the event loop, so it must turn in this thread for a connection
 * to be answered. If a file does not open or the port is not taken, the constructor returns early
 * and isListening() stays false.
 */
#include "support/SelfSignedServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>

namespace jnh::test {

SelfSignedServer::SelfSignedServer()
{
    QFile certificateFile(QStringLiteral(JNH_SYNC_TEST_DATA "/untrusted.crt"));
    QFile keyFile(QStringLiteral(JNH_SYNC_TEST_DATA "/untrusted.key"));
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return;
    certificate_ = QSslCertificate(&certificateFile, QSsl::Pem);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate_);
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
    listener_.setSslConfiguration(tls);
    if (!listener_.listen(QHostAddress::LocalHost, 0))
        return;
    // One signal can stand for several waiting connections, so the loop takes them until none is
    // left.
    QObject::connect(&listener_, &QSslServer::pendingConnectionAvailable, &listener_, [this] {
        while (QTcpSocket* socket = listener_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                // The zero length ends the answer at its headers, so the client need not wait for
                // the connection to close.
                socket->write("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n");
            });
        }
    });
}

QUrl SelfSignedServer::url() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(listener_.serverPort()));
}

QString SelfSignedServer::fingerprint() const
{
    // Bytes AB CD become "ab:cd", then "AB:CD"; the 32 bytes of SHA-256 give 95 characters.
    return QString::fromLatin1(certificate_.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

} // namespace jnh::test
