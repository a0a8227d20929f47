#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;

namespace jnh::app {

// One running copy of the program per data file. The copy that holds the file keeps a lock beside
// it (a crashed copy's lock is taken over) and listens on a local socket named from the file's
// resolved path; a later start on the same file asks it to show itself instead of opening the file.
class DataFileLock : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        Owned,             // this copy holds the file
        HeldByRunningCopy, // another running copy holds it
        Unavailable,       // no lock could be made (nowhere to write one): the start goes on without
    };

    explicit DataFileLock(const QString& dataFilePath, QObject* parent = nullptr);
    ~DataFileLock() override;

    Outcome acquire();
    // For a file made after acquire(): locks the file itself too, so that a hard link to it is
    // refused; false when a copy that reached it by another path holds it.
    bool holdIdentity();
    // Asks the copy that holds the file to come to the front; true when it answered in time.
    bool askOwnerToShow(int timeoutMs = 10000) const;

    // The local socket's name: the same for every start on one file by one user, by its resolved path.
    static QString serverName(const QString& dataFilePath);
    // The names a running copy answers under: by the file's device and inode when it exists (so that
    // a hard link finds it), then serverName.
    static QStringList serverNames(const QString& dataFilePath);
    // The data file's path with every link resolved, its own too; for a file not yet made, its
    // folder resolved (links, "..", relative parts).
    static QString resolvedPath(const QString& dataFilePath);

Q_SIGNALS:
    void showRequested();

private:
    void listen();
    void answer(QLocalServer& server);

    QString dataFilePath_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLockFile> identityLock_; // the file's device and inode, where it exists
    QStringList listening_;                   // the names answered under
};

} // namespace jnh::app
