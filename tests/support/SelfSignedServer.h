#pragma once

#include <QSslCertificate>
#include <QSslServer>
#include <QString>
#include <QUrl>

namespace jnh::test {

// A home server with a certificate of its own (made for the tests alone, which no system trusts),
// on 127.0.0.1: every request that gets through the handshake is answered 401.
class SelfSignedServer {
public:
    SelfSignedServer();

    bool isListening() const { return listener_.isListening(); }
    QUrl url() const;
    // Its certificate's SHA-256 fingerprint, as the program shows it ("AB:CD:…").
    QString fingerprint() const;

private:
    QSslCertificate certificate_;
    QSslServer listener_;
};

} // namespace jnh::test
