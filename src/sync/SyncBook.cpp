#include "sync/SyncBook.h"

#include "store/engine/Schema.h"
#include "sync/ContactCard.h"
#include "sync/MemoTodo.h"

namespace jnh::sync {

namespace {

const QString kCardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");
const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");

// Every column of the address book a person fills in: all but the group and the search's flag.
QStringList contactColumns()
{
    QStringList columns;
    for (const store::ColumnDef& column : store::tableDef(store::tables::kContact).columns) {
        if (column.name != store::kGroupColumn && column.name != store::kFilterFlagColumn)
            columns << column.name;
    }
    return columns;
}

} // namespace

QString SyncBook::write(const SyncItem& item, const QDateTime& now) const
{
    if (table == store::tables::kContact)
        return cardText(item);
    Todo todo{item.uid, item.record, item.record.value(store::kGroupColumn)};
    todo.memo.remove(store::kGroupColumn);
    return todoText(todo, now);
}

std::optional<SyncItem> SyncBook::read(const QString& text, QString* why) const
{
    if (table == store::tables::kContact)
        return readCard(text, why);
    std::optional<Todo> todo = readTodo(text, why);
    if (!todo)
        return std::nullopt;
    SyncItem item{todo->uid, std::move(todo->memo)};
    item.record[store::kGroupColumn] = todo->category;
    return item;
}

const SyncBook& contactBook()
{
    static const SyncBook book{store::tables::kContact,
                               QStringLiteral("通讯录"),
                               contactColumns(),
                               // The card's NOTE, which every client shows, and 备注 beside it.
                               {QStringLiteral("其它"), QStringLiteral("备注")},
                               QStringLiteral(".vcf"),
                               QByteArrayLiteral("text/vcard; charset=utf-8"),
                               kCardDav,
                               QStringLiteral("addressbook-multiget"),
                               QStringLiteral("address-data"),
                               QStringLiteral("姓名")};
    return book;
}

const SyncBook& memoBook()
{
    static const SyncBook book{store::tables::kMemo,
                               QStringLiteral("备忘录"),
                               {QStringLiteral("日期"), QStringLiteral("标题"), QStringLiteral("内容")},
                               {QStringLiteral("内容")},
                               QStringLiteral(".ics"),
                               QByteArrayLiteral("text/calendar; charset=utf-8"),
                               kCalDav,
                               QStringLiteral("calendar-multiget"),
                               QStringLiteral("calendar-data"),
                               QStringLiteral("标题")};
    return book;
}

const SyncBook* syncBookOf(const QString& table)
{
    if (table == store::tables::kContact)
        return &contactBook();
    if (table == store::tables::kMemo)
        return &memoBook();
    return nullptr;
}

} // namespace jnh::sync
