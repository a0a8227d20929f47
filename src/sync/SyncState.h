#pragma once

#include "exchange/Records.h"

#include <QCryptographicHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace jnh::store {
class Database;
}

namespace jnh::sync {

// The one sync account of a data file, kept in the file itself: a backup, a compaction and a change
// of key keep it with the records, as encrypted as they are.
struct Account {
    QString server; // as the user gave it: a host name or a full URL
    QString user;
    QString addressbook; // the collections' URLs; empty: that book is not synced
    QString tasks;
    QString addressbookToken; // the last sync token of each collection; empty: none yet
    QString tasksToken;
    int intervalMinutes = 15; // 0: only by hand
    QString password;         // kept here only where no secret store answers and the file has a password
    QString lastSync;         // when the last sync ended (ISO 8601), and how
    QString lastResult;
    QStringList problems;    // of the last sync: "item: why"
    QString addressbookName; // the collections' display names, as the server gave them
    QString tasksName;
    QString trustedCertificate; // the SHA-256 fingerprint of the server's own certificate the user trusts

    QString collectionOf(const QString& book) const;
    QString tokenOf(const QString& book) const;
    void setToken(const QString& book, const QString& token);
};

std::optional<Account> readAccount(store::Database& db);
// Replaces what the file keeps of the account.
void writeAccount(store::Database& db, const Account& account);
// Sets the account anew: a book synced with the same collection of the same user keeps its state
// and token, any other book's state is forgotten; the interval and the last sync's outcome stay.
// The caller's `account` holds the server, user, collections and password to keep.
void replaceAccount(store::Database& db, Account account);
// Forgets the account and every record's sync state; the records stay.
void forgetAccount(store::Database& db);

// A synced record: its item on the server, and a digest of the content both sides held when they
// last agreed (its non-empty columns and "分组", the group's name). The content itself is read only
// where a merge needs it, so that a sync holds no second copy of the book. An empty etag is an upload
// whose answer never came.
struct ItemState {
    qint64 id = 0; // of the state row; 0 for one not kept yet
    qint64 record = -1;
    QString href; // the item's path on the server
    QString etag;
    QString uid;
    QByteArray digest; // of the content, as contentDigest() gives it
};

// A SHA-1 of a record's content as the state compares it: its non-empty values, each with its
// place among the book's columns (the group's name last), so that a row read from the file and a
// record built in memory give the same digest.
class ContentDigest {
public:
    void add(int place, QByteArrayView utf8);
    QByteArray result() { return hash_.result(); }

private:
    QCryptographicHash hash_{QCryptographicHash::Sha1};
};
QByteArray contentDigest(const QString& book, const exchange::Record& content);

std::vector<ItemState> readStates(store::Database& db, const QString& book);
// The content of a state row as last agreed.
exchange::Record readContent(store::Database& db, qint64 stateId);
// The server's text of the item as this side last saw it (sent or received); empty when none is kept.
QString readItem(store::Database& db, qint64 stateId);
// Keeps a record's state with the content now agreed: a new row when `state.id` is 0 (and sets
// it), else that row replaced; the digest follows the content. An `item` that is null keeps the
// server's text the row has.
void writeState(store::Database& db, const QString& book, ItemState& state, const exchange::Record& content,
                const QString& item = QString());
void removeState(store::Database& db, qint64 id);
// Forgets the state of every record of one book (a book no longer synced, or synced to another
// collection).
void forgetStates(store::Database& db, const QString& book);

} // namespace jnh::sync
