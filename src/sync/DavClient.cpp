#include "sync/DavClient.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>

#include <memory>

namespace jnh::sync {

namespace {

constexpr int kTransferTimeoutMs = 30000;

bool isLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString fingerprintOf(const QSslCertificate& certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

QString certificateTrouble(const QList<QSslError>& errors)
{
    QStringList why;
    QString fingerprint;
    for (const QSslError& error : errors) {
        why << error.errorString();
        if (fingerprint.isEmpty() && !error.certificate().isNull())
            fingerprint = fingerprintOf(error.certificate());
    }
    why.removeDuplicates();
    QString text = QStringLiteral("服务器的证书不可信：%1").arg(why.join(QStringLiteral("；")));
    if (!fingerprint.isEmpty())
        text += QStringLiteral("。证书的 SHA-256 指纹：%1").arg(fingerprint);
    return text;
}

} // namespace

DavClient::DavClient(QString user, QString password, QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), user_(std::move(user)), password_(std::move(password))
{
}

DavClient::~DavClient()
{
    abortAll();
}

QString DavClient::refusalOf(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("“%1”不是服务器的地址").arg(url.toString());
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

QUrl DavClient::addressOf(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.contains(QLatin1String("://")))
        return QUrl(text);
    return QUrl(QStringLiteral("https://") + text);
}

void DavClient::send(const QByteArray& verb, const QUrl& url, const QByteArray& body, const Headers& headers,
                     std::function<void(const DavReply&)> done)
{
    if (const QString refusal = refusalOf(url); !refusal.isEmpty()) {
        DavReply reply;
        reply.failure = refusal;
        done(reply);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setRawHeader("Authorization", "Basic " + (user_ + QLatin1Char(':') + password_).toUtf8().toBase64());
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = network_->sendCustomRequest(request, verb, body);
    replies_.append(reply);
    auto certificate = std::make_shared<QString>();
    connect(reply, &QNetworkReply::sslErrors, this,
            [certificate](const QList<QSslError>& errors) { *certificate = certificateTrouble(errors); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, certificate, done = std::move(done)] {
        replies_.removeOne(reply);
        reply->deleteLater();
        DavReply answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.etag = reply->rawHeader("ETag");
        if (reply->hasRawHeader("Location"))
            answer.location = reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        if (!certificate->isEmpty()) {
            answer.certificateRefused = true;
            answer.failure = *certificate;
            answer.status = 0;
        } else if (answer.status == 0) {
            answer.failure = QStringLiteral("连不上服务器 %1：%2").arg(reply->url().host(), reply->errorString());
        }
        done(answer);
    });
}

void DavClient::abortAll()
{
    const QList<QNetworkReply*> replies = std::exchange(replies_, {});
    for (QNetworkReply* reply : replies) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

} // namespace jnh::sync
