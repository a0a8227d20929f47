#pragma once

#include "sync/SyncState.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace jnh::store {
class Database;
}

namespace jnh::sync {

class DavClient;
struct DavReply;

// What the window lets a sync know and what it tells the window.
struct SyncHooks {
    // A record open for editing is never changed under the user's hands: what arrives for it waits.
    std::function<bool(const QString& table, qint64 key)> isBeingEdited;
    // Records of a book were written, added or moved into its bin (after the commit).
    std::function<void(const QString& table, const std::vector<qint64>& keys)> recordsWritten;
    // The entries of a book's bin that deletions on the server put there (after the commit).
    std::function<void(const QString& table, const std::vector<qint64>& binKeys)> recordsBinned;
};

struct SyncOutcome {
    int received = 0; // records written here from the server
    int sent = 0;     // items written or deleted on the server
    int conflicts = 0;
    QStringList problems; // items that could not be read or written: "item: why"
    QString failure;      // why the sync stopped before its end; empty when it ran through
    int status = 0;       // the HTTP status that stopped it (401: the password)
    bool certificateRefused = false;
    bool held = false; // something waits for an edit to end

    bool ok() const { return failure.isEmpty(); }
    // The network or the server failed: worth another try soon.
    bool worthRetrying() const
    {
        return !ok() && !certificateRefused && status != 401 && (status == 0 || status >= 500);
    }
    // "同步：收到 3 条，发出 1 条"
    QString summary() const;
};

// One sync of the account's collections with the books of a data file, both ways: the server's
// changes since the last sync (sync-collection, or an etag walk where the token is refused), what
// changed here since (each record against what both sides last agreed on), a three-way merge where
// both changed, then the uploads. Asynchronous on the calling thread; writes to the file are short
// transactions, and what the server confirmed is kept as it goes, so a sync cut off anywhere goes on
// next time with nothing lost or doubled.
class SyncRun : public QObject {
    Q_OBJECT
public:
    SyncRun(DavClient& client, store::Database& db, Account account, SyncHooks hooks = {}, QObject* parent = nullptr);
    ~SyncRun() override;

    void start();
    // Stops what is under way and keeps what the server confirmed; finished() follows.
    void stop(const QString& why);
    bool isRunning() const { return running_; }
    const Account& account() const { return account_; }

Q_SIGNALS:
    void finished(const jnh::sync::SyncOutcome& outcome);

private:
    struct BookRun;

    void nextBook();
    void listChanges();
    void walkEtags();
    void fetchNext();
    void decideAndApply();
    void merge(std::size_t stateIndex, const exchange::Record& mine, const exchange::Record& there, const QString& etag,
               int races, std::vector<qint64>& written);
    void sendNext();
    void sent(std::size_t upload, const DavReply& reply);
    void raced(std::size_t upload);
    void bookDone();
    void flushConfirmed();
    void guarded(const std::function<void()>& work);
    void fail(const DavReply& reply, const QString& what);
    void finish();

    DavClient& client_;
    store::Database& db_;
    Account account_;
    SyncHooks hooks_;
    SyncOutcome outcome_;
    std::vector<QString> books_;
    std::size_t book_ = 0;
    std::unique_ptr<BookRun> run_;
    bool running_ = false;
};

} // namespace jnh::sync
