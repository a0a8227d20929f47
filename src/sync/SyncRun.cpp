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
#include "sync/ThreeWayMerge.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <tuple>
#include <unordered_map>

namespace jnh::sync {

namespace {

constexpr int kItemsAMultiget = 100;
constexpr int kUploadsAtOnce = 4;
constexpr int kConfirmedAFlush = 200;
constexpr int kRacesAnItem = 2;

const DavClient::Headers kXmlDepth1 = {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}};
const DavClient::Headers kXmlDepth0 = {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}};

// An item's path as the state keeps it: decoded, whatever the server's spelling.
QString pathOf(const QUrl& base, const QString& href)
{
    return base.resolved(QUrl(href)).path(QUrl::FullyDecoded);
}

QString folderPath(const QUrl& collection)
{
    QString path = collection.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// The Multi-Status document of a 207 answer; none for any other answer or a body that is none.
std::optional<Multistatus> multistatusOf(const DavReply& reply)
{
    if (reply.status != 207)
        return std::nullopt;
    return readMultistatus(reply.body);
}

} // namespace

QString SyncOutcome::summary() const
{
    return QStringLiteral("同步：收到 %1 条，发出 %2 条").arg(received).arg(sent);
}

struct SyncRun::BookRun {
    const SyncBook& book;
    QUrl collection;
    LocalBook local;
    std::vector<ItemState> states;
    QHash<QString, std::size_t> byHref;

    // What the server said changed: items with their etags, and those gone.
    QHash<QString, QString> listed;
    QSet<QString> gone;
    bool complete = false; // the listing names every item, so an item it lacks is gone
    QString newToken;
    QStringList toFetch;
    qsizetype fetched = 0;
    QHash<QString, std::pair<QString, SyncItem>> arrived; // path → etag, item
    QSet<QString> unreadable;

    struct Upload {
        std::size_t state;
        bool remove = false;
        // What to send: a merge's result, or else the record as the file holds it when it is sent.
        std::optional<exchange::Record> record;
        QString ifMatch; // empty: If-None-Match: *
        int races = 0;
    };
    std::vector<Upload> uploads;
    std::size_t nextUpload = 0;
    int inFlight = 0;
    std::vector<std::pair<std::size_t, exchange::Record>> confirmed; // states to keep, with what was sent
    std::vector<std::size_t> forgotten;                              // states to drop
    bool failed = false;

    BookRun(store::Database& db, const SyncBook& b, QUrl c) : book(b), collection(std::move(c)), local(db, b) {}

    // The collection's items a listing names: those gone, and the others with their etags. The
    // collection itself, and any collection in it, is no item.
    void takeListing(const Multistatus& answer)
    {
        const QString self = folderPath(collection);
        for (const DavResponse& response : answer.responses) {
            const QString path = pathOf(collection, response.href);
            if (path == self || path + QLatin1Char('/') == self
                || response.resourceTypes.contains(QLatin1String("collection")))
                continue;
            if (response.status == 404 || response.status == 410)
                gone.insert(path);
            else
                listed.insert(path, response.etag);
        }
    }

    QUrl urlOf(const QString& path) const
    {
        QUrl url = collection;
        url.setPath(path, QUrl::DecodedMode);
        return url;
    }
};

SyncRun::SyncRun(DavClient& client, store::Database& db, Account account, SyncHooks hooks, QObject* parent)
    : QObject(parent), client_(client), db_(db), account_(std::move(account)), hooks_(std::move(hooks))
{
}

SyncRun::~SyncRun() = default;

void SyncRun::start()
{
    running_ = true;
    outcome_ = {};
    books_.clear();
    for (const SyncBook* book : {&contactBook(), &memoBook()}) {
        if (!account_.collectionOf(book->table).isEmpty())
            books_.push_back(book->table);
    }
    book_ = 0;
    try {
        store::requireWritable(db_);
    } catch (const store::DbError& error) {
        outcome_.failure = error.message();
        finish();
        return;
    }
    nextBook();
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
    account_.lastSync = QDateTime::currentDateTime().toString(Qt::ISODate);
    account_.lastResult = outcome_.ok() ? outcome_.summary() + QStringLiteral("，冲突 %1 条").arg(outcome_.conflicts)
                                        : QStringLiteral("失败：") + outcome_.failure;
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

void SyncRun::guarded(const std::function<void()>& work)
{
    // A fault of the file stops the sync with its text; it never leaves a network callback.
    QString failure;
    try {
        work();
        return;
    } catch (const store::DbError& error) {
        failure = error.message();
    } catch (const exchange::ExchangeError& error) {
        failure = error.message();
    }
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
    const QString server = run_ ? run_->collection.host() : account_.server;
    if (!reply.failure.isEmpty())
        outcome_.failure = reply.failure;
    else if (reply.status == 401)
        outcome_.failure = QStringLiteral("服务器 %1 拒绝了用户名或密码").arg(server);
    else
        outcome_.failure = QStringLiteral("%1：服务器 %2 回答 %3").arg(what, server).arg(reply.status);
    client_.abortAll();
    flushConfirmed();
    finish();
}

void SyncRun::nextBook()
{
    guarded([&] {
        if (book_ >= books_.size()) {
            finish();
            return;
        }
        const SyncBook& book = *syncBookOf(books_[book_]);
        run_ = std::make_unique<BookRun>(db_, book, QUrl(account_.collectionOf(book.table)));
        const QString refusal = DavClient::refusalOf(run_->collection);
        if (!refusal.isEmpty()) {
            DavReply reply;
            reply.failure = refusal;
            fail(reply, QString());
            return;
        }
        run_->states = readStates(db_, book.table);
        for (std::size_t i = 0; i < run_->states.size(); ++i)
            run_->byHref.insert(run_->states[i].href, i);
        listChanges();
    });
}

void SyncRun::listChanges()
{
    const QString token = account_.tokenOf(run_->book.table);
    client_.send("REPORT", run_->collection, dav::syncCollection(token), kXmlDepth0,
                 [this, token](const DavReply& reply) {
                     if (reply.status == 401 || reply.status == 0 || reply.status >= 500)
                         return fail(reply, QStringLiteral("读取服务器上的变化"));
                     const std::optional<Multistatus> answer = multistatusOf(reply);
                     if (!answer || answer->syncToken.isEmpty()) {
                         if (reply.status == 207 || dav::refusesSyncToken(reply.status, reply.body))
                             return walkEtags();
                         return fail(reply, QStringLiteral("读取服务器上的变化"));
                     }
                     run_->complete = token.isEmpty();
                     run_->newToken = answer->syncToken;
                     run_->takeListing(*answer);
                     fetchNext();
                 });
}

void SyncRun::walkEtags()
{
    client_.send("PROPFIND", run_->collection, dav::listEtags(), kXmlDepth1, [this](const DavReply& reply) {
        const std::optional<Multistatus> answer = multistatusOf(reply);
        if (!answer)
            return fail(reply, QStringLiteral("列出服务器上的条目"));
        run_->complete = true;
        run_->newToken.clear();
        run_->takeListing(*answer);
        fetchNext();
    });
}

void SyncRun::fetchNext()
{
    BookRun& run = *run_;
    if (run.fetched == 0 && run.toFetch.isEmpty()) {
        for (auto it = run.listed.cbegin(); it != run.listed.cend(); ++it) {
            const auto known = run.byHref.find(it.key());
            if (known == run.byHref.end() || run.states[*known].etag != it.value() || it.value().isEmpty())
                run.toFetch << it.key();
        }
    }
    if (run.fetched >= run.toFetch.size()) {
        decideAndApply();
        return;
    }
    const QStringList batch = run.toFetch.mid(run.fetched, kItemsAMultiget);
    run.fetched += batch.size();
    QStringList hrefs;
    for (const QString& path : batch)
        hrefs << run.urlOf(path).path(QUrl::FullyEncoded);
    client_.send("REPORT", run.collection, dav::multiget(run.book, hrefs), kXmlDepth1, [this](const DavReply& reply) {
        const std::optional<Multistatus> answer = multistatusOf(reply);
        if (!answer)
            return fail(reply, QStringLiteral("取回服务器上的条目"));
        BookRun& current = *run_;
        for (const DavResponse& response : answer->responses) {
            const QString path = pathOf(current.collection, response.href);
            if (response.status == 404 || response.status == 410) {
                current.gone.insert(path);
                continue;
            }
            QString why;
            std::optional<SyncItem> item = current.book.read(response.data, &why);
            if (!item) {
                current.unreadable.insert(path);
                outcome_.problems << QStringLiteral("%1：%2").arg(path.section(QLatin1Char('/'), -1), why);
                continue;
            }
            current.arrived.insert(path, {response.etag, std::move(*item)});
        }
        fetchNext();
    });
}

void SyncRun::decideAndApply()
{
    BookRun& run = *run_;
    const SyncBook& book = run.book;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<qint64> written;
    std::vector<qint64> binned;
    std::vector<qint64> binKeys;
    const auto edited = [&](qint64 key) { return hooks_.isBeingEdited && hooks_.isBeingEdited(book.table, key); };
    try {
        db_.transaction([&] {
            // What changed here: each record against the digest of what both sides last agreed on,
            // one record at a time, so that the book is never held twice.
            std::unordered_map<qint64, std::size_t> stateOf;
            for (std::size_t i = 0; i < run.states.size(); ++i)
                stateOf.emplace(run.states[i].record, i);
            std::vector<Fate> here(run.states.size(), Fate::Deleted);
            std::vector<qint64> newHere;
            run.local.forEachDigest([&](qint64 key, const QByteArray& digest) {
                const auto known = stateOf.find(key);
                if (known == stateOf.end())
                    newHere.push_back(key);
                else
                    here[known->second] = digest == run.states[known->second].digest ? Fate::Kept : Fate::Changed;
            });
            const std::size_t known = run.states.size();
            for (std::size_t i = 0; i < known; ++i) {
                ItemState& state = run.states[i];
                const auto came = run.arrived.constFind(state.href);
                Fate there = Fate::Kept;
                if (run.unreadable.contains(state.href))
                    there = Fate::Kept;
                else if (came != run.arrived.cend())
                    there = Fate::Changed;
                else if (run.gone.contains(state.href) || (run.complete && !run.listed.contains(state.href)))
                    there = Fate::Deleted;
                switch (decide(here[i], there)) {
                case Action::Nothing:
                    break;
                case Action::Upload:
                    run.uploads.push_back({i, false, std::nullopt, state.etag});
                    break;
                case Action::UploadAgain:
                    state.etag.clear();
                    run.uploads.push_back({i, false, std::nullopt, QString()});
                    break;
                case Action::Download:
                    if (here[i] == Fate::Deleted) { // deleted here, changed there: it comes back
                        exchange::Record kept;
                        std::tie(state.record, kept) = run.local.add(came->second.record);
                        state.etag = came->first;
                        writeState(db_, book.table, state, kept);
                    } else {
                        if (edited(state.record)) {
                            outcome_.held = true;
                            break;
                        }
                        state.etag = came->first;
                        writeState(db_, book.table, state, run.local.update(state.record, came->second.record));
                    }
                    written.push_back(state.record);
                    ++outcome_.received;
                    break;
                case Action::Merge:
                    if (edited(state.record)) {
                        outcome_.held = true;
                        break;
                    }
                    if (const std::optional<exchange::Record> mine = run.local.read(state.record))
                        merge(i, *mine, came->second.record, came->first, 0, written);
                    break;
                case Action::DeleteHere:
                    if (edited(state.record)) {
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
            // Items the state does not know: new on the server.
            for (auto it = run.arrived.cbegin(); it != run.arrived.cend(); ++it) {
                if (run.byHref.contains(it.key()))
                    continue;
                auto [key, kept] = run.local.add(it.value().second.record);
                ItemState state{0, key, it.key(), it.value().first, it.value().second.uid, {}};
                writeState(db_, book.table, state, kept);
                written.push_back(key);
                ++outcome_.received;
            }
            // Records the state does not know: new here. Their state is kept before they are sent, so
            // that an upload whose answer never comes is known by its name next time.
            const QString folder = folderPath(run.collection);
            for (qint64 key : newHere) {
                const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
                ItemState state{0, key, folder + uid + book.extension, {}, uid, {}};
                writeState(db_, book.table, state, {});
                run.states.push_back(std::move(state));
                run.uploads.push_back({run.states.size() - 1, false, std::nullopt, QString()});
            }
            binKeys = run.local.moveToBin(binned, now);
        });
    } catch (const store::DbError& error) {
        outcome_.failure = error.message();
        return finish();
    } catch (const exchange::ExchangeError& error) {
        outcome_.failure = error.message();
        return finish();
    }
    if (hooks_.recordsWritten && (!written.empty() || !binned.empty())) {
        written.insert(written.end(), binned.begin(), binned.end());
        hooks_.recordsWritten(book.table, written);
    }
    if (hooks_.recordsBinned && !binKeys.empty())
        hooks_.recordsBinned(book.table, binKeys);
    sendNext();
}

// A record changed on both sides, merged field by field against what both last agreed on: written
// here when the merge changes this side, sent (against the server's `etag`) when it changes the
// server's, and kept as agreed.
void SyncRun::merge(std::size_t stateIndex, const exchange::Record& mine, const exchange::Record& there,
                    const QString& etag, int races, std::vector<qint64>& written)
{
    BookRun& run = *run_;
    ItemState& state = run.states[stateIndex];
    Merged merged = mergeFields(readContent(db_, state.id), mine, there, run.book.noteColumn);
    if (merged.changesHere) {
        merged.record = run.local.update(state.record, merged.record);
        written.push_back(state.record);
        ++outcome_.received;
    }
    if (!merged.conflicts.empty())
        ++outcome_.conflicts;
    state.etag = etag;
    writeState(db_, run.book.table, state, merged.changesThere ? there : merged.record);
    if (merged.changesThere)
        run.uploads.push_back({stateIndex, false, std::move(merged.record), etag, races});
}

void SyncRun::sendNext()
{
    guarded([&] {
        BookRun& run = *run_;
        while (run.inFlight < kUploadsAtOnce && run.nextUpload < run.uploads.size()) {
            const std::size_t index = run.nextUpload++;
            BookRun::Upload& upload = run.uploads[index];
            const ItemState& state = run.states[upload.state];
            if (!upload.remove && !upload.record) {
                // Read as it is now; a record deleted since goes as a deletion next time.
                upload.record = run.local.read(state.record);
                if (!upload.record)
                    continue;
            }
            DavClient::Headers headers;
            if (!upload.ifMatch.isEmpty())
                headers.append(std::pair<QByteArray, QByteArray>("If-Match", upload.ifMatch.toUtf8()));
            else if (!upload.remove)
                headers.append(std::pair<QByteArray, QByteArray>("If-None-Match", "*"));
            QByteArray body;
            if (!upload.remove) {
                headers.append(std::pair<QByteArray, QByteArray>("Content-Type", run.book.contentType));
                body = run.book.write({state.uid, *upload.record}, QDateTime::currentDateTime()).toUtf8();
            }
            ++run.inFlight;
            client_.send(upload.remove ? "DELETE" : "PUT", run.urlOf(state.href), body, headers,
                         [this, index](const DavReply& reply) { sent(index, reply); });
        }
        if (run.inFlight == 0 && run.nextUpload >= run.uploads.size())
            bookDone();
    });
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
            ++outcome_.sent;
        } else if (reply.status == 412) {
            return raced(index); // changed there meanwhile: it comes back here
        } else {
            outcome_.problems << QStringLiteral("%1：服务器拒绝删除（%2）")
                                     .arg(state.href.section(QLatin1Char('/'), -1))
                                     .arg(reply.status);
        }
    } else if (reply.ok()) {
        state.etag = QString::fromUtf8(reply.etag);
        run.confirmed.emplace_back(upload.state, std::move(*upload.record));
        upload.record.reset();
        ++outcome_.sent;
    } else if (reply.status == 412 || ((reply.status == 404 || reply.status == 410) && !upload.ifMatch.isEmpty())) {
        return raced(index);
    } else {
        outcome_.problems << QStringLiteral("%1：服务器拒绝写入（%2）")
                                 .arg(state.href.section(QLatin1Char('/'), -1))
                                 .arg(reply.status);
        upload.record.reset();
    }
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
        outcome_.problems
            << QStringLiteral("%1：服务器上的条目一直在变，下次同步再试").arg(state.href.section(QLatin1Char('/'), -1));
        return sendNext();
    }
    ++run.inFlight;
    client_.send("GET", run.urlOf(state.href), {}, {}, [this, index](const DavReply& reply) {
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
            outcome_.problems << QStringLiteral("%1：%2").arg(itemState.href.section(QLatin1Char('/'), -1), why);
            return sendNext();
        }
        std::vector<qint64> written;
        try {
            db_.transaction([&] {
                if (item.remove) {
                    exchange::Record kept;
                    std::tie(itemState.record, kept) = current.local.add(there->record);
                    itemState.etag = QString::fromUtf8(reply.etag);
                    written.push_back(itemState.record);
                    writeState(db_, current.book.table, itemState, kept);
                    ++outcome_.received;
                    return;
                }
                if (hooks_.isBeingEdited && hooks_.isBeingEdited(current.book.table, itemState.record)) {
                    outcome_.held = true;
                    return;
                }
                const BookRun::Upload sentBefore = item;
                merge(sentBefore.state, sentBefore.record.value_or(exchange::Record()), there->record,
                      QString::fromUtf8(reply.etag), sentBefore.races, written);
            });
        } catch (const store::DbError& error) {
            outcome_.failure = error.message();
            client_.abortAll();
            return finish();
        }
        if (hooks_.recordsWritten && !written.empty())
            hooks_.recordsWritten(current.book.table, written);
        sendNext();
    });
}

void SyncRun::flushConfirmed()
{
    if (!run_ || (run_->confirmed.empty() && run_->forgotten.empty()))
        return;
    BookRun& run = *run_;
    try {
        db_.transaction([&] {
            for (const auto& [index, content] : run.confirmed)
                writeState(db_, run.book.table, run.states[index], content);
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
    // The token moves on only when nothing of the server's changes waits here.
    if (!outcome_.held)
        account_.setToken(run_->book.table, run_->newToken);
    ++book_;
    run_.reset();
    nextBook();
}

} // namespace jnh::sync
