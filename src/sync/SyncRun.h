#pragma once

#include "sync/SyncBook.h"
#include "sync/SyncState.h"
#include "sync/ThreeWayMerge.h"

#include <QObject>
#include <QSet>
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
struct DavResponse;

// What the window lets a sync know and what it tells the window.
struct SyncHooks {
    // A record open for editing is never changed under the user's hands: what arrives for it waits.
    std::function<bool(const QString& table, qint64 key)> isBeingEdited;
    // Records of a book were written, added or moved into its bin (after the commit).
    std::function<void(const QString& table, const std::vector<qint64>& keys)> recordsWritten;
    // The entries of a book's bin that deletions on the server put there (after the commit).
    std::function<void(const QString& table, const std::vector<qint64>& binKeys)> recordsBinned;
    // Called as the work on each answer of the server starts, with what the answer was for (a test
    // throws from it to see that nothing leaves a network callback).
    std::function<void(const char* step)> answered;
};

// What a sync does when the server's listing would take more than half of a book away.
enum class MassDeletion {
    Ask,      // nothing is taken away, the old token is kept, and the outcome says so
    Delete,   // into the bin, as any deletion on the server
    Reupload, // the records stay and go back to the server as new items
};

// A book that the server's listing would mostly empty.
struct MassDeletionFound {
    QString table;
    QString book; // as the user reads it
    int gone = 0;
    int total = 0;
    // "服务器上的通讯录里 8 条中的 6 条不见了。"
    QString text() const;
};

struct SyncOutcome {
    int received = 0; // records written here from the server
    int sent = 0;     // items written or deleted on the server
    int conflicts = 0;
    QStringList problems; // items that could not be read or written: "item: why"
    QString failure;      // why the sync stopped before its end; empty when it ran through
    int status = 0;       // the HTTP status that stopped it (401: the password)
    bool certificateRefused = false;
    QString certificate;                          // the refused certificate's fingerprint, which the user may trust
    bool held = false;                            // something waits for an edit to end
    std::vector<MassDeletionFound> massDeletions; // held back until the user says what to do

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

    // What to do where a listing would empty a book; asked by default.
    void setMassDeletion(MassDeletion choice) { massDeletion_ = choice; }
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
    void listChanges(const QString& token, int round);
    void walkEtags();
    void takeListed(const DavResponse& response);
    QString readListing(const DavReply& reply);
    void fetchNext();
    void fetched(const DavReply& reply, const QSet<QString>& asked);
    void fetchOneByOne(QStringList paths);
    void applyArrived();
    void applyRest();
    Fate fateHere(const ItemState& state);
    void merge(std::size_t stateIndex, const exchange::Record& mine, const SyncItem& there, const QString& etag,
               int races, std::vector<qint64>& written);
    void sendNext();
    void send(std::size_t upload);
    void sent(std::size_t upload, const DavReply& reply);
    void raced(std::size_t upload);
    void bookDone();
    void confirmOwnWrites();
    void moveOn();
    void flushConfirmed();
    // Runs the work on a server's answer (or the start): whatever it throws stops the sync with its
    // text, never leaving into the network's callbacks.
    void guarded(const char* step, const std::function<void()>& work);
    std::function<void(const DavReply&)> onAnswer(const char* step, std::function<void(const DavReply&)> work);
    void fail(const DavReply& reply, const QString& what);
    void failWith(const QString& failure);
    void problem(const QString& text);
    QString nameOf(const QString& path);
    // A record open for editing is never changed under the user's hands.
    bool isEdited(qint64 key) const;
    void finish();

    DavClient& client_;
    store::Database& db_;
    Account account_;
    SyncHooks hooks_;
    SyncOutcome outcome_;
    std::vector<QString> books_;
    std::size_t book_ = 0;
    std::unique_ptr<BookRun> run_;
    MassDeletion massDeletion_ = MassDeletion::Ask;
    int problemsLeftOut_ = 0;
    bool running_ = false;
};

} // namespace jnh::sync
