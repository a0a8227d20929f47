#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

namespace jnh::sync {

// A server's answer, or why there was none.
struct DavReply {
    int status = 0; // HTTP status; 0 when no answer came
    QByteArray body;
    QByteArray etag; // of a PUT or GET, with its quotes; empty when the server sent none
    QUrl location;   // of a redirect
    QString failure; // no answer: the network's or the certificate's trouble, in Chinese
    bool certificateRefused = false;
    QString certificate;   // the refused certificate's SHA-256 fingerprint, to offer trusting it
    bool tooLarge = false; // stopped at the limit of what is read
    // The body of a 207 answer to spool(), written to a file of its own instead of `body`.
    std::shared_ptr<QTemporaryFile> spooled;

    bool ok() const { return status >= 200 && status < 300; }
};

// How much of a server's answer is read, and for how long, before the request is given up.
struct DavLimits {
    qint64 largestAnswer = 64LL * 1024 * 1024;   // an answer held whole
    qint64 largestListing = 256LL * 1024 * 1024; // a listing, spooled to a file and never held
    int deadlineMs = 60000;                      // for a whole request, its answer included
    int silenceMs = 30000;                       // without a byte either way
};

// WebDAV requests to one server with one user's password, asynchronous on the calling thread
// through Qt Network. The password goes only to HTTPS addresses, or over plain HTTP to this machine,
// and, once kept to an origin, only there. A certificate Qt does not trust stops the request; the
// failure names what is wrong with it and its SHA-256 fingerprint, and nothing is ever accepted
// silently. No answer is read past its limit or its deadline.
class DavClient : public QObject {
    Q_OBJECT
public:
    DavClient(QString user, QString password, QObject* parent = nullptr);
    ~DavClient() override;

    // Why the address may not carry a password; empty when it may.
    static QString refusalOf(const QUrl& url);
    // A host name, or an address without a scheme, as the HTTPS address it stands for.
    static QUrl addressOf(const QString& typed);
    // Scheme, host and port: where a password may go once it went to `url`.
    static QString originOf(const QUrl& url);

    // From now on no request leaves for another origin than `url`'s.
    void keepTo(const QUrl& url) { origin_ = originOf(url); }
    // Trusts exactly the certificate of this SHA-256 fingerprint ("AB:CD:…", letter case and colons
    // aside) where Qt trusts none: a home server's own. Any other certificate Qt does not trust is
    // refused as ever, a changed one with both fingerprints.
    void trustCertificate(const QString& fingerprint);
    // "AB:CD:…" in capitals; empty for what is no SHA-256 fingerprint.
    static QString normalFingerprint(const QString& fingerprint);
    void setLimits(const DavLimits& limits) { limits_ = limits; }
    const DavLimits& limits() const { return limits_; }

    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    void send(const QByteArray& verb, const QUrl& url, const QByteArray& body, const Headers& headers,
              std::function<void(const DavReply&)> done);
    // As send(), but the body of a 207 answer (a listing of any length) goes to a temporary file as
    // it arrives, so that it is never held: the network hands it over faster than it can be read.
    void spool(const QByteArray& verb, const QUrl& url, const QByteArray& body, const Headers& headers,
               std::function<void(const DavReply&)> done);
    // Stops every request under way; their callbacks are not called.
    void abortAll();
    int pending() const { return int(replies_.size()); }

private:
    void request(const QByteArray& verb, const QUrl& url, const QByteArray& body, const Headers& headers, bool spooling,
                 std::function<void(const DavReply&)> done);

    QNetworkAccessManager* network_;
    QString user_;
    QString password_;
    QString origin_;
    QString trusted_;
    DavLimits limits_;
    QList<QNetworkReply*> replies_;
};

} // namespace jnh::sync
