#include "sync/SyncRun.h"

#include "exchange/ExchangeError.h"
#include "store/engine/Database.h"
#include "store/engine/DbError.h"
#include "store/engine/Schema.h"
#include "sync/DavClient.h"
#include "sync/DavRequests.h"
#include "sync/LocalBook.h"
#include "sync/Multistatus.h"
#include "sync/SyncBook.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QHash>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

namespace jnh::sync {

namespace {

constexpr int kItemsAMultiget = 100;
// Uploads in flight: two at first (one the server works on, the next one waiting, so that no round
// trip and none of this side's work adds up), more only while more bring more done. Radicale and
// Xandikos write one item at a time, and four in flight only make Radicale slower (4 % on 2,000
// cards); a distant server that works on several at once is given up to four.
constexpr int kUploadsAtOnce = 4;
constexpr int kFewestUploadsAtOnce = 2;
constexpr int kUploadsAWindow = 20; // uploads answered between two choices of how many go at once
constexpr double kWorthMore = 1.1;  // more at once stay when they answer this much faster
constexpr int kConfirmedAFlush = 200;
constexpr int kRacesAnItem = 2;
constexpr int kMostListingRounds = 1000; // of a listing the server cuts short (507)
constexpr int kMostProblems = 100;       // lines listed; the rest are counted
// A listing that would take more than half of a book, and more than this many records, asks first.
constexpr int kFewestMassDeletion = 5;

const DavClient::Headers kXmlDepth1 = {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}};
const DavClient::Headers kXmlDepth0 = {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}};

QString folderPath(const QUrl& collection)
{
    QString path = collection.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString fileName(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

// What a server's listing says of one item (ListedSame: with the etag known here).
enum class Listed : quint8 { Not, Same, Changed, Gone, Arrived };

} // namespace

QString SyncOutcome::summary() const
{
    return QStringLiteral("同步：收到 %1 条，发出 %2 条").arg(received).arg(sent);
}

QString MassDeletionFound::text() const
{
    return QStringLiteral("服务器上的%1里 %2 条中的 %3 条不见了。").arg(book).arg(total).arg(gone);
}

struct SyncRun::BookRun {
    const SyncBook& book;
    QUrl collection;
    QString folder; // the collection's path, decoded, with its closing slash
    LocalBook local;
    std::vector<ItemState> states;
    QHash<QString, std::size_t> byHref;
    std::vector<Fate> here;      // each state's record since both sides last agreed
    std::vector<qint64> newHere; // records the state does not know
    std::vector<Listed> listed;  // each state's item as the server lists it

    // The listing: complete when it names every item, so that an item it lacks is gone.
    bool complete = false;
    bool truncated = false;  // the last answer was cut short (507) and goes on from its token
    bool incomplete = false; // an item listed could not be fetched: the token stays
    QString newToken;
    QString listedToken;              // of the listing last read
    std::vector<std::string> toFetch; // the names, in UTF-8, of items new or changed there
    std::size_t fetched = 0;
    QHash<QString, std::pair<QString, SyncItem>> arrived; // of one page: path → etag, item

    struct Upload {
        std::size_t state;
        bool remove = false;
        // What to send: a merge's result, or else the record as the file holds it when it is sent.
        std::optional<exchange::Record> record;
        QString ifMatch; // empty: If-None-Match: *
        int races = 0;
        QString text = {};                  // the item as sent, kept until the server takes it
        std::optional<QString> before = {}; // the server's text, where it had to be read first
    };
    std::vector<Upload> uploads;
    std::size_t nextUpload = 0;
    int inFlight = 0;
    struct Confirmed {
        std::size_t state;
        exchange::Record content; // as sent
        QString item;             // the text put there
    };
    std::vector<Confirmed> confirmed;   // states to keep
    std::vector<std::size_t> forgotten; // states to drop
    QHash<std::size_t, bool> written;   // the states whose item this sync wrote there: true, deleted

    // How many uploads go at once: doubled while a window of answers comes faster for it, else
    // halved back, and then kept.
    int atOnce = kFewestUploadsAtOnce;
    bool atOnceChosen = false;
    int windowAnswers = 0;
    QElapsedTimer window;
    double lastRate = 0;

    void answered()
    {
        if (atOnceChosen || ++windowAnswers < kUploadsAWindow)
            return;
        const double rate = windowAnswers / double(std::max<qint64>(window.elapsed(), 1));
        if (lastRate > 0 && rate < lastRate * kWorthMore) {
            atOnce = std::max(kFewestUploadsAtOnce, atOnce / 2);
            atOnceChosen = true;
        } else if (atOnce >= kUploadsAtOnce) {
            atOnceChosen = true;
        } else {
            atOnce *= 2;
            lastRate = rate;
        }
        windowAnswers = 0;
        window.restart();
    }

    BookRun(store::Database& db, const SyncBook& b, QUrl c)
        : book(b), collection(std::move(c)), folder(folderPath(collection)), local(db, b)
    {
    }

    // An item's path as the state keeps it: decoded, whatever the server's spelling, dot segments
    // resolved. Empty for an address on another server.
    QString pathOf(const QString& href) const
    {
        const QUrl url = collection.resolved(QUrl(href));
        if (DavClient::originOf(url) != DavClient::originOf(collection))
            return {};
        return url.path(QUrl::FullyDecoded);
    }

    bool isCollection(const QString& path) const { return path == folder || path + QLatin1Char('/') == folder; }

    // Whether an item at `path` lies directly inside the collection: nothing is read, written or
    // deleted anywhere else.
    bool holds(const QString& path) const
    {
        if (!path.startsWith(folder))
            return false;
        const QStringView name = QStringView(path).mid(folder.size());
        return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
            && name != QLatin1String("..");
    }

    // Whether one response of a listing asked for after this sync's writes is one of them: an item
    // it put (the server's ETag of the put), or one it deleted. The collection itself is no change
    // unless the listing was cut short.
    bool isOwnWrite(const DavResponse& response) const
    {
        const QString path = pathOf(response.href);
        if (isCollection(path))
            return response.status != 507;
        const auto known = byHref.constFind(path);
        if (known == byHref.cend())
            return false;
        const auto wrote = written.constFind(*known);
        if (wrote == written.cend())
            return false;
        const bool gone = response.status == 404 || response.status == 410;
        if (*wrote)
            return gone;
        return !gone && !response.etag.isEmpty() && response.etag == states[*known].etag;
    }

    QUrl urlOf(const QString& path) const
    {
        QUrl url = collection;
        url.setPath(path, QUrl::DecodedMode);
        return url;
    }

    QString outsideText() const
    {
        return book.table == memoBook().table ? QStringLiteral("条目不在这个任务列表里，已略过")
                                              : QStringLiteral("条目不在这个通讯录里，已略过");
    }

    void resetListing()
    {
        std::fill(listed.begin(), listed.end(), Listed::Not);
        toFetch.clear();
        truncated = false;
    }
};

SyncRun::SyncRun(DavClient& client, store::Database& db, Account account, SyncHooks hooks, QObject* parent)
    : QObject(parent), client_(client), db_(db), account_(std::move(account)), hooks_(std::move(hooks))
{
}

SyncRun::~SyncRun() = default;

void SyncRun::start()
{
    client_.trustCertificate(account_.trustedCertificate);
    running_ = true;
    outcome_ = {};
    problemsLeftOut_ = 0;
    books_.clear();
    for (const SyncBook* book : {&contactBook(), &memoBook()}) {
        if (!account_.collectionOf(book->table).isEmpty())
            books_.push_back(book->table);
    }
    book_ = 0;
    guarded("start", [&] {
        store::requireWritable(db_);
        nextBook();
    });
}

void SyncRun::stop(const QString& why)
{
    if (!running_)
        return;
    client_.abortAll();
    if (outcome_.failure.isEmpty())
        outcome_.failure = why;
    flushConfirmed();
    finish();
}

void SyncRun::finish()
{
    if (!running_)
        return;
    running_ = false;
    run_.reset();
    if (problemsLeftOut_ > 0)
        outcome_.problems << QStringLiteral("……还有 %1 个问题没有列出").arg(problemsLeftOut_);
    account_.lastSync = QDateTime::currentDateTime().toString(Qt::ISODate);
    account_.lastResult = outcome_.ok() ? outcome_.summary() + QStringLiteral("，冲突 %1 条").arg(outcome_.conflicts)
                                        : QStringLiteral("失败：") + outcome_.failure;
    for (const MassDeletionFound& found : outcome_.massDeletions)
        account_.lastResult += QStringLiteral("；") + found.text() + QStringLiteral("本机没有删除");
    account_.problems = outcome_.problems;
    try {
        // The tokens as they stand now: a book's moves on only when its sync ran through.
        std::optional<Account> kept = readAccount(db_);
        if (kept && kept->server == account_.server && kept->user == account_.user) {
            kept->addressbookToken = account_.addressbookToken;
            kept->tasksToken = account_.tasksToken;
            kept->lastSync = account_.lastSync;
            kept->lastResult = account_.lastResult;
            kept->problems = account_.problems;
            writeAccount(db_, *kept);
            account_ = *kept;
        }
    } catch (const store::DbError& error) {
        if (outcome_.failure.isEmpty())
            outcome_.failure = error.message();
    }
    Q_EMIT finished(outcome_);
}

void SyncRun::guarded(const char* step, const std::function<void()>& work)
{
    QString failure;
    try {
        if (hooks_.answered)
            hooks_.answered(step);
        work();
        return;
    } catch (const store::DbError& error) {
        failure = error.message();
    } catch (const exchange::ExchangeError& error) {
        failure = error.message();
    } catch (const std::bad_alloc&) {
        failure = QStringLiteral("内存不够了，同步已停止");
    } catch (const std::exception& error) {
        failure = QStringLiteral("同步出错：%1").arg(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        failure = QStringLiteral("同步出错，已停止");
    }
    failWith(failure);
}

std::function<void(const DavReply&)> SyncRun::onAnswer(const char* step, std::function<void(const DavReply&)> work)
{
    return [this, step, work = std::move(work)](const DavReply& reply) {
        if (running_)
            guarded(step, [&] { work(reply); });
    };
}

void SyncRun::failWith(const QString& failure)
{
    if (!running_)
        return;
    client_.abortAll();
    if (outcome_.failure.isEmpty())
        outcome_.failure = failure;
    flushConfirmed();
    finish();
}

void SyncRun::fail(const DavReply& reply, const QString& what)
{
    outcome_.status = reply.status;
    outcome_.certificateRefused = reply.certificateRefused;
    outcome_.certificate = reply.certificate;
    const QString server = run_ ? run_->collection.host() : account_.server;
    if (!reply.failure.isEmpty())
        outcome_.failure = reply.failure;
    else if (reply.status == 401)
        outcome_.failure = QStringLiteral("服务器 %1 拒绝了用户名或密码").arg(server);
    else
        outcome_.failure = QStringLiteral("%1：服务器 %2 回答 %3").arg(what, server).arg(reply.status);
    failWith(outcome_.failure);
}

void SyncRun::problem(const QString& text)
{
    if (outcome_.problems.size() < kMostProblems)
        outcome_.problems << text;
    else
        ++problemsLeftOut_;
}

// A problem line's name for the item at `path`: the record's own name where the book has the record.
QString SyncRun::nameOf(const QString& path)
{
    if (const auto known = run_->byHref.constFind(path); known != run_->byHref.cend()) {
        if (const std::optional<exchange::Record> record = run_->local.read(run_->states[*known].record)) {
            const QString name = record->value(run_->book.nameColumn);
            if (!name.isEmpty())
                return name;
        }
    }
    return fileName(path);
}

bool SyncRun::isEdited(qint64 key) const
{
    return hooks_.isBeingEdited && hooks_.isBeingEdited(run_->book.table, key);
}

void SyncRun::nextBook()
{
    if (book_ >= books_.size()) {
        finish();
        return;
    }
    const SyncBook& book = *syncBookOf(books_[book_]);
    run_ = std::make_unique<BookRun>(db_, book, QUrl(account_.collectionOf(book.table)));
    BookRun& run = *run_;
    if (const QString refusal = DavClient::refusalOf(run.collection); !refusal.isEmpty()) {
        DavReply reply;
        reply.failure = refusal;
        fail(reply, QString());
        return;
    }
    client_.keepTo(run.collection);
    run.states = readStates(db_, book.table);
    for (std::size_t i = 0; i < run.states.size(); ++i)
        run.byHref.insert(run.states[i].href, i);
    run.listed.assign(run.states.size(), Listed::Not);
    // What changed here: each record against the digest of what both sides last agreed on, one
    // record at a time, so that the book is never held twice.
    std::unordered_map<qint64, std::size_t> stateOf;
    for (std::size_t i = 0; i < run.states.size(); ++i)
        stateOf.emplace(run.states[i].record, i);
    run.here.assign(run.states.size(), Fate::Deleted);
    run.local.forEachDigest([&](qint64 key, const QByteArray& digest, bool blank) {
        const auto known = stateOf.find(key);
        // A record with nothing in it (one that earlier builds saved untouched) is no one's contact
        // or task: it stays here and is not sent.
        if (known == stateOf.end()) {
            if (!blank)
                run.newHere.push_back(key);
        } else {
            run.here[known->second] = digest == run.states[known->second].digest ? Fate::Kept : Fate::Changed;
        }
    });
    const QString token = account_.tokenOf(book.table);
    run.complete = token.isEmpty();
    listChanges(token, 0);
}

// One item of a listing as it arrives: compared with the state at once, and only the name of an item
// to fetch is kept.
void SyncRun::takeListed(const DavResponse& response)
{
    BookRun& run = *run_;
    const QString path = run.pathOf(response.href);
    if (run.isCollection(path)) {
        if (response.status == 507)
            run.truncated = true;
        return;
    }
    if (response.resourceTypes.contains(QLatin1String("collection")))
        return;
    if (!run.holds(path)) {
        problem(QStringLiteral("%1：%2").arg(response.href.left(200), run.outsideText()));
        return;
    }
    const auto known = run.byHref.constFind(path);
    const bool gone = response.status == 404 || response.status == 410;
    if (known != run.byHref.cend()) {
        const ItemState& state = run.states[*known];
        run.listed[*known] = gone                                     ? Listed::Gone
            : !response.etag.isEmpty() && response.etag == state.etag ? Listed::Same
                                                                      : Listed::Changed;
    }
    if (!gone && (known == run.byHref.cend() || run.listed[*known] == Listed::Changed))
        run.toFetch.push_back(path.mid(run.folder.size()).toStdString());
}

// A listing the server sent, read a piece at a time from where it was spooled: its items go to
// takeListed() as they are read. Why it cannot be read; empty when it was read whole.
QString SyncRun::readListing(const DavReply& reply)
{
    BookRun& run = *run_;
    MultistatusReader reader([this](DavResponse&& response) { takeListed(response); });
    run.truncated = false;
    if (reply.spooled) {
        while (!reply.spooled->atEnd()) {
            const QByteArray piece = reply.spooled->read(1024 * 1024);
            if (piece.isEmpty() || !reader.feed(piece))
                break;
        }
    }
    if (!reader.finish())
        return reader.why();
    run.listedToken = reader.syncToken();
    return {};
}

// The server's changes since `token`, read as they arrive: each item is compared with the state as
// it comes, and only the names of those to fetch are kept.
void SyncRun::listChanges(const QString& token, int round)
{
    BookRun& run = *run_;
    client_.spool(
        "REPORT", run.collection, dav::syncCollection(token), kXmlDepth0,
        onAnswer("sync-collection", [this, token, round](const DavReply& reply) {
            BookRun& current = *run_;
            if (reply.status == 401 || reply.status == 0 || reply.status >= 500)
                return fail(reply, QStringLiteral("读取服务器上的变化"));
            if (reply.status == 207) {
                if (const QString why = readListing(reply); !why.isEmpty()) {
                    DavReply unreadable = reply;
                    unreadable.failure = QStringLiteral("读取服务器上的变化：") + why;
                    return fail(unreadable, QString());
                }
            }
            const QString newToken = reply.status == 207 ? current.listedToken : QString();
            if (newToken.isEmpty()) {
                if (reply.status == 207 || dav::refusesSyncToken(reply.status, reply.body)) {
                    current.resetListing();
                    return walkEtags();
                }
                return fail(reply, QStringLiteral("读取服务器上的变化"));
            }
            current.newToken = newToken;
            if (current.truncated) {
                // Cut short: the rest comes from the token given; nothing is inferred until then.
                if (round + 1 >= kMostListingRounds || newToken == token)
                    return failWith(
                        QStringLiteral("服务器 %1 的变化列表一直没有列完，已停止").arg(current.collection.host()));
                return listChanges(newToken, round + 1);
            }
            fetchNext();
        }));
}

void SyncRun::walkEtags()
{
    BookRun& run = *run_;
    run.complete = true;
    run.newToken.clear();
    client_.spool("PROPFIND", run.collection, dav::listEtags(), kXmlDepth1,
                  onAnswer("etag walk", [this](const DavReply& reply) {
                      if (reply.status != 207)
                          return fail(reply, QStringLiteral("列出服务器上的条目"));
                      if (const QString why = readListing(reply); !why.isEmpty()) {
                          DavReply unreadable = reply;
                          unreadable.failure = QStringLiteral("列出服务器上的条目：") + why;
                          return fail(unreadable, QString());
                      }
                      // A listing the server says is partial names not every item: none is taken as gone.
                      if (run_->truncated)
                          run_->complete = false;
                      fetchNext();
                  }));
}

// The items to fetch, a page at a time: each page is written here before the next is asked for,
// so that no more than a page of items is ever held.
void SyncRun::fetchNext()
{
    BookRun& run = *run_;
    if (run.fetched == 0) {
        std::sort(run.toFetch.begin(), run.toFetch.end());
        run.toFetch.erase(std::unique(run.toFetch.begin(), run.toFetch.end()), run.toFetch.end());
    }
    if (run.fetched >= run.toFetch.size()) {
        std::vector<std::string>().swap(run.toFetch);
        applyRest();
        return;
    }
    QSet<QString> asked;
    QStringList hrefs;
    const std::size_t end = std::min(run.toFetch.size(), run.fetched + kItemsAMultiget);
    for (; run.fetched < end; ++run.fetched) {
        const QString path = run.folder + QString::fromStdString(run.toFetch[run.fetched]);
        asked.insert(path);
        hrefs << run.urlOf(path).path(QUrl::FullyEncoded);
    }
    client_.send("REPORT", run.collection, dav::multiget(run.book, hrefs), kXmlDepth1,
                 onAnswer("multiget", [this, asked](const DavReply& reply) { fetched(reply, asked); }));
}

void SyncRun::fetched(const DavReply& reply, const QSet<QString>& asked)
{
    BookRun& run = *run_;
    if (!reply.tooLarge && (reply.status == 401 || reply.status == 0 || reply.status >= 500))
        return fail(reply, QStringLiteral("取回服务器上的条目"));
    const std::optional<Multistatus> answer = reply.status == 207 ? readMultistatus(reply.body) : std::nullopt;
    if (!answer) {
        // One bad or huge item can spoil the whole answer: each is fetched on its own instead.
        return fetchOneByOne(QStringList(asked.cbegin(), asked.cend()));
    }
    QSet<QString> waiting = asked;
    for (const DavResponse& response : answer->responses) {
        const QString path = run.pathOf(response.href);
        if (!waiting.remove(path))
            continue; // not asked for, or twice
        const QString name = nameOf(path);
        if (response.status == 404 || response.status == 410 || response.data.isEmpty()) {
            // Listed by this sync, so not gone: the server could not give it.
            run.incomplete = true;
            problem(QStringLiteral("%1：服务器列出了这个条目，却取不回来%2")
                        .arg(name, response.status ? QStringLiteral("（%1）").arg(response.status) : QString()));
            continue;
        }
        QString unreadable;
        std::optional<SyncItem> item = run.book.read(response.data, &unreadable);
        if (!item) {
            problem(QStringLiteral("%1：%2").arg(name, unreadable));
            continue;
        }
        run.arrived.insert(path, {response.etag, std::move(*item)});
    }
    for (const QString& path : std::as_const(waiting)) {
        run.incomplete = true;
        problem(QStringLiteral("%1：服务器没有送来这个条目").arg(fileName(path)));
    }
    applyArrived();
    fetchNext();
}

void SyncRun::fetchOneByOne(QStringList paths)
{
    if (paths.isEmpty()) {
        applyArrived();
        return fetchNext();
    }
    const QString path = paths.takeFirst();
    client_.send("GET", run_->urlOf(path), {}, {}, onAnswer("get", [this, path, paths](const DavReply& reply) {
                     BookRun& run = *run_;
                     if (!reply.tooLarge && (reply.status == 401 || reply.status == 0 || reply.status >= 500))
                         return fail(reply, QStringLiteral("取回服务器上的条目"));
                     const QString name = nameOf(path);
                     QString why;
                     std::optional<SyncItem> item;
                     if (reply.tooLarge)
                         why = reply.failure;
                     else if (reply.body.size() > MultistatusReader::kLargestText)
                         why = QStringLiteral("条目超过了 %1 MB").arg(MultistatusReader::kLargestText / (1024 * 1024));
                     else if (reply.ok())
                         item = run.book.read(QString::fromUtf8(reply.body), &why);
                     else
                         why = QStringLiteral("服务器列出了这个条目，却取不回来（%1）").arg(reply.status);
                     if (item) {
                         run.arrived.insert(path, {QString::fromUtf8(reply.etag), std::move(*item)});
                     } else {
                         run.incomplete = !reply.ok() || run.incomplete;
                         problem(QStringLiteral("%1：%2").arg(name, why));
                     }
                     fetchOneByOne(paths);
                 }));
}

// What this side did to a record since both last agreed, as the file holds it now.
Fate SyncRun::fateHere(const ItemState& state)
{
    const std::optional<exchange::Record> record = run_->local.read(state.record);
    if (!record)
        return Fate::Deleted;
    return contentDigest(run_->book.table, *record) == state.digest ? Fate::Kept : Fate::Changed;
}

// One page of items that came: each written here against what this side did meanwhile.
void SyncRun::applyArrived()
{
    BookRun& run = *run_;
    if (run.arrived.isEmpty())
        return;
    const SyncBook& book = run.book;
    std::vector<qint64> written;
    db_.transaction([&] {
        for (auto it = run.arrived.cbegin(); it != run.arrived.cend(); ++it) {
            const auto& [etag, item] = it.value();
            const auto known = run.byHref.constFind(it.key());
            if (known == run.byHref.cend()) { // new on the server
                auto [key, kept] = run.local.add(item.record);
                ItemState state{0, key, it.key(), etag, item.uid, {}};
                writeState(db_, book.table, state, kept, item.source);
                written.push_back(key);
                ++outcome_.received;
                continue;
            }
            const std::size_t index = *known;
            ItemState& state = run.states[index];
            run.listed[index] = Listed::Arrived;
            const Fate here = fateHere(state);
            const Action action = decide(here, Fate::Changed);
            if (here == Fate::Deleted) { // deleted here, changed there: it comes back
                exchange::Record kept;
                std::tie(state.record, kept) = run.local.add(item.record);
                state.etag = etag;
                writeState(db_, book.table, state, kept, item.source);
            } else if (isEdited(state.record)) {
                outcome_.held = true;
                continue;
            } else if (action == Action::Merge) {
                if (const std::optional<exchange::Record> mine = run.local.read(state.record))
                    merge(index, *mine, item, etag, 0, written);
                continue;
            } else {
                state.etag = etag;
                writeState(db_, book.table, state, run.local.update(state.record, item.record), item.source);
            }
            written.push_back(state.record);
            ++outcome_.received;
        }
    });
    run.arrived.clear();
    if (hooks_.recordsWritten && !written.empty())
        hooks_.recordsWritten(book.table, written);
}

// Everything the listing said that needed no item: deletions both ways, and what changed here only.
void SyncRun::applyRest()
{
    BookRun& run = *run_;
    const SyncBook& book = run.book;
    const auto thereOf = [&](std::size_t i) {
        switch (run.listed[i]) {
        case Listed::Gone:
            return Fate::Deleted;
        case Listed::Not:
            return run.complete ? Fate::Deleted : Fate::Kept;
        default:
            return Fate::Kept; // the same, written already, or not to be had this time
        }
    };
    // A listing that would take most of the book away is more likely the server's fault than the
    // user's wish: nothing goes before the user says so.
    int goneThere = 0;
    for (std::size_t i = 0; i < run.states.size(); ++i) {
        if (run.listed[i] != Listed::Arrived && decide(run.here[i], thereOf(i)) == Action::DeleteHere)
            ++goneThere;
    }
    const bool massive = goneThere > kFewestMassDeletion && goneThere * 2 > int(run.states.size());
    if (massive && massDeletion_ == MassDeletion::Ask) {
        outcome_.massDeletions.push_back({book.table, book.name, goneThere, int(run.states.size())});
        run.incomplete = true; // the old token stays, so that the question comes again
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<qint64> binned;
    std::vector<qint64> binKeys;
    db_.transaction([&] {
        for (std::size_t i = 0; i < run.states.size(); ++i) {
            if (run.listed[i] == Listed::Arrived)
                continue;
            ItemState& state = run.states[i];
            Action action = decide(run.here[i], thereOf(i));
            if (action == Action::DeleteHere) {
                // Read again: the user may have changed it while the server answered.
                action = decide(fateHere(state), Fate::Deleted);
                if (action == Action::DeleteHere && massive && massDeletion_ != MassDeletion::Delete)
                    action = massDeletion_ == MassDeletion::Reupload ? Action::UploadAgain : Action::Nothing;
            }
            switch (action) {
            case Action::Nothing:
            case Action::Download:
            case Action::Merge:
                break;
            case Action::Upload:
                run.uploads.push_back({i, false, std::nullopt, state.etag});
                break;
            case Action::UploadAgain:
                state.etag.clear();
                run.uploads.push_back({i, false, std::nullopt, QString()});
                break;
            case Action::DeleteHere:
                if (isEdited(state.record)) {
                    outcome_.held = true;
                    break;
                }
                binned.push_back(state.record);
                removeState(db_, state.id);
                ++outcome_.received;
                break;
            case Action::DeleteThere:
                run.uploads.push_back({i, true, std::nullopt, state.etag});
                break;
            case Action::Forget:
                removeState(db_, state.id);
                break;
            }
        }
        // Records the state does not know: new here. Their state is kept before they are sent, so
        // that an upload whose answer never comes is known by its name next time.
        for (qint64 key : run.newHere) {
            const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
            ItemState state{0, key, run.folder + uid + book.extension, {}, uid, {}};
            writeState(db_, book.table, state, {});
            run.byHref.insert(state.href, run.states.size());
            run.states.push_back(std::move(state));
            // A record new here has no item there yet: there is no text of it to read.
            run.uploads.push_back({run.states.size() - 1, false, std::nullopt, QString(), 0, {}, QString()});
        }
        binKeys = run.local.moveToBin(binned, now);
    });
    if (run.local.ranOutOfGroups())
        problem(QStringLiteral("%1的 256 个分组都用完了：新分类的记录放进了导入时会放的分组").arg(book.name));
    if (hooks_.recordsWritten && !binned.empty())
        hooks_.recordsWritten(book.table, binned);
    if (hooks_.recordsBinned && !binKeys.empty())
        hooks_.recordsBinned(book.table, binKeys);
    sendNext();
}

// A record changed on both sides, merged field by field against what both last agreed on: written
// here when the merge changes this side, sent (against the server's `etag`) when it changes the
// server's, and kept as agreed.
void SyncRun::merge(std::size_t stateIndex, const exchange::Record& mine, const SyncItem& thereItem,
                    const QString& etag, int races, std::vector<qint64>& written)
{
    BookRun& run = *run_;
    ItemState& state = run.states[stateIndex];
    const exchange::Record& there = thereItem.record;
    Merged merged = mergeFields(readContent(db_, state.id), mine, there, run.book.noteColumns);
    if (merged.changesHere) {
        merged.record = run.local.update(state.record, merged.record);
        written.push_back(state.record);
        ++outcome_.received;
    }
    if (!merged.conflicts.empty())
        ++outcome_.conflicts;
    state.etag = etag;
    writeState(db_, run.book.table, state, merged.changesThere ? there : merged.record, thereItem.source);
    if (merged.changesThere)
        run.uploads.push_back({stateIndex, false, std::move(merged.record), etag, races});
}

void SyncRun::sendNext()
{
    BookRun& run = *run_;
    if (!run.window.isValid())
        run.window.start();
    while (run.inFlight < run.atOnce && run.nextUpload < run.uploads.size())
        send(run.nextUpload++);
    if (run.inFlight == 0 && run.nextUpload >= run.uploads.size())
        bookDone();
}

void SyncRun::send(std::size_t index)
{
    BookRun& run = *run_;
    BookRun::Upload& upload = run.uploads[index];
    const ItemState& state = run.states[upload.state];
    if (!upload.remove && !upload.record) {
        // Read as it is now; a record deleted since goes as a deletion next time.
        upload.record = run.local.read(state.record);
        if (!upload.record)
            return;
    }
    QString before;
    if (!upload.remove) {
        before = upload.before ? *upload.before : readItem(db_, state.id);
        if (before.isEmpty() && !upload.ifMatch.isEmpty() && !upload.before) {
            // A state kept by an older version holds no text of the item: it is read first, so
            // that what the book has no column for stays on the server.
            ++run.inFlight;
            client_.send("GET", run.urlOf(state.href), {}, {}, onAnswer("upload", [this, index](const DavReply& reply) {
                             --run_->inFlight;
                             run_->uploads[index].before = reply.ok() ? QString::fromUtf8(reply.body) : QString();
                             send(index);
                             sendNext();
                         }));
            return;
        }
    }
    DavClient::Headers headers;
    if (!upload.ifMatch.isEmpty())
        headers.append(std::pair<QByteArray, QByteArray>("If-Match", upload.ifMatch.toUtf8()));
    else if (!upload.remove)
        headers.append(std::pair<QByteArray, QByteArray>("If-None-Match", "*"));
    QByteArray body;
    if (!upload.remove) {
        headers.append(std::pair<QByteArray, QByteArray>("Content-Type", run.book.contentType));
        upload.text = run.book.write({state.uid, *upload.record}, before, QDateTime::currentDateTime());
        body = upload.text.toUtf8();
    }
    ++run.inFlight;
    client_.send(upload.remove ? "DELETE" : "PUT", run.urlOf(state.href), body, headers,
                 onAnswer("upload", [this, index](const DavReply& reply) { sent(index, reply); }));
}

void SyncRun::sent(std::size_t index, const DavReply& reply)
{
    BookRun& run = *run_;
    --run.inFlight;
    BookRun::Upload& upload = run.uploads[index];
    ItemState& state = run.states[upload.state];
    if (reply.status == 401 || reply.status == 0 || reply.status >= 500)
        return fail(reply, QStringLiteral("写入服务器"));
    if (upload.remove) {
        if (reply.ok() || reply.status == 404 || reply.status == 410) {
            run.forgotten.push_back(upload.state);
            run.written.insert(upload.state, true);
            ++outcome_.sent;
        } else if (reply.status == 412) {
            return raced(index); // changed there meanwhile: it comes back here
        } else {
            problem(QStringLiteral("%1：服务器拒绝删除（%2）").arg(fileName(state.href)).arg(reply.status));
        }
    } else if (reply.ok()) {
        state.etag = QString::fromUtf8(reply.etag);
        run.written.insert(upload.state, false);
        run.confirmed.push_back({upload.state, std::move(*upload.record), std::move(upload.text)});
        upload.record.reset();
        ++outcome_.sent;
    } else if (reply.status == 412 || ((reply.status == 404 || reply.status == 410) && !upload.ifMatch.isEmpty())) {
        return raced(index);
    } else {
        problem(QStringLiteral("%1：服务器拒绝写入（%2）").arg(nameOf(state.href)).arg(reply.status));
        upload.record.reset();
        upload.text.clear();
    }
    run.answered();
    if (int(run.confirmed.size() + run.forgotten.size()) >= kConfirmedAFlush)
        flushConfirmed();
    sendNext();
}

// The item changed (or went) on the server between the listing and the write: it is read again and
// merged with what was to be sent, or sent anew when it is gone.
void SyncRun::raced(std::size_t index)
{
    BookRun& run = *run_;
    BookRun::Upload& upload = run.uploads[index];
    const ItemState& state = run.states[upload.state];
    if (++upload.races > kRacesAnItem) {
        problem(QStringLiteral("%1：服务器上的条目一直在变，下次同步再试").arg(nameOf(state.href)));
        return sendNext();
    }
    ++run.inFlight;
    client_.send("GET", run.urlOf(state.href), {}, {}, onAnswer("race", [this, index](const DavReply& reply) {
                     BookRun& current = *run_;
                     --current.inFlight;
                     BookRun::Upload& item = current.uploads[index];
                     ItemState& itemState = current.states[item.state];
                     if (reply.status == 404 || reply.status == 410) {
                         if (item.remove) {
                             current.forgotten.push_back(item.state);
                         } else {
                             item.ifMatch.clear();
                             current.uploads.push_back(item);
                         }
                         return sendNext();
                     }
                     if (!reply.ok())
                         return fail(reply, QStringLiteral("重新读取服务器上的条目"));
                     QString why;
                     const std::optional<SyncItem> there = current.book.read(QString::fromUtf8(reply.body), &why);
                     if (!there) {
                         problem(QStringLiteral("%1：%2").arg(nameOf(itemState.href), why));
                         return sendNext();
                     }
                     std::vector<qint64> written;
                     {
                         db_.transaction([&] {
                             if (item.remove) {
                                 exchange::Record kept;
                                 std::tie(itemState.record, kept) = current.local.add(there->record);
                                 itemState.etag = QString::fromUtf8(reply.etag);
                                 written.push_back(itemState.record);
                                 writeState(db_, current.book.table, itemState, kept, there->source);
                                 ++outcome_.received;
                                 return;
                             }
                             if (isEdited(itemState.record)) {
                                 outcome_.held = true;
                                 return;
                             }
                             const BookRun::Upload sentBefore = item;
                             merge(sentBefore.state, sentBefore.record.value_or(exchange::Record()), *there,
                                   QString::fromUtf8(reply.etag), sentBefore.races, written);
                         });
                     }
                     if (hooks_.recordsWritten && !written.empty())
                         hooks_.recordsWritten(current.book.table, written);
                     sendNext();
                 }));
}

void SyncRun::flushConfirmed()
{
    if (!run_ || (run_->confirmed.empty() && run_->forgotten.empty()))
        return;
    BookRun& run = *run_;
    try {
        db_.transaction([&] {
            for (const BookRun::Confirmed& sent : run.confirmed)
                writeState(db_, run.book.table, run.states[sent.state], sent.content, sent.item);
            for (std::size_t index : run.forgotten)
                removeState(db_, run.states[index].id);
        });
        run.confirmed.clear();
        run.forgotten.clear();
    } catch (const store::DbError& error) {
        if (outcome_.failure.isEmpty())
            outcome_.failure = error.message();
    }
}

void SyncRun::bookDone()
{
    flushConfirmed();
    if (!outcome_.ok())
        return finish();
    if (!outcome_.held && !run_->incomplete && !run_->written.isEmpty() && !run_->newToken.isEmpty())
        return confirmOwnWrites();
    moveOn();
}

// After its own writes a sync asks for the changes since the token it listed from. When they are its
// own writes and nothing else (the items it put, by their ETags, and those it deleted), the token of
// that answer is kept instead: a server may rightly list no deletion of an item that did not exist
// at the older token, and another client's deletion of an item sent now would never arrive. Anything
// else, or no answer, keeps the older token: the changes come at the next sync.
void SyncRun::confirmOwnWrites()
{
    BookRun& run = *run_;
    client_.spool("REPORT", run.collection, dav::syncCollection(run.newToken), kXmlDepth0,
                  onAnswer("sync-collection", [this](const DavReply& reply) {
                      BookRun& current = *run_;
                      if (reply.status == 207 && reply.spooled) {
                          bool onlyOwn = true;
                          MultistatusReader reader(
                              [&](DavResponse&& response) { onlyOwn = onlyOwn && current.isOwnWrite(response); });
                          while (!reply.spooled->atEnd()) {
                              const QByteArray piece = reply.spooled->read(1024 * 1024);
                              if (piece.isEmpty() || !reader.feed(piece))
                                  break;
                          }
                          if (reader.finish() && onlyOwn && !reader.syncToken().isEmpty())
                              current.newToken = reader.syncToken();
                      }
                      moveOn();
                  }));
}

void SyncRun::moveOn()
{
    // The token moves on only when nothing of the server's changes waits here.
    if (!outcome_.held && !run_->incomplete)
        account_.setToken(run_->book.table, run_->newToken);
    ++book_;
    run_.reset();
    nextBook();
}

} // namespace jnh::sync
