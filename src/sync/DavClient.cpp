/*
 * Sends WebDAV requests with the account's password and hands each answer to a callback as a
 * DavReply. An address is checked before anything goes out; after that, signal handlers share one
 * Flight per request, which gathers the body and the first reason for stopping. Size limits, the
 * deadline and disk trouble all end through the same abort, and the finished handler alone turns
 * the Flight and the network's state into the answer. A certificate with errors is accepted only
 * when its fingerprint equals the trusted one. Requests still running when the client is destroyed
 * are dropped without their callback.
 */
#include "sync/DavClient.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>
#include <QTemporaryFile>
#include <QTimer>

#include <cctype>
#include <memory>

namespace jnh::sync {

namespace {

bool isLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Upper-case pairs with colons between them, the form normalFingerprint() also produces; the two
// are compared as text.
QString fingerprintOf(const QSslCertificate& certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

// What is wrong with a certificate, in the user's words.
QString troubleOf(const QSslError& error, const QString& host)
{
    switch (error.error()) {
    case QSslError::CertificateExpired:
        return QStringLiteral("证书已经过期（%1 到期）")
            .arg(error.certificate().expiryDate().toLocalTime().toString(QStringLiteral("yyyy-MM-dd")));
    case QSslError::CertificateNotYetValid:
        return QStringLiteral("证书还没有生效（%1 起）")
            .arg(error.certificate().effectiveDate().toLocalTime().toString(QStringLiteral("yyyy-MM-dd")));
    case QSslError::HostNameMismatch:
        return QStringLiteral("证书是发给另一个名字的，不是 %1").arg(host);
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
        return QStringLiteral("证书是服务器自己签发的，不是受信任的机构签发的");
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return QStringLiteral("证书不是受信任的机构签发的");
    case QSslError::CertificateRevoked:
        return QStringLiteral("证书已被吊销");
    default:
        return QStringLiteral("证书有问题（%1）").arg(error.errorString());
    }
}

QString certificateTrouble(const QList<QSslError>& errors, const QString& host, const QString& fingerprint,
                           const QString& trusted)
{
    QStringList why;
    for (const QSslError& error : errors)
        why << troubleOf(error, host);
    // Several errors can share one sentence: a missing local issuer and an unverifiable first
    // certificate both read as not signed by a trusted authority.
    why.removeDuplicates();
    QString text = QStringLiteral("服务器的证书不可信：%1").arg(why.join(QStringLiteral("；")));
    if (!trusted.isEmpty() && !fingerprint.isEmpty())
        text += QStringLiteral("。证书换过了：信任的是 %1，服务器现在的是 %2").arg(trusted, fingerprint);
    else if (!fingerprint.isEmpty())
        text += QStringLiteral("。证书的 SHA-256 指纹：%1").arg(fingerprint);
    return text;
}

constexpr qint64 kPiece = 1024 * 1024; // read from the network at once

// Rounds down to whole megabytes: 1.5 MB is shown as 1.
QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

// One request under way: what came of its answer so far, and why it was stopped.
struct Flight {
    // Text is set here when the TLS errors were not accepted; the finished handler tests it before
    // anything else.
    QString certificate;
    QString fingerprint; // of a refused certificate
    // The client's own reason for aborting. Once it is set, no further bytes are taken.
    QString stopped;
    QByteArray body;
    // Counts spooled bytes as well, which never reach `body`.
    qint64 received = 0;
    bool tooLarge = false;
    std::shared_ptr<QTemporaryFile> file; // a listing's body
};

} // namespace

DavClient::DavClient(QString user, QString password, QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), user_(std::move(user)), password_(std::move(password))
{
}

DavClient::~DavClient()
{
    abortAll();
}

// An empty result means the address may be used. Messages leave out user name and password, which
// a typed URL can contain.
QString DavClient::refusalOf(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("“%1”不是服务器的地址").arg(url.toString(QUrl::RemoveUserInfo));
    if (url.scheme() == QLatin1String("https"))
        return {};
    if (url.scheme() == QLatin1String("http")) {
        if (isLoopback(url.host()))
            return {};
        return QStringLiteral("“%1”不加密（http），密码会明文传过网络：只有本机的服务器可以用 http，"
                              "其他服务器请用 https 地址")
            .arg(url.toString(QUrl::RemoveUserInfo));
    }
    return QStringLiteral("“%1”不是 http 或 https 地址").arg(url.toString(QUrl::RemoveUserInfo));
}

namespace {

// An https request that met a server speaking plain http: OpenSSL reads the server's HTTP answer as
// a record of a wrong version. On this machine's own server, the address to type instead; else none,
// and nothing is ever tried over http unasked.
QUrl plainAddressOf(const QUrl& url, const QNetworkReply* reply)
{
    if (url.scheme() != QLatin1String("https") || reply->error() != QNetworkReply::SslHandshakeFailedError
        || !reply->errorString().contains(QLatin1String("wrong version number"), Qt::CaseInsensitive)
        || !isLoopback(url.host()))
        return {};
    // The port stays, as the server answered there, and a path such as /.well-known/carddav is
    // shortened to / for the address to type.
    QUrl plain = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    plain.setScheme(QStringLiteral("http"));
    if (plain.path().startsWith(QLatin1String("/.well-known/")))
        plain.setPath(QStringLiteral("/"));
    return plain;
}

} // namespace

void DavClient::trustCertificate(const QString& fingerprint)
{
    // Comparing the normal form keeps the connections when the same fingerprint is merely typed
    // differently. Text that is no fingerprint becomes empty, which means that no certificate is
    // trusted.
    const QString trusted = normalFingerprint(fingerprint);
    if (trusted == trusted_)
        return;
    trusted_ = trusted;
    // A connection kept open was let through under the old trust: the next request shakes hands anew.
    network_->clearConnectionCache();
}

QString DavClient::normalFingerprint(const QString& fingerprint)
{
    // Hex digits, as typed with or without colons or spaces; anything else is no fingerprint.
    QString hex;
    for (const QChar c : fingerprint) {
        if (c == QLatin1Char(':') || c.isSpace())
            continue;
        if (!isxdigit(c.unicode()) || c.unicode() > 0x7F)
            return {};
        hex += c.toUpper();
    }
    // SHA-256 has 32 bytes, so 64 digits; a SHA-1 fingerprint with its 40 is turned down.
    if (hex.size() != 64)
        return {};
    QStringList pairs;
    // Puts the colons back: ab12... becomes AB:12:...
    for (qsizetype i = 0; i < hex.size(); i += 2)
        pairs << hex.mid(i, 2);
    return pairs.join(QLatin1Char(':'));
}

QUrl DavClient::addressOf(const QString& typed)
{
    const QString text = typed.trimmed();
    // Looks for "://" and not just a colon, since in host:8443/dav the colon belongs to the port.
    // Without a scheme https is assumed, never http.
    if (text.contains(QLatin1String("://")))
        return QUrl(text);
    return QUrl(QStringLiteral("https://") + text);
}

QString DavClient::originOf(const QUrl& url)
{
    // Filling in the default port makes an https address with :443 and one without it the same
    // origin.
    const int port = url.port(url.scheme() == QLatin1String("https")      ? 443
                                  : url.scheme() == QLatin1String("http") ? 80
                                                                          : -1);
    return QStringLiteral("%1://%2:%3").arg(url.scheme().toLower(), url.host().toLower()).arg(port);
}

void DavClient::send(const QByteArray& verb, const QUrl& url, const QByteArray& body, const Headers& headers,
                     std::function<void(const DavReply&)> done)
{
    request(verb, url, body, headers, false, std::move(done));
}

// Only an answer with status 207 goes to a temporary file; any other status still arrives in
// `body`, under the smaller answer's limit.
void DavClient::spool(const QByteArray& verb, const QUrl& url, const QByteArray& body, const Headers& headers,
                      std::function<void(const DavReply&)> done)
{
    request(verb, url, body, headers, true, std::move(done));
}

// A refused address calls `done` before this method returns; otherwise `done` runs from the
// finished handler, and not at all after abortAll().
void DavClient::request(const QByteArray& verb, const QUrl& url, const QByteArray& body, const Headers& headers,
                        bool spooling, std::function<void(const DavReply&)> done)
{
    QString refusal = refusalOf(url);
    // Every request carries the password, so once origin_ is set, scheme, host and port must all
    // match it. While it is empty this check is off.
    if (refusal.isEmpty() && !origin_.isEmpty() && originOf(url) != origin_)
        refusal = QStringLiteral("“%1”不在账户的服务器上：密码只发给 %2，这个请求没有发出")
                      .arg(url.toString(QUrl::RemoveUserInfo), origin_);
    if (!refusal.isEmpty()) {
        DavReply reply;
        reply.failure = refusal;
        done(reply);
        return;
    }
    QNetworkRequest request(url);
    // Followed automatically, a redirect would skip the address checks above. The target is handed
    // to the caller as `location` instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Limits the time without any data moving; the deadline below limits the whole exchange,
    // however steadily it trickles.
    request.setTransferTimeout(limits_.silenceMs);
    // Sent unasked with the first request, without waiting for a 401.
    request.setRawHeader("Authorization", "Basic " + (user_ + QLatin1Char(':') + password_).toUtf8().toBase64());
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = network_->sendCustomRequest(request, verb, body);
    replies_.append(reply);
    auto flight = std::make_shared<Flight>();
    const QString host = url.host();
    // The first reason wins. It must be recorded before abort(), which emits finished, whose
    // handler reads it.
    const auto stop = [reply, flight](const QString& why) {
        if (flight->stopped.isEmpty())
            flight->stopped = why;
        reply->abort();
    };

    // A large upload is given the time to go; an answer is given the same time whatever its size.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
    // One more second for each full 256 KB of upload: a body of 10 MB adds 40 seconds, one below
    // 256 KB adds none. This value is for the message; the timer is set from the same sum in
    // milliseconds.
    const int seconds = limits_.deadlineMs / 1000 + int(body.size() / (256 * 1024));
    deadline->start(limits_.deadlineMs + int(body.size() / (256 * 1024)) * 1000);
    connect(deadline, &QTimer::timeout, reply, [stop, host, seconds] {
        stop(QStringLiteral("服务器 %1 在 %2 秒内没有回答完，已停止").arg(host).arg(seconds));
    });

    // Evaluated anew at each use, because the status is known only once the headers have arrived.
    const auto spooled = [reply, spooling] {
        return spooling && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 207;
    };
    const auto limitOf = [this, spooled] { return spooled() ? limits_.largestListing : limits_.largestAnswer; };
    const auto tooLarge = [](qint64 limit) {
        return QStringLiteral("服务器的回答太大（超过 %1 MB），已停止").arg(megabytes(limit));
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, flight, stop, limitOf, tooLarge] {
        // Refuses an announced size before the body is fetched. A missing header reads as 0 and
        // passes, leaving the bytes counted below to decide.
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (length > limitOf()) {
            flight->tooLarge = true;
            stop(tooLarge(limitOf()));
        }
    });
    const auto consume = [flight, stop, limitOf, tooLarge, spooled](const QByteArray& chunk) {
        if (chunk.isEmpty() || !flight->stopped.isEmpty())
            return;
        flight->received += chunk.size();
        if (flight->received > limitOf()) {
            flight->tooLarge = true;
            return stop(tooLarge(limitOf()));
        }
        if (spooled()) {
            // The file is made with the first chunk, so a 207 without a body has none.
            if (!flight->file) {
                flight->file = std::make_shared<QTemporaryFile>();
                if (!flight->file->open())
                    return stop(QStringLiteral("无法写临时文件：%1").arg(flight->file->errorString()));
            }
            if (flight->file->write(chunk) != chunk.size())
                return stop(QStringLiteral("无法写临时文件：%1").arg(flight->file->errorString()));
            return;
        }
        flight->body += chunk;
    };
    // What the network holds is measured before it is read, and read a piece at a time: no copy is
    // ever made of more than the limit allows.
    const auto drain = [reply, flight, stop, limitOf, tooLarge, consume] {
        while (flight->stopped.isEmpty() && reply->bytesAvailable() > 0) {
            // With a limit of 10 MB, 9 MB received and 2 MB waiting, the sum of 11 stops the
            // request before those 2 are read.
            if (flight->received + reply->bytesAvailable() > limitOf()) {
                flight->tooLarge = true;
                return stop(tooLarge(limitOf()));
            }
            consume(reply->read(kPiece));
        }
    };
    connect(reply, &QNetworkReply::readyRead, this, drain);
    connect(reply, &QNetworkReply::sslErrors, this, [this, reply, flight, host](const QList<QSslError>& errors) {
        const QSslCertificate peer = reply->sslConfiguration().peerCertificate();
        QString fingerprint = peer.isNull() ? QString() : fingerprintOf(peer);
        // Without a peer certificate in the configuration, the first error that carries one
        // supplies the fingerprint.
        for (const QSslError& error : errors) {
            if (fingerprint.isEmpty() && !error.certificate().isNull())
                fingerprint = fingerprintOf(error.certificate());
        }
        // The one certificate the user trusts, and only for what is wrong with it as such (its
        // signer, its dates, its name): never for a certificate that is not the same.
        if (!trusted_.isEmpty() && fingerprint == trusted_) {
            // Covers just the errors listed here and lets the handshake go on. Without this call
            // Qt ends the request, and the finished handler reports the text stored below.
            reply->ignoreSslErrors(errors);
            return;
        }
        flight->certificate = certificateTrouble(errors, host, fingerprint, trusted_);
        flight->fingerprint = fingerprint;
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, flight, host, url, drain, done = std::move(done)] {
        // Taken off the list before `done` runs, so a callback that calls abortAll() does not meet
        // this reply again.
        replies_.removeOne(reply);
        reply->deleteLater();
        // The last bytes may still be unread when finished arrives. After a stop or a refused
        // certificate they are not wanted.
        if (flight->stopped.isEmpty() && flight->certificate.isEmpty() && reply->isOpen())
            drain();
        DavReply answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = std::move(flight->body);
        // The file was just written to its end; it is rewound so that the reader starts at the
        // first byte.
        if (flight->file && flight->file->seek(0))
            answer.spooled = std::move(flight->file);
        answer.etag = reply->rawHeader("ETag");
        // Location may be relative, so it is resolved against the address of the reply.
        if (reply->hasRawHeader("Location"))
            answer.location = reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        // The order of the cases matters: an abort by `stop` also leaves OperationCanceledError,
        // which further down is taken for the silence limit.
        if (!flight->certificate.isEmpty()) {
            answer.certificateRefused = true;
            answer.certificate = flight->fingerprint;
            answer.failure = flight->certificate;
            answer.status = 0;
        } else if (!flight->stopped.isEmpty()) {
            answer.failure = flight->stopped;
            answer.tooLarge = flight->tooLarge;
            answer.status = 0;
            answer.body.clear();
        } else if (reply->error() == QNetworkReply::OperationCanceledError) {
            answer.failure =
                QStringLiteral("服务器 %1 有 %2 秒没有任何回答，已停止").arg(host).arg(limits_.silenceMs / 1000);
        } else if (const QUrl plain = plainAddressOf(url, reply); !plain.isEmpty()) {
            answer.failure = QStringLiteral("服务器 %1 用的是不加密的 http，不是 https。本机的服务器可以用 http："
                                            "请填写 %2")
                                 .arg(QStringLiteral("%1:%2").arg(host).arg(url.port(443)), plain.toString());
        } else if (answer.status == 0 || (reply->error() != QNetworkReply::NoError && reply->error() < 200)) {
            // The network failed, before the answer or in the middle of it: what came is no answer.
            answer.failure = QStringLiteral("连不上服务器 %1：%2").arg(host, reply->errorString());
        }
        // With a failure the status is 0 and neither body nor file is passed on. A status such as
        // 404 is no failure: Qt numbers such errors from 201 up, so the caller gets status and
        // body.
        if (!answer.failure.isEmpty()) {
            answer.status = 0;
            answer.body.clear();
            answer.spooled.reset();
        }
        done(answer);
    });
}

void DavClient::abortAll()
{
    // The member list is emptied first, so the loop runs over a copy that nothing else changes.
    const QList<QNetworkReply*> replies = std::exchange(replies_, {});
    for (QNetworkReply* reply : replies) {
        // Must come before abort(), which would otherwise run the finished handler and with it
        // `done`. That handler no longer deletes the reply, so it is done here.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

} // namespace jnh::sync
