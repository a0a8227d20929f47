#include "app/DataFileLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace jnh::app {

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShownAnswer = QByteArrayLiteral("shown\n");

} // namespace

DataFileLock::DataFileLock(const QString& dataFilePath, QObject* parent)
    : QObject(parent), dataFilePath_(resolvedPath(dataFilePath))
{
}

DataFileLock::~DataFileLock() = default;

QString DataFileLock::resolvedPath(const QString& dataFilePath)
{
    const QFileInfo file(dataFilePath);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? file.absoluteFilePath() : folder + QLatin1Char('/') + file.fileName();
}

QString DataFileLock::serverName(const QString& dataFilePath)
{
    // The user is part of the name: another user's copy on the same file is never asked.
    const QByteArray path = resolvedPath(dataFilePath).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("jinnanghe-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

DataFileLock::Outcome DataFileLock::acquire()
{
    // Beside the data file, so that every copy of the program finds it; in the user's runtime
    // folder when the data file's folder cannot be written (read-only media).
    const QStringList places = {
        dataFilePath_ + QStringLiteral(".lock"),
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') + serverName(dataFilePath_)
            + QStringLiteral(".lock"),
    };
    for (const QString& place : places) {
        auto lock = std::make_unique<QLockFile>(place);
        // Never stale by age: only a lock whose process is gone is taken over.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            lock_ = std::move(lock);
            listen();
            return Outcome::Owned;
        }
        if (lock->error() == QLockFile::LockFailedError)
            return Outcome::HeldByRunningCopy;
    }
    return Outcome::Unavailable;
}

void DataFileLock::listen()
{
    const QString name = serverName(dataFilePath_);
    // Whatever socket is left under this name belongs to a copy that is gone: the lock is ours.
    QLocalServer::removeServer(name);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name))
        return; // the file is still ours; a later start just cannot ask us to show
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine())
                    return;
                if (peer->readLine(64) == kShowRequest) {
                    peer->write(kShownAnswer);
                    peer->flush();
                    Q_EMIT showRequested();
                }
                peer->disconnectFromServer();
            });
        }
    });
}

bool DataFileLock::askOwnerToShow(int timeoutMs) const
{
    // The running copy may still be starting (reading its books): it is asked until it answers.
    const QDeadlineTimer deadline(timeoutMs);
    const QString name = serverName(dataFilePath_);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            socket.write(kShowRequest);
            socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1)));
            while (!socket.canReadLine()
                   && socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            }
            if (socket.canReadLine() && socket.readLine(64) == kShownAnswer)
                return true;
        }
        QThread::msleep(100);
    }
    return false;
}

} // namespace jnh::app
