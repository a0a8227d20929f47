/*
 * Runs a radicale process on a loopback port and sends it HTTP requests, each waiting for its
 * answer. The constructors lead to configure(), which writes the user and config files and only
 * then calls start(), as the process reads them. restart() uses the same port, config and storage
 * folder again, so addresses given out earlier stay valid. The requests carry one fixed login,
 * which is also what the user file holds.
 */
#include "support/RadicaleServer.h"

#include "support/ServerProcess.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace jnh::test {

namespace {

// A short write counts as a failure too. An existing file is replaced.
bool write(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

RadicaleServer::RadicaleServer() : RadicaleServer(QString(), QString()) {}

RadicaleServer::RadicaleServer(const QString& storageModule, const QString& modulePath)
{
    configure(storageModule, modulePath, true);
}

RadicaleServer::RadicaleServer(WithoutPasswords)
{
    configure(QString(), QString(), false);
}

void RadicaleServer::configure(const QString& storageModule, const QString& modulePath, bool passwords)
{
    // Chosen once: the config, the wait in start() and url() must agree on it.
    port_ = freePort();
    const QString config = folder_.path(QStringLiteral("config"));
    const QString users = folder_.path(QStringLiteral("users"));
    write(users, (user() + QLatin1Char(':') + password() + QLatin1Char('\n')).toUtf8());
    // The section brings its own heading, as it is placed between [server] and [rights]. Without
    // passwords the user file is still written, but the config does not name it.
    const QString auth = passwords
        ? QStringLiteral("[auth]\ntype = htpasswd\nhtpasswd_filename = %1\nhtpasswd_encryption = plain\n").arg(users)
        : QStringLiteral("[auth]\ntype = none\n");
    // Ends up below filesystem_folder and so inside [storage]; a key belongs to the heading above
    // it. When empty, Radicale uses its default storage.
    const QString storage = storageModule.isEmpty() ? QString() : QStringLiteral("type = %1\n").arg(storageModule);
    write(config,
          QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n%2"
                         "[rights]\ntype = owner_only\n"
                         "[storage]\nfilesystem_folder = %3\n%4"
                         "[logging]\nlevel = warning\n")
              .arg(QString::number(port_), auth, folder_.path(QStringLiteral("collections")), storage)
              .toUtf8());
    // Lets Python find the storage module. It has to be set before start(), and it begins from the
    // system's environment so that PATH and the rest are kept; an existing PYTHONPATH is replaced.
    if (!modulePath.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PYTHONPATH"), modulePath);
        process_.setProcessEnvironment(environment);
    }
    start();
}

void RadicaleServer::start()
{
    error_ = startListening(process_, QStringLiteral("radicale"),
                            {QStringLiteral("--config"), folder_.path(QStringLiteral("config"))}, port_);
}

RadicaleServer::~RadicaleServer()
{
    kill();
}

// Does nothing when the process has ended already, so the destructor may follow a test's own
// kill(). The wait, 5 seconds at most, lets the process go and free its port before restart() asks
// for it again.
void RadicaleServer::kill()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool RadicaleServer::restart()
{
    kill();
    start();
    return isRunning();
}

// Both requests are sent even when the first fails. Only 201 counts, so a collection that already
// exists makes this false.
bool RadicaleServer::makeCollections() const
{
    const int contacts =
        request("MKCOL", QStringLiteral("/alice/contacts/"),
                QStringLiteral("<?xml version=\"1.0\"?><mkcol xmlns=\"DAV:\" "
                               "xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><set><prop><resourcetype><collection/>"
                               "<C:addressbook/></resourcetype><displayname>通讯录</displayname></prop></set></mkcol>")
                    .toUtf8())
            .status;
    const int tasks = request("MKCALENDAR", QStringLiteral("/alice/tasks/"),
                              QStringLiteral(
                                  "<?xml version=\"1.0\"?><C:mkcalendar xmlns=\"DAV:\" "
                                  "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><set><prop><displayname>任务</displayname>"
                                  "<C:supported-calendar-component-set><C:comp name=\"VTODO\"/>"
                                  "</C:supported-calendar-component-set></prop></set></C:mkcalendar>")
                                  .toUtf8())
                          .status;
    return contacts == 201 && tasks == 201;
}

QUrl RadicaleServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

// Names compare without regard to case, and the first match wins.
QByteArray RadicaleServer::Answer::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

RadicaleServer::Answer RadicaleServer::request(const QByteArray& verb, const QString& path, const QByteArray& body,
                                               const QList<std::pair<QByteArray, QByteArray>>& headers) const
{
    return requestTo(url(path), verb, body, headers);
}

// Turns Qt's asynchronous request into a call that waits. Other events of this thread are still
// handled meanwhile, so objects of the test may change during it.
RadicaleServer::Answer RadicaleServer::requestTo(const QUrl& url, const QByteArray& verb, const QByteArray& body,
                                                 const QList<std::pair<QByteArray, QByteArray>>& headers)
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // A redirect comes back to the caller as it is instead of being followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Sent at once, without waiting for a 401 to ask for it.
    request.setRawHeader("Authorization", "Basic " + (user() + QLatin1Char(':') + password()).toUtf8().toBase64());
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml; charset=utf-8"));
    // Set last, so a header given by the caller replaces one set above, such as the content type.
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = network.sendCustomRequest(request, verb, body);
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    // Bound to the loop, so after an early answer the timer cannot reach a loop that is gone.
    QTimer::singleShot(10000, &wait, &QEventLoop::quit);
    wait.exec();
    Answer answer;
    // After 10 seconds without an end the Answer keeps its defaults. A failed connection also
    // counts as finished; having no HTTP status, it gives 0.
    if (reply->isFinished()) {
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.headers = reply->rawHeaderPairs();
    }
    reply->deleteLater();
    return answer;
}

} // namespace jnh::test
