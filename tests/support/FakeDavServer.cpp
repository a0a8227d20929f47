/*
 * Accepts connections on a loopback port, cuts the incoming bytes into HTTP requests, records each
 * one and writes an answer back. take() asks misbehave first and falls back on answer(), which
 * passes REPORT and collection PROPFIND on to listing() or multiget() and handles the single-item
 * verbs itself; send() turns the Answer into bytes. Items and deletions share one counter,
 * version_, which put() and remove() raise. Sync tokens carry that counter, so a listing is a
 * comparison of versions. The work is driven by socket signals, so the thread that made the server
 * must run its event loop.
 */
#include "support/FakeDavServer.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace jnh::test {

namespace {

// The closing slash matters: with it the prefix test below cannot take "/alice/contacts2/x" for an
// item of the address book.
const QString kCollections[] = {QStringLiteral("/alice/contacts/"), QStringLiteral("/alice/tasks/")};

// The collection a path lies in, the collection's own path included; empty for a path outside
// both, such as "/alice/".
QString collectionOf(const QString& path)
{
    for (const QString& collection : kCollections) {
        if (path.startsWith(collection))
            return collection;
    }
    return {};
}

// A status without a case of its own, such as the 405 of answer(), gets a neutral word; HTTP gives
// the phrase no meaning for the client.
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 207:
        return "Multi-Status";
    case 301:
        return "Moved Permanently";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 412:
        return "Precondition Failed";
    case 507:
        return "Insufficient Storage";
    default:
        return "Status";
    }
}

} // namespace

// Names compare without regard to case, as HTTP has it. The first of several equal names wins, and
// an absent header looks the same as an empty one.
QByteArray FakeDavServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

FakeDavServer::FakeDavServer()
{
    // Port 0 lets the system pick a free port, so servers of tests running at once do not collide;
    // url() and origin() read the chosen port back from the listener.
    listener_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&listener_, &QTcpServer::newConnection, &listener_, [this] {
        // One signal may stand for several waiting connections, so they are taken until none is
        // left.
        while (QTcpSocket* socket = listener_.nextPendingConnection())
            take(socket);
    });
}

FakeDavServer::~FakeDavServer() = default;

QUrl FakeDavServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(listener_.serverPort()).arg(path));
}

QString FakeDavServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(listener_.serverPort());
}

void FakeDavServer::take(QTcpSocket* socket)
{
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes not yet made into a request, one buffer for each connection. The handler below shares
    // its ownership, so it lives as long as the connection between socket and handler.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        // One read may bring several requests or only part of one. A part stays in the buffer
        // untouched and is parsed again from its start when more bytes arrive.
        for (;;) {
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            // Splitting at LF leaves the CR on each line; the trimmed() calls below take it off.
            const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
            Request request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.verb = first.value(0);
            request.rawPath = first.value(1);
            request.path = QUrl::fromPercentEncoding(request.rawPath);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon < 0)
                    continue;
                request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
                if (lines[i].left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = lines[i].mid(colon + 1).trimmed().toLongLong();
            }
            // The 4 is the blank line, CR LF CR LF. With a head of 100 bytes and a Content-Length
            // of 20 the request is whole at 124 bytes; until then nothing is removed or recorded.
            if (buffer->size() < headEnd + 4 + length)
                return;
            request.body = buffer->mid(headEnd + 4, length);
            buffer->remove(0, headEnd + 4 + length);
            // Recorded before it is answered, so a test also finds the requests that got a strange
            // answer or none.
            requests.push_back(request);
            // An empty std::function must not be called, hence the test. When misbehave gives an
            // answer, answer() does not run, so a PUT answered that way stores nothing by itself.
            std::optional<Answer> odd = misbehave ? misbehave(request) : std::nullopt;
            send(socket, odd ? *odd : answer(request));
        }
    });
}

void FakeDavServer::send(QTcpSocket* socket, const Answer& answer)
{
    // The socket stays open, so the client has to give up by its own timeout.
    if (answer.way == Answer::Way::Silent)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    if (answer.way == Answer::Way::Endless) {
        head += "Content-Type: application/xml\r\nTransfer-Encoding: chunked\r\n\r\n";
        socket->write(head);
        // A chunk begins with its size in hexadecimal: 64 * 1024 bytes are written as "10000".
        const QByteArray chunk = QByteArray::number(64 * 1024, 16) + "\r\n" + QByteArray(64 * 1024, ' ') + "\r\n";
        // Past any limit a test sets, and never ended: the client sees no end.
        socket->write(chunk.repeated(64));
        return;
    }
    // Zero is a claim too; only a negative value means the real size. Claiming 100 for a body of
    // 10 leaves the client waiting for 90 bytes that do not come.
    const qint64 length = answer.claimedLength >= 0 ? answer.claimedLength : answer.body.size();
    head += "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
    if (answer.way == Answer::Way::Trickle) {
        socket->write(head);
        // A child of the socket, so it goes with it and no tick writes to a connection that is
        // gone.
        auto* trickle = new QTimer(socket);
        // The position has to outlast this call, as the ticks come later. A body of 50 bytes takes
        // about 10 seconds.
        auto sent = std::make_shared<qsizetype>(0);
        const QByteArray body = answer.body;
        QObject::connect(trickle, &QTimer::timeout, socket, [socket, sent, body, trickle] {
            if (*sent >= body.size())
                return trickle->stop();
            socket->write(body.mid((*sent)++, 1));
        });
        trickle->start(200);
        return;
    }
    socket->write(head + answer.body);
}

// Made from the text alone: putting the same text again raises the item's version but keeps its
// ETag.
QByteArray FakeDavServer::etagOf(const Item& item)
{
    return '"' + QCryptographicHash::hash(item.text, QCryptographicHash::Sha1).toHex().left(16) + '"';
}

void FakeDavServer::put(const QString& path, const QByteArray& text)
{
    const auto known = items_.constFind(path);
    // Worked out before the counter rises. With version_ at 4, a new item gets version 5 and made
    // 5; putting it again gives version 6, made still 5.
    const int made = known != items_.cend() ? known->made : version_ + 1;
    items_[path] = {text, ++version_, made};
    // A path stands in one of the two maps at most; otherwise a listing would report it both as
    // present and as gone.
    deleted_.remove(path);
}

void FakeDavServer::remove(const QString& path)
{
    const auto known = items_.constFind(path);
    // Removing an unknown path leaves the counter, and so the token, as it was.
    if (known == items_.cend())
        return;
    // Copied first, since the removal invalidates the iterator.
    const int made = known->made;
    items_.remove(path);
    deleted_[path] = {++version_, made};
}

QMap<QString, QByteArray> FakeDavServer::items(const QString& collection) const
{
    QMap<QString, QByteArray> found;
    for (auto it = items_.cbegin(); it != items_.cend(); ++it) {
        if (collectionOf(it.key()) == collection)
            found.insert(it.key(), it.value().text);
    }
    return found;
}

// The counter serves both collections, so a change in one also moves the token a client gets for
// the other.
QString FakeDavServer::token() const
{
    return QStringLiteral("http://fake/sync/%1").arg(version_);
}

// The responses go in as they are, so their text must be escaped already. The prefixes D, C and
// CAL declared here are the ones response() and answer() use.
QByteArray FakeDavServer::multistatus(const QByteArray& responses, const QByteArray& token)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\" "
                      "xmlns:C=\"urn:ietf:params:xml:ns:carddav\" xmlns:CAL=\"urn:ietf:params:xml:ns:caldav\">\n";
    body += responses;
    if (!token.isEmpty())
        body += "<D:sync-token>" + token + "</D:sync-token>\n";
    return body + "</D:multistatus>\n";
}

// With a status, the response carries only that, and etag and data are ignored; this is how
// deleted and unknown items are reported. Without one it carries the ETag and, when there is any,
// the text.
QByteArray FakeDavServer::response(const QString& href, const QByteArray& etag, const QByteArray& data, int status)
{
    QByteArray text = "<D:response><D:href>" + href.toHtmlEscaped().toUtf8() + "</D:href>";
    if (status)
        return text + "<D:status>HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status)
            + "</D:status></D:response>\n";
    text += "<D:propstat><D:prop><D:getetag>" + QString::fromUtf8(etag).toHtmlEscaped().toUtf8() + "</D:getetag>";
    if (!data.isEmpty()) {
        const bool card = data.startsWith("BEGIN:VCARD");
        text += card ? "<C:address-data>" : "<CAL:calendar-data>";
        text += QString::fromUtf8(data).toHtmlEscaped().toUtf8();
        text += card ? "</C:address-data>" : "</CAL:calendar-data>";
    }
    return text + "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>\n";
}

// `extra` must be whole lines with their CR LF, as END:VCARD follows at once. Values are not
// escaped, so a semicolon in the name would split N into further parts.
QByteArray FakeDavServer::card(const QString& uid, const QString& name, const QString& tel, const QString& extra)
{
    return QStringLiteral(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nFN:%2\r\nN:%2;;;;\r\nTEL;TYPE=CELL:%3\r\n%4END:VCARD\r\n")
        .arg(uid, name, tel, extra)
        .toUtf8();
}

FakeDavServer::Answer FakeDavServer::answer(const Request& request)
{
    const QString collection = collectionOf(request.path);
    if (request.verb == "REPORT" && request.body.contains("sync-collection"))
        return listing(request);
    if (request.verb == "REPORT" && request.body.contains("multiget"))
        return multiget(request);
    // Must come before discovery, which would otherwise answer for the collection's own path too.
    if (request.verb == "PROPFIND" && !collection.isEmpty() && request.path == collection)
        return listing(request);
    if (request.verb == "PROPFIND") {
        // Discovery: every address leads to the principal, its homes and the two collections.
        QByteArray found;
        if (request.path == QLatin1String("/alice/")) {
            found = "<D:response><D:href>/alice/contacts/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/>"
                    "<C:addressbook/></D:resourcetype><D:displayname>通讯录</D:displayname></D:prop>"
                    "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"
                    "<D:response><D:href>/alice/tasks/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/>"
                    "<CAL:calendar/></D:resourcetype><D:displayname>任务</D:displayname></D:prop>"
                    "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
            // "/alice/" is the principal and both homes at once, so the body decides: asked for
            // those properties it points to itself, otherwise it lists the two collections.
            if (request.body.contains("current-user-principal") || request.body.contains("home-set"))
                found = "<D:response><D:href>/alice/</D:href><D:propstat><D:prop>"
                        "<D:current-user-principal><D:href>/alice/</D:href></D:current-user-principal>"
                        "<C:addressbook-home-set><D:href>/alice/</D:href></C:addressbook-home-set>"
                        "<CAL:calendar-home-set><D:href>/alice/</D:href></CAL:calendar-home-set>"
                        "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
        } else {
            found = "<D:response><D:href>" + request.path.toUtf8()
                + "</D:href><D:propstat><D:prop><D:current-user-principal><D:href>/alice/</D:href>"
                  "</D:current-user-principal></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
        }
        return {207, {{"Content-Type", "application/xml"}}, multistatus(found)};
    }
    if (request.verb == "GET") {
        const auto item = items_.constFind(request.path);
        if (item == items_.cend())
            return {404, {}, {}};
        return {200, {{"ETag", etagOf(*item)}}, item->text};
    }
    if (request.verb == "PUT") {
        const auto item = items_.constFind(request.path);
        const QByteArray ifMatch = request.header("If-Match");
        // "*" refuses to overwrite an item that exists; If-Match refuses when the item is gone or
        // its text has changed. Either way the store stays untouched.
        if ((request.header("If-None-Match") == "*" && item != items_.cend())
            || (!ifMatch.isEmpty() && (item == items_.cend() || etagOf(*item) != ifMatch)))
            return {412, {}, {}};
        // Asked before put(), after which the item exists in any case.
        const bool made = item == items_.cend();
        put(request.path, request.body);
        return {made ? 201 : 204, {{"ETag", etagOf(items_[request.path])}}, {}};
    }
    if (request.verb == "DELETE") {
        if (!items_.contains(request.path))
            return {404, {}, {}};
        remove(request.path);
        return {204, {}, {}};
    }
    return {405, {}, {}};
}

FakeDavServer::Answer FakeDavServer::listing(const Request& request)
{
    const QString collection = collectionOf(request.path);
    int since = 0;
    // Matches whatever namespace prefix the client uses. No token, or an empty one, leaves `since`
    // at 0, and as versions start at 1 everything is listed.
    static const QRegularExpression tokenPattern(QStringLiteral("sync-token>([^<]*)<"));
    const QString sent = tokenPattern.match(QString::fromUtf8(request.body)).captured(1);
    if (!sent.isEmpty()) {
        // A token of another form is refused with the precondition by which WebDAV sync tells a
        // client to start over without one.
        if (!sent.startsWith(QLatin1String("http://fake/sync/")))
            return {403, {}, "<D:error xmlns:D=\"DAV:\"><D:valid-sync-token/></D:error>"};
        since = sent.section(QLatin1Char('/'), -1).toInt();
    }
    QByteArray responses;
    for (auto it = items_.cbegin(); it != items_.cend(); ++it) {
        if (collectionOf(it.key()) == collection && it->version > since)
            responses += response(it.key(), etagOf(*it));
    }
    for (auto it = deleted_.cbegin(); it != deleted_.cend(); ++it) {
        // A first listing names no deletions, as the client holds nothing yet. For an item made at
        // 5 and deleted at 6, a client with token 4 hears of it only when the flag is off.
        if (collectionOf(it.key()) == collection && since > 0 && it->version > since
            && (!listsOnlyDeletionsKnownAtTheToken || it->made <= since))
            responses += response(it.key(), {}, {}, 404);
    }
    const bool report = request.verb == "REPORT";
    return {
        207, {{"Content-Type", "application/xml"}}, multistatus(responses, report ? token().toUtf8() : QByteArray())};
}

FakeDavServer::Answer FakeDavServer::multiget(const Request& request)
{
    static const QRegularExpression href(QStringLiteral("href>([^<]*)<"));
    QByteArray responses;
    for (const QRegularExpressionMatch& match : href.globalMatch(QString::fromUtf8(request.body))) {
        // The keys of items_ are decoded paths, so "%20" must become a space before the lookup.
        const QString path = QUrl::fromPercentEncoding(match.captured(1).toUtf8());
        const auto item = items_.constFind(path);
        responses += item == items_.cend() ? response(path, {}, {}, 404) : response(path, etagOf(*item), item->text);
    }
    return {207, {{"Content-Type", "application/xml"}}, multistatus(responses)};
}

} // namespace jnh::test
