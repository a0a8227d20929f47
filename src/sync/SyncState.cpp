#include "sync/SyncState.h"

#include "store/engine/Database.h"
#include "store/engine/Schema.h"
#include "sync/SyncBook.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace jnh::sync {

namespace {

const QString kAddressbookBook = store::tables::kContact;

// The content as kept: a JSON object of the non-empty values, its keys in order.
QString contentText(const exchange::Record& content)
{
    QJsonObject object;
    for (const auto& [column, text] : content) {
        if (!text.isEmpty())
            object.insert(column, text);
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

exchange::Record contentOf(const QString& text)
{
    exchange::Record content;
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    content.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it)
        content.append(it.key(), it.value().toString());
    return content;
}

QString accountColumns()
{
    QStringList names;
    for (const store::ColumnDef& column : store::tableDef(store::tables::kSyncAccount).columns)
        names << store::quotedName(column.name);
    return names.join(QLatin1Char(','));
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
    if (!db.tableExists(store::tables::kSyncAccount))
        return std::nullopt;
    store::Statement select = db.prepare(
        QStringLiteral("SELECT %1 FROM %2").arg(accountColumns(), store::quotedName(store::tables::kSyncAccount)));
    if (!select.step())
        return std::nullopt;
    Account account;
    account.server = select.text(0);
    account.user = select.text(1);
    account.addressbook = select.text(2);
    account.tasks = select.text(3);
    account.addressbookToken = select.text(4);
    account.tasksToken = select.text(5);
    account.intervalMinutes = select.isNull(6) ? 15 : int(select.integer(6));
    account.password = select.text(7);
    account.lastSync = select.text(8);
    account.lastResult = select.text(9);
    account.problems = select.text(10).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return account;
}

void writeAccount(store::Database& db, const Account& account)
{
    store::requireWritable(db);
    const QString table = store::quotedName(store::tables::kSyncAccount);
    db.transaction([&] {
        db.exec(QStringLiteral("DELETE FROM %1").arg(table));
        db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?,?,?,?,?,?,?,?,?,?,?)").arg(table, accountColumns()),
                {account.server, account.user, account.addressbook, account.tasks, account.addressbookToken,
                 account.tasksToken, account.intervalMinutes, account.password, account.lastSync, account.lastResult,
                 account.problems.join(QLatin1Char('\n'))});
    });
}

void replaceAccount(store::Database& db, Account account)
{
    store::requireWritable(db);
    const std::optional<Account> before = readAccount(db);
    const bool sameUser = before && before->server == account.server && before->user == account.user;
    if (before) {
        account.intervalMinutes = before->intervalMinutes;
        account.lastSync = before->lastSync;
        account.lastResult = before->lastResult;
        account.problems = before->problems;
    }
    db.transaction([&] {
        for (const QString& book : {store::tables::kContact, store::tables::kMemo}) {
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
    store::requireWritable(db);
    db.transaction([&] {
        db.exec(QStringLiteral("DELETE FROM %1").arg(store::quotedName(store::tables::kSyncAccount)));
        db.exec(QStringLiteral("DELETE FROM %1").arg(store::quotedName(store::tables::kSyncState)));
    });
}

void ContentDigest::add(int place, QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return;
    // The place and the length before the text, so that no two contents run together alike.
    const std::array<char, 5> head = {char(place), char(utf8.size() & 0xFF), char((utf8.size() >> 8) & 0xFF),
                                      char((utf8.size() >> 16) & 0xFF), char((utf8.size() >> 24) & 0xFF)};
    hash_.addData(QByteArrayView(head.data(), qsizetype(head.size())));
    hash_.addData(utf8);
}

QByteArray contentDigest(const QString& book, const exchange::Record& content)
{
    const QStringList& columns = syncBookOf(book)->columns;
    ContentDigest digest;
    for (int c = 0; c < columns.size(); ++c)
        digest.add(c, content.value(columns[c]).toUtf8());
    digest.add(int(columns.size()), content.value(store::kGroupColumn).toUtf8());
    return digest.result();
}

std::vector<ItemState> readStates(store::Database& db, const QString& book)
{
    std::vector<ItemState> states;
    if (!db.tableExists(store::tables::kSyncState))
        return states;
    store::Statement select = db.prepare(QStringLiteral("SELECT id, 记录, 地址, 标签, UID, 摘要 FROM %1 WHERE 书 = ?")
                                             .arg(store::quotedName(store::tables::kSyncState)));
    select.bind(1, book);
    while (select.step()) {
        states.push_back({select.integer(0), select.integer(1), select.text(2), select.text(3), select.text(4),
                          QByteArray::fromHex(select.utf8View(5).toByteArray())});
    }
    return states;
}

exchange::Record readContent(store::Database& db, qint64 stateId)
{
    store::Statement select = db.prepare(
        QStringLiteral("SELECT 内容 FROM %1 WHERE id = ?").arg(store::quotedName(store::tables::kSyncState)));
    select.bind(1, stateId);
    return select.step() ? contentOf(select.text(0)) : exchange::Record();
}

void writeState(store::Database& db, const QString& book, ItemState& state, const exchange::Record& content)
{
    const QString table = store::quotedName(store::tables::kSyncState);
    state.digest = contentDigest(book, content);
    const QVariantList values = {book,
                                 state.record,
                                 state.href,
                                 state.etag,
                                 state.uid,
                                 contentText(content),
                                 QString::fromLatin1(state.digest.toHex())};
    if (state.id == 0) {
        db.exec(
            QStringLiteral("INSERT INTO %1 (书, 记录, 地址, 标签, UID, 内容, 摘要) VALUES (?,?,?,?,?,?,?)").arg(table),
            values);
        state.id = db.lastInsertRowId();
        return;
    }
    db.exec(
        QStringLiteral("UPDATE %1 SET 书 = ?, 记录 = ?, 地址 = ?, 标签 = ?, UID = ?, 内容 = ?, 摘要 = ? WHERE id = ?")
            .arg(table),
        values + QVariantList{state.id});
}

void removeState(store::Database& db, qint64 id)
{
    db.exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(store::quotedName(store::tables::kSyncState)), {id});
}

void forgetStates(store::Database& db, const QString& book)
{
    db.exec(QStringLiteral("DELETE FROM %1 WHERE 书 = ?").arg(store::quotedName(store::tables::kSyncState)), {book});
}

} // namespace jnh::sync
