#pragma once

#include "support/TempFolder.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QUrl>

namespace jnh::test {

// A real CardDAV/CalDAV server for a test: Debian's Radicale on 127.0.0.1 on a free port, with its
// collections in a scratch folder and one user with a plain password; stopped with the test.
class RadicaleServer {
public:
    RadicaleServer();
    // With a storage of its own: `storageModule`, a Python module found in `modulePath`.
    RadicaleServer(const QString& storageModule, const QString& modulePath);
    // A server that asks for no password (a home server on the local network).
    struct WithoutPasswords {};
    explicit RadicaleServer(WithoutPasswords);
    ~RadicaleServer();
    RadicaleServer(const RadicaleServer&) = delete;
    RadicaleServer& operator=(const RadicaleServer&) = delete;

    // Kills the server as a crash would, and starts it again on the same port with the same storage.
    void kill();
    bool restart();

    // The user's address book /alice/contacts/ ("通讯录") and task list /alice/tasks/ ("任务"),
    // made as a phone's account set-up makes them; whether both were made.
    bool makeCollections() const;

    // Whether it answers; the reason it does not is in error().
    bool isRunning() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

    QUrl url(const QString& path = QStringLiteral("/")) const;
    static QString user() { return QStringLiteral("alice"); }
    static QString password() { return QStringLiteral("secret"); }

    // One request as any client makes it (the test's "phone"), answered within 10 s: the status, or 0
    // with no answer.
    struct Answer {
        int status = 0;
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
        QList<std::pair<QByteArray, QByteArray>> headers;
    };
    Answer request(const QByteArray& verb, const QString& path, const QByteArray& body = {},
                   const QList<std::pair<QByteArray, QByteArray>>& headers = {}) const;

    // The same request to any server at all, as alice.
    static Answer requestTo(const QUrl& url, const QByteArray& verb, const QByteArray& body = {},
                            const QList<std::pair<QByteArray, QByteArray>>& headers = {});

private:
    void configure(const QString& storageModule, const QString& modulePath, bool passwords);
    void start();

    TempFolder folder_;
    QProcess process_;
    int port_ = 0;
    QString error_;
};

} // namespace jnh::test
