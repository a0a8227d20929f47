#pragma once

#include "support/RadicaleServer.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <QString>
#include <QUrl>

namespace jnh::test {

// A second real CardDAV/CalDAV server for a test: Debian's Xandikos on 127.0.0.1 on a free port,
// with its store in a scratch folder, the user alice's address book and calendar made at its
// start, and no password asked; stopped with the test.
class XandikosServer {
public:
    XandikosServer();
    ~XandikosServer();
    XandikosServer(const XandikosServer&) = delete;
    XandikosServer& operator=(const XandikosServer&) = delete;

    static bool isInstalled();
    bool isRunning() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

    QUrl url(const QString& path = QStringLiteral("/")) const;
    static QString contacts() { return QStringLiteral("/alice/contacts/addressbook/"); }
    static QString tasks() { return QStringLiteral("/alice/calendars/calendar/"); }

    // One request as another client makes it.
    RadicaleServer::Answer request(const QByteArray& verb, const QString& path, const QByteArray& body = {},
                                   const QList<std::pair<QByteArray, QByteArray>>& headers = {}) const;

private:
    TempFolder folder_;
    QProcess process_;
    int port_ = 0;
    QString error_;
};

} // namespace jnh::test
