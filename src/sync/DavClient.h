#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace jnh::sync {

// A server's answer, or why there was none.
struct DavReply {
    int status = 0; // HTTP status; 0 when no answer came
    QByteArray body;
    QByteArray etag; // of a PUT or GET, with its quotes; empty when the server sent none
    QUrl location;   // of a redirect
    QString failure; // no answer: the network's or the certificate's trouble, in Chinese
    bool certificateRefused = false;

    bool ok() const { return status >= 200 && status < 300; }
};

// WebDAV requests to one server with one user's password, asynchronous on the calling thread
// through Qt Network. The password goes only to HTTPS addresses, or over plain HTTP to this machine.
// A certificate Qt does not trust stops the request; the failure names what is wrong with it and its
// SHA-256 fingerprint, and nothing is ever accepted silently.
class DavClient : public QObject {
    Q_OBJECT
public:
    DavClient(QString user, QString password, QObject* parent = nullptr);
    ~DavClient() override;

    // Why the address may not carry a password; empty when it may.
    static QString refusalOf(const QUrl& url);
    // A host name, or an address without a scheme, as the HTTPS address it stands for.
    static QUrl addressOf(const QString& typed);

    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    void send(const QByteArray& verb, const QUrl& url, const QByteArray& body, const Headers& headers,
              std::function<void(const DavReply&)> done);
    // Stops every request under way; their callbacks are not called.
    void abortAll();
    int pending() const { return int(replies_.size()); }

private:
    QNetworkAccessManager* network_;
    QString user_;
    QString password_;
    QList<QNetworkReply*> replies_;
};

} // namespace jnh::sync
