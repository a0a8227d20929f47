/*
 * Translates between the rows a data file keeps for syncing and the Account and ItemState values
 * the sync works with. An account travels as a list of values by position, a record's agreed
 * content as JSON text, and its digest as hex. The digest lets a change be noticed without loading
 * the content, which readContent fetches by the state row's id. writeState renews digest and
 * content together, so that both describe the same agreement. Nothing is cached here: each call
 * goes through the Database its caller gives.
 */
#include "sync/SyncState.h"

#include "store/engine/Database.h"
#include "store/engine/Schema.h"
#include "store/file/SyncRows.h"
#include "sync/SyncBook.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace jnh::sync {

namespace {

// The book that uses the account's addressbook fields; any other book name falls to the tasks
// fields in the three Account methods below.
const QString kAddressbookBook = store::tables::kContact;

// The content as kept: a JSON object of the non-empty values, its keys in order.
QString contentText(const exchange::Record& content)
{
    // QJsonObject sorts its keys, so the order of the record's fields does not affect the text:
    // b=2, a=1 and an empty c give {"a":"1","b":"2"}.
    QJsonObject object;
    for (const auto& [column, text] : content) {
        if (!text.isEmpty())
            object.insert(column, text);
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The fields come back in key order, and a value that was empty is absent. Text that is not a JSON
// object gives an empty record, not an error.
exchange::Record contentOf(const QString& text)
{
    exchange::Record content;
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    content.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it)
        content.append(it.key(), it.value().toString());
    return content;
}

} // namespace

QString Account::collectionOf(const QString& book) const
{
    return book == kAddressbookBook ? addressbook : tasks;
}

QString Account::tokenOf(const QString& book) const
{
    return book == kAddressbookBook ? addressbookToken : tasksToken;
}

void Account::setToken(const QString& book, const QString& token)
{
    (book == kAddressbookBook ? addressbookToken : tasksToken) = token;
}

std::optional<Account> readAccount(store::Database& db)
{
    const std::optional<QVariantList> values = store::syncrows::readAccount(db);
    if (!values)
        return std::nullopt;
    // The positions must match the order of the list in writeAccount: a field added to one needs
    // the same place in the other.
    const auto text = [&](int column) { return values->value(column).toString(); };
    Account account;
    account.server = text(0);
    account.user = text(1);
    account.addressbook = text(2);
    account.tasks = text(3);
    account.addressbookToken = text(4);
    account.tasksToken = text(5);
    // A null column takes the default of 15 minutes, while a stored 0 stays 0 and keeps its
    // meaning of syncing by hand.
    account.intervalMinutes = values->value(6).isNull() ? 15 : values->value(6).toInt();
    account.password = text(7);
    account.lastSync = text(8);
    account.lastResult = text(9);
    // writeAccount joins the problems with line feeds. Skipping empty parts turns an empty text
    // into an empty list instead of one blank entry.
    account.problems = text(10).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    account.addressbookName = text(11);
    account.tasksName = text(12);
    account.trustedCertificate = text(13);
    return account;
}

void writeAccount(store::Database& db, const Account& account)
{
    store::syncrows::writeAccount(db,
                                  {account.server, account.user, account.addressbook, account.tasks,
                                   account.addressbookToken, account.tasksToken, account.intervalMinutes,
                                   account.password, account.lastSync, account.lastResult,
                                   account.problems.join(QLatin1Char('\n')), account.addressbookName, account.tasksName,
                                   account.trustedCertificate});
}

void replaceAccount(store::Database& db, Account account)
{
    store::requireWritable(db);
    const std::optional<Account> before = readAccount(db);
    // Compared as exact text, so a host name and the full URL of the same server count as two
    // servers.
    const bool sameUser = before && before->server == account.server && before->user == account.user;
    if (before) {
        account.intervalMinutes = before->intervalMinutes;
        account.lastSync = before->lastSync;
        account.lastResult = before->lastResult;
        account.problems = before->problems;
    }
    db.transaction([&] {
        for (const QString& book : {store::tables::kContact, store::tables::kMemo}) {
            // Decided book by book: with the same user and address book but another tasks
            // collection, the address book keeps token and states while the tasks' states go. A
            // token must stay with its states, because the server lists only what changed after
            // it.
            if (sameUser && before->collectionOf(book) == account.collectionOf(book))
                account.setToken(book, before->tokenOf(book));
            else
                forgetStates(db, book);
        }
    });
    writeAccount(db, account);
}

void forgetAccount(store::Database& db)
{
    store::syncrows::clear(db);
}

void ContentDigest::add(int place, QByteArrayView utf8)
{
    // An empty value adds nothing, so a missing column and an empty one digest alike.
    if (utf8.isEmpty())
        return;
    // The place and the length before the text, so that no two contents run together alike.
    const std::array<char, 5> head = {char(place), char(utf8.size() & 0xFF), char((utf8.size() >> 8) & 0xFF),
                                      char((utf8.size() >> 16) & 0xFF), char((utf8.size() >> 24) & 0xFF)};
    // Place 2 with the text "ab" hashes the bytes 02 02 00 00 00 61 62: one byte of place, four of
    // length with the lowest first, then the text. Another layout would make unchanged records
    // differ from their kept digests.
    hash_.addData(QByteArrayView(head.data(), qsizetype(head.size())));
    hash_.addData(utf8);
}

QByteArray contentDigest(const QString& book, const exchange::Record& content)
{
    const QStringList& columns = syncBookOf(book)->columns;
    ContentDigest digest;
    // The place is the column's index in the book, whatever the order in `content`; with five
    // columns they take 0 to 4 and the group's name 5. Fields outside these do not count. `book`
    // must be one that syncBookOf knows, as its result is used unchecked.
    for (int c = 0; c < columns.size(); ++c)
        digest.add(c, content.value(columns[c]).toUtf8());
    digest.add(int(columns.size()), content.value(store::kGroupColumn).toUtf8());
    return digest.result();
}

std::vector<ItemState> readStates(store::Database& db, const QString& book)
{
    std::vector<ItemState> states;
    for (store::syncrows::StateRow& row : store::syncrows::states(db, book)) {
        states.push_back({row.id, row.record, std::move(row.href), std::move(row.etag), std::move(row.uid),
                          QByteArray::fromHex(row.digest.toLatin1())});
    }
    return states;
}

exchange::Record readContent(store::Database& db, qint64 stateId)
{
    return contentOf(store::syncrows::content(db, stateId));
}

QString readItem(store::Database& db, qint64 stateId)
{
    return store::syncrows::item(db, stateId);
}

void writeState(store::Database& db, const QString& book, ItemState& state, const exchange::Record& content,
                const QString& item)
{
    // Set before the row is built, which copies it in hex form.
    state.digest = contentDigest(book, content);
    const store::syncrows::StateRow row{state.id,   state.record, state.href,
                                        state.etag, state.uid,    QString::fromLatin1(state.digest.toHex())};
    // The new id goes back into the caller's `state`, so a later call with the same object updates
    // this row instead of adding a second one.
    if (state.id == 0)
        state.id = store::syncrows::insertState(db, book, row, contentText(content), item);
    else
        store::syncrows::updateState(db, book, row, contentText(content), item);
}

void removeState(store::Database& db, qint64 id)
{
    store::syncrows::removeState(db, id);
}

void forgetStates(store::Database& db, const QString& book)
{
    store::syncrows::removeStates(db, book);
}

} // namespace jnh::sync
