#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace jnh::test {

// A small CardDAV/CalDAV server inside the test, on 127.0.0.1: the address book /alice/contacts/
// and the task list /alice/tasks/ in memory, with sync tokens, multigets, PUT, GET and DELETE, as
// far as the sync uses them. A test makes it misbehave one way at a time, and reads every request
// it was sent. It answers on the test's own thread, between the events of the client under test.
class FakeDavServer {
public:
    struct Request {
        QByteArray verb;
        QString path; // decoded
        QByteArray rawPath;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
    };
    struct Answer {
        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        enum class Way {
            Whole,
            Trickle, // the headers, then one byte of the body every 200 ms
            Endless, // chunked, 4 MiB and no end
            Silent,  // nothing at all
        } way = Way::Whole;
        qint64 claimedLength = -1; // a Content-Length other than the body's
    };

    FakeDavServer();
    ~FakeDavServer();
    FakeDavServer(const FakeDavServer&) = delete;
    FakeDavServer& operator=(const FakeDavServer&) = delete;

    QUrl url(const QString& path = QStringLiteral("/")) const;
    QString origin() const;

    // Answers a request its own way instead of the server's; nothing: as the server would.
    std::function<std::optional<Answer>(const Request&)> misbehave;
    // As Xandikos: a sync-collection lists the deletion of an item only when it was there at the
    // token given (an item made and deleted since is no change).
    bool listsOnlyDeletionsKnownAtTheToken = false;
    std::vector<Request> requests;

    // The items, as a phone would put them there.
    void put(const QString& path, const QByteArray& text);
    void remove(const QString& path);
    QMap<QString, QByteArray> items(const QString& collection) const;
    QString token() const;

    // A Multi-Status body of these responses.
    static QByteArray multistatus(const QByteArray& responses, const QByteArray& token = {});
    static QByteArray response(const QString& href, const QByteArray& etag, const QByteArray& data = {},
                               int status = 0);
    static QByteArray card(const QString& uid, const QString& name, const QString& tel, const QString& extra = {});

private:
    struct Item {
        QByteArray text;
        int version = 0;
        int made = 0; // the version it was first put at
    };
    struct Deletion {
        int version = 0;
        int made = 0;
    };
    void take(class QTcpSocket* socket);
    Answer answer(const Request& request);
    Answer listing(const Request& request);
    Answer multiget(const Request& request);
    void send(QTcpSocket* socket, const Answer& answer);
    static QByteArray etagOf(const Item& item);

    QTcpServer listener_;
    QMap<QString, Item> items_;
    QMap<QString, Deletion> deleted_;
    int version_ = 0;
};

} // namespace jnh::test
