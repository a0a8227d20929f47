#include "session/DataFileLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace jnh::app {

namespace {

// The user's runtime folder. Without a desktop session (cron, ssh) XDG_RUNTIME_DIR is unset, and Qt
// then says on standard error, at every call, that it uses a folder of its own in /tmp: the same
// folder here, without the note, which would reach the user as mail from cron.
QString runtimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    qInstallMessageHandler(previous);
    return folder;
}

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShownAnswer = QByteArrayLiteral("shown\n");

QString hashedName(const QByteArray& what)
{
    // The user is part of the name: another user's copy on the same file is never asked.
    const QByteArray digest = QCryptographicHash::hash(what, QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("jinnanghe-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

// The file itself, whatever path reaches it (hard links too): its device and inode; empty when the
// path names no file.
QByteArray fileIdentity(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return "inode:" + QByteArray::number(quint64(status.st_dev)) + ':' + QByteArray::number(quint64(status.st_ino));
}

std::unique_ptr<QLockFile> tryLock(const QString& place, bool& held)
{
    auto lock = std::make_unique<QLockFile>(place);
    // Never stale by age: only a lock whose process is gone is taken over.
    lock->setStaleLockTime(0);
    held = false;
    if (lock->tryLock(0))
        return lock;
    held = lock->error() == QLockFile::LockFailedError;
    return nullptr;
}

} // namespace

DataFileLock::DataFileLock(const QString& dataFilePath, QObject* parent)
    : QObject(parent), dataFilePath_(resolvedPath(dataFilePath))
{
}

DataFileLock::~DataFileLock() = default;

QString DataFileLock::resolvedPath(const QString& dataFilePath)
{
    const QFileInfo file(dataFilePath);
    if (const QString canonical = file.canonicalFilePath(); !canonical.isEmpty())
        return canonical; // every link resolved, the file's own too
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? file.absoluteFilePath() : folder + QLatin1Char('/') + file.fileName();
}

QString DataFileLock::serverName(const QString& dataFilePath)
{
    return hashedName(resolvedPath(dataFilePath).toUtf8());
}

QStringList DataFileLock::serverNames(const QString& dataFilePath)
{
    QStringList names;
    if (const QByteArray identity = fileIdentity(dataFilePath); !identity.isEmpty())
        names << hashedName(identity);
    names << serverName(dataFilePath);
    return names;
}

DataFileLock::Outcome DataFileLock::acquire()
{
    const QString runtime = runtimeFolder();
    // Beside the data file, so that every copy of the program finds it; in the user's runtime
    // folder when the data file's folder cannot be written (read-only media).
    const QStringList places = {
        dataFilePath_ + QStringLiteral(".lock"),
        runtime + QLatin1Char('/') + serverName(dataFilePath_) + QStringLiteral(".lock"),
    };
    for (const QString& place : places) {
        bool held = false;
        lock_ = tryLock(place, held);
        if (held)
            return Outcome::HeldByRunningCopy;
        if (lock_)
            break;
    }
    if (!lock_)
        return Outcome::Unavailable;
    if (!holdIdentity()) {
        lock_.reset();
        return Outcome::HeldByRunningCopy;
    }
    return Outcome::Owned;
}

bool DataFileLock::holdIdentity()
{
    // Another path to the same file (a hard link) has a lock of its own beside it: the file's
    // identity is locked too, in the user's runtime folder.
    const QString runtime = runtimeFolder();
    if (const QByteArray identity = fileIdentity(dataFilePath_);
        !identityLock_ && !identity.isEmpty() && !runtime.isEmpty()) {
        bool held = false;
        identityLock_ = tryLock(runtime + QLatin1Char('/') + hashedName(identity) + QStringLiteral(".lock"), held);
        if (held)
            return false;
    }
    listen();
    return true;
}

void DataFileLock::listen()
{
    // Under the file's identity and its path: a start by a hard link knows the one, a start that
    // finds no file yet the other.
    for (const QString& name : serverNames(dataFilePath_)) {
        if (listening_.contains(name))
            continue;
        // Whatever socket is left under this name belongs to a copy that is gone: the lock is ours.
        QLocalServer::removeServer(name);
        auto* server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!server->listen(name)) {
            delete server; // the file is still ours; a later start just cannot ask us to show
            continue;
        }
        listening_ << name;
        connect(server, &QLocalServer::newConnection, this, [this, server] { answer(*server); });
    }
}

void DataFileLock::answer(QLocalServer& server)
{
    {
        while (QLocalSocket* peer = server.nextPendingConnection()) {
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
    }
}

bool DataFileLock::askOwnerToShow(int timeoutMs) const
{
    // The running copy may still be starting (reading its books): it is asked until it answers.
    const QDeadlineTimer deadline(timeoutMs);
    const QStringList names = serverNames(dataFilePath_);
    for (qsizetype attempt = 0; !deadline.hasExpired(); ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(names[attempt % names.size()]);
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            socket.write(kShowRequest);
            socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1)));
            while (!socket.canReadLine()
                   && socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            }
            if (socket.canReadLine() && socket.readLine(64) == kShownAnswer)
                return true;
        }
        if (attempt % names.size() == names.size() - 1)
            QThread::msleep(100);
    }
    return false;
}

} // namespace jnh::app
