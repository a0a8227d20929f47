#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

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
    // Asks the copy that holds the file to come to the front; true when it answered in time.
    bool askOwnerToShow(int timeoutMs = 10000) const;

    // The local socket's name: the same for every start on one file by one user.
    static QString serverName(const QString& dataFilePath);
    // The data file's path with its folder resolved (links, "..", relative parts).
    static QString resolvedPath(const QString& dataFilePath);

Q_SIGNALS:
    void showRequested();

private:
    void listen();

    QString dataFilePath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace jnh::app
