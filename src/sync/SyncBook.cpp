#include "sync/SyncBook.h"

#include "exchange/ContentLines.h"
#include "store/engine/Schema.h"
#include "sync/ContactCard.h"
#include "sync/ItemPatch.h"
#include "sync/MemoTodo.h"

namespace jnh::sync {

namespace {

const QString kCardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");
const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");

// Every column of the address book a person fills in: all but the group and the search's flag.
QStringList contactColumns()
{
    // Taken from the table's definition, so a column added there joins the synced columns without
    // a change here.
    QStringList columns;
    for (const store::ColumnDef& column : store::tableDef(store::tables::kContact).columns) {
        if (column.name != store::kGroupColumn && column.name != store::kFilterFlagColumn)
            columns << column.name;
    }
    return columns;
}

} // namespace

QString categoriesValue(const QString& group, const QStringList& moreCategories)
{
    if (group.isEmpty() || group == store::kAllGroups)
        return {};
    // Each name is escaped before the join, so that a comma inside a name is not taken for the
    // separator.
    QStringList parts{exchange::escapeValue(group)};
    for (const QString& more : moreCategories)
        parts << exchange::escapeValue(more);
    return parts.join(QLatin1Char(','));
}

QString SyncBook::write(const SyncItem& item, const QString& before, const QDateTime& now) const
{
    ItemForm form;
    form.read = [this](const QString& text, exchange::LineFeeds& feeds) -> std::optional<exchange::Record> {
        // `this->` is needed: the variable being declared hides the member function of the same
        // name, even in its own initializer.
        std::optional<SyncItem> read = this->read(text, nullptr, &feeds);
        return read ? std::optional(std::move(read->record)) : std::nullopt;
    };
    if (table == store::tables::kContact) {
        form.component = QStringLiteral("VCARD");
        form.write = [&item](const exchange::Record& record, const QStringList& moreCategories) {
            return cardText({item.uid, record}, moreCategories);
        };
    } else {
        // A task due at a time of day stays so while its 内容 begins with the time.
        const std::optional<Todo> was = before.isEmpty() ? std::nullopt : readTodo(before);
        form.component = QStringLiteral("VTODO");
        // `item` and `now` are captured by reference, so the form must not outlive this call.
        // `timed` comes from the server's last text; with no such text it is false, and a new memo
        // beginning with "09:30" is sent without a due time.
        form.write = [&item, &now, timed = was && was->timed](const exchange::Record& record,
                                                              const QStringList& moreCategories) {
            Todo todo{item.uid, record, record.value(store::kGroupColumn), moreCategories, timed};
            todo.memo.remove(store::kGroupColumn);
            return todoText(todo, now);
        };
    }
    if (!before.isEmpty()) {
        if (std::optional<QString> patched = patchedItem(before, item.record, form))
            return *patched;
    }
    // Reached for a new item and when patchedItem() returns none: the text is then built from the
    // record alone, with no further categories.
    return form.write(item.record, {});
}

std::optional<SyncItem> SyncBook::read(const QString& text, QString* why, exchange::LineFeeds* feeds) const
{
    if (table == store::tables::kContact)
        return readCard(text, why, feeds);
    std::optional<Todo> todo = readTodo(text, why, feeds);
    if (!todo)
        return std::nullopt;
    SyncItem item{todo->uid, std::move(todo->memo), text};
    // Set even when the category is empty, so a memo's record has the group column whether or not
    // the task names a group.
    item.record[store::kGroupColumn] = todo->category;
    return item;
}

const SyncBook& contactBook()
{
    // Built once, at the first call, and shared from then on; LocalBook keeps a reference to it.
    // The values follow the order of SyncBook's members, and as many neighbours are QStrings, two
    // of them swapped would still compile.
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

// Callers with an arbitrary table name must check for null. SyncRun::nextBook() dereferences the
// result directly, which holds because its list is filled from these same two books.
const SyncBook* syncBookOf(const QString& table)
{
    if (table == store::tables::kContact)
        return &contactBook();
    if (table == store::tables::kMemo)
        return &memoBook();
    return nullptr;
}

} // namespace jnh::sync
