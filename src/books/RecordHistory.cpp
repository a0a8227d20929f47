/*
 * Keeps undo and redo stacks of the saved record changes of one table cursor. take() turns writes
 * the cursor reports into record changes, which go to push() singly or, while a Step is open, are
 * collected into one change; recordAdded() covers records added beside the cursor. undo() and
 * redo() hand the newest change through step() to apply(), which checks by digest that the book
 * still holds the side being left and then writes the other side in one transaction. Added and
 * deleted records travel through the bin, while edits keep their values in memory.
 */
#include "books/RecordHistory.h"

#include "store/cursor/CursorStatements.h"
#include "store/engine/DbError.h"
#include "store/file/BookRows.h"
#include "store/file/RecycleBin.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>

namespace jnh::books {

namespace {

// A record of the change holds something newer: the change can never be applied again.
class ChangedSince : public store::DbError {
public:
    // step() drops a change for this type alone; any other error from apply() leaves it in the
    // history.
    ChangedSince() : store::DbError(QStringLiteral("这条记录在此后又被修改过，无法撤消")) {}
};

} // namespace

RecordHistory::RecordHistory(store::TableCursor& records, QString nameColumn, QObject* parent)
    : QObject(parent), records_(records), nameColumn_(std::move(nameColumn))
{
    connect(&records_, &store::TableCursor::recordWritten, this, &RecordHistory::take);
}

namespace {

// Values are digested as their columns' types read them, so that two texts of one value (a true
// boolean kept as "1" or "True") are the same record; a text is its own reading.
void addText(QCryptographicHash& hash, bool null, QStringView text)
{
    // The mark tells null from empty text and also separates values: the pair "ab", "" and the
    // pair "a", "b" give different digests.
    const char mark = null ? '\x01' : '\x02';
    hash.addData(QByteArrayView(&mark, 1));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
}

void addValue(QCryptographicHash& hash, const QVariant& value)
{
    addText(hash, value.isNull(), value.toString());
}

} // namespace

// Must feed the hash just as sideOf() does, in column order and without the flag column, since
// apply() compares the digests of the two. A change to one alone would make undo refuse records
// that nobody touched.
QByteArray RecordHistory::digestOf(const store::RowStore& rows, int row) const
{
    const store::TableDef& table = records_.table();
    const int flag = table.columnIndex(store::kFilterFlagColumn);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int c = 0; c < int(table.columns.size()); ++c) {
        const store::ColumnType type = table.columns[std::size_t(c)].type;
        if (c == flag)
            continue;
        if (rows.isNull(row, c) || (type != store::ColumnType::Text && type != store::ColumnType::LongText))
            addValue(hash, rows.value(row, c));
        else
            addText(hash, false, rows.storedText(row, c));
    }
    return hash.result();
}

std::unordered_map<qint64, QByteArray> RecordHistory::currentDigests(const std::vector<qint64>& keys) const
{
    const store::RowStore rows = store::readRows(*records_.database(), records_.table(), keys);
    std::unordered_map<qint64, QByteArray> digests;
    digests.reserve(std::size_t(rows.size()));
    for (int row = 0; row < rows.size(); ++row)
        digests.emplace(rows.key(row), digestOf(rows, row));
    return digests;
}

RecordHistory::Side RecordHistory::sideOf(const std::optional<QList<QVariant>>& values, bool keepValues) const
{
    Side side;
    if (!values)
        return side;
    side.present = true;
    const int flag = records_.table().columnIndex(store::kFilterFlagColumn);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int c = 0; c < values->size(); ++c) {
        if (c != flag)
            addValue(hash, (*values)[c]);
    }
    side.digest = hash.result();
    // Needed only for edits: an added or deleted record is moved into the bin and restored from
    // there.
    if (keepValues)
        side.values = values;
    return side;
}

QString RecordHistory::nameOf(const store::RecordWrite& write) const
{
    const QList<QVariant>& values = write.after ? *write.after : *write.before;
    const int column = records_.table().columnIndex(nameColumn_);
    const QString name = column >= 0 ? values.value(column).toString() : QString();
    // A change of the group column alone is a move; together with another changed column it stays
    // an edit.
    QString verb = QStringLiteral("修改");
    if (!write.before)
        verb = QStringLiteral("增加");
    else if (!write.after)
        verb = QStringLiteral("删除");
    else if (write.changedColumns == std::vector<int>{records_.table().columnIndex(store::kGroupColumn)})
        verb = QStringLiteral("移动");
    // Both arguments are filled in at one pass, so a %2 inside the record's name stays as it is.
    return name.isEmpty() ? verb + QStringLiteral("记录") : QStringLiteral("%1“%2”").arg(verb, name);
}

void RecordHistory::take(const store::RecordWrite& write)
{
    // The filter flag is the search's mark, not the user's change.
    const int flag = records_.table().columnIndex(store::kFilterFlagColumn);
    // An edit with no changed columns is left out too, as all_of is true for an empty list.
    if (write.before && write.after
        && std::all_of(write.changedColumns.begin(), write.changedColumns.end(), [&](int c) { return c == flag; }))
        return;
    const bool edit = write.before && write.after;
    RecordChange change{write.key, sideOf(write.before, edit), sideOf(write.after, edit), write.binKey};
    if (!step_) {
        push({nameOf(write), {std::move(change)}});
        return;
    }
    // Within a step a record written twice is one change, from its first state to its last.
    auto same = std::find_if(step_->records.begin(), step_->records.end(),
                             [&](const RecordChange& r) { return r.key == write.key && r.after.present; });
    // A record the step has already deleted does not match, so a later write under its key starts
    // a new entry.
    if (same == step_->records.end()) {
        step_->records.push_back(std::move(change));
        return;
    }
    same->after = change.after;
    same->binKey = change.binKey;
}

void RecordHistory::push(Change change)
{
    undo_.push_back(std::move(change));
    while (undo_.size() > std::size_t(kKept))
        undo_.pop_front();
    // The undone changes started from a state that this new change has replaced.
    redo_.clear();
    Q_EMIT changed();
}

RecordHistory::Step::Step(RecordHistory& history, QString name) : history_(history)
{
    // Steps may nest: the outermost opens and names the change, and an inner name is ignored.
    if (history_.stepDepth_++ == 0)
        history_.step_ = Change{std::move(name), {}};
}

RecordHistory::Step::~Step()
{
    if (--history_.stepDepth_ > 0)
        return;
    std::optional<Change> step = std::move(history_.step_);
    // Moving out of an optional leaves it engaged; without the reset take() would still see an
    // open step and collect later writes there instead of pushing them.
    history_.step_.reset();
    if (step && !step->records.empty()) {
        // Merged writes count once: two edits of one record and one of another give 2.
        step->name = step->name.arg(step->records.size());
        history_.push(std::move(*step));
    }
}

void RecordHistory::recordAdded(const QString& name, const std::vector<qint64>& keys)
{
    if (keys.empty())
        return;
    const std::unordered_map<qint64, QByteArray> added = currentDigests(keys);
    Change change{name, {}};
    change.records.reserve(added.size());
    // Walks the keys, not the map, to keep the caller's order, from which apply() picks the record
    // to show.
    for (qint64 key : keys) {
        const auto found = added.find(key);
        if (found != added.end())
            change.records.push_back({key, {}, Side{true, found->second, std::nullopt}, std::nullopt});
    }
    push(std::move(change));
}

std::optional<qint64> RecordHistory::undo()
{
    // Saving here may push a new change, so the stack is looked at only afterwards.
    records_.endEdit();
    if (undo_.empty())
        return std::nullopt;
    return step(undo_, redo_, true);
}

std::optional<qint64> RecordHistory::redo()
{
    // An edit saved here goes through push(), which empties redo_, so nothing is left to redo.
    records_.endEdit();
    if (redo_.empty())
        return std::nullopt;
    return step(redo_, undo_, false);
}

std::optional<qint64> RecordHistory::step(std::deque<Change>& from, std::deque<Change>& to, bool backwards)
{
    std::optional<qint64> shown;
    try {
        shown = apply(from.back(), backwards);
    } catch (const ChangedSince&) {
        // Refused for good: the change leaves the history, so that the one before it can be reached.
        from.pop_back();
        Q_EMIT changed();
        throw;
    }
    // Moved only once apply() has succeeded, along with the keys it updated. The target needs no
    // limit, because moving leaves the total of both stacks unchanged.
    to.push_back(std::move(from.back()));
    from.pop_back();
    Q_EMIT changed();
    return shown;
}

void RecordHistory::clear()
{
    undo_.clear();
    redo_.clear();
    Q_EMIT changed();
}

std::optional<qint64> RecordHistory::apply(Change& change, bool backwards)
{
    store::Database& db = *records_.database();
    store::requireWritable(db);
    const store::TableDef& table = records_.table();
    std::vector<qint64> keys;
    keys.reserve(change.records.size());
    for (const RecordChange& record : change.records)
        keys.push_back(record.key);
    const std::unordered_map<qint64, QByteArray> current = currentDigests(keys);
    for (const RecordChange& record : change.records) {
        const Side& now = backwards ? record.after : record.before;
        bool holds = false;
        // A present side must match by digest; an absent one needs a bin entry that still exists,
        // as the record can only be restored from there. One failing record refuses the whole
        // change before anything is written.
        if (now.present) {
            const auto found = current.find(record.key);
            holds = found != current.end() && found->second == now.digest;
        } else {
            holds = record.binKey && store::bin::holds(db, table, *record.binKey);
        }
        if (!holds)
            throw ChangedSince();
    }

    // Written on a copy: a failure leaves the change as it was, as the file is.
    std::vector<RecordChange> done = change.records;
    std::vector<qint64> restored;
    std::vector<qint64> binEntries; // the bin's entries made or taken out
    const int flag = table.columnIndex(store::kFilterFlagColumn);
    db.transaction([&] {
        // Records into the bin and out of it go together: one statement for many records.
        std::vector<RecordChange*> toBin;
        std::vector<RecordChange*> toBook;
        for (RecordChange& record : done) {
            const Side& now = backwards ? record.after : record.before;
            const Side& then = backwards ? record.before : record.after;
            if (now.present && then.present) {
                // Both sides are present only for edits, so take() has kept the values. The key
                // goes last, after the column values.
                std::vector<int> columns;
                QVariantList values;
                for (int c = 0; c < int(table.columns.size()); ++c) {
                    if (c != flag) {
                        columns.push_back(c);
                        values << then.values->value(c);
                    }
                }
                values << record.key;
                db.exec(store::statements::updateColumns(table, columns), values);
            } else if (now.present) {
                toBin.push_back(&record);
            } else if (then.present) {
                toBook.push_back(&record);
            }
        }
        if (!toBin.empty()) {
            std::vector<qint64> keysIn;
            for (const RecordChange* record : toBin)
                keysIn.push_back(record->key);
            const std::vector<qint64> binKeys = store::bin::moveIn(db, table, keysIn, QDateTime::currentDateTimeUtc());
            // Paired by position, so moveIn() must return bin keys in the order of keysIn; the
            // loop after restore() relies on the same order.
            for (std::size_t i = 0; i < toBin.size(); ++i)
                toBin[i]->binKey = binKeys[i];
            binEntries.insert(binEntries.end(), binKeys.begin(), binKeys.end());
        }
        if (!toBook.empty()) {
            std::vector<qint64> binKeys;
            for (const RecordChange* record : toBook)
                binKeys.push_back(*record->binKey);
            const std::vector<qint64> keysBack = store::bin::restore(db, table, binKeys);
            binEntries.insert(binEntries.end(), binKeys.begin(), binKeys.end());
            for (std::size_t i = 0; i < toBook.size(); ++i) {
                // The record may come back under another key and its bin entry is used up, so the
                // change must carry the new key to run the other way.
                toBook[i]->key = keysBack[i];
                toBook[i]->binKey.reset();
                restored.push_back(keysBack[i]);
            }
        }
    });
    // A record put back in another group (its own is gone) holds that group now.
    const std::unordered_map<qint64, QByteArray> back = currentDigests(restored);
    std::optional<qint64> shown;
    for (RecordChange& record : done) {
        Side& then = backwards ? record.before : record.after;
        // With the old digest, the next run the other way would refuse this record as changed.
        if (const auto found = back.find(record.key); found != back.end() && !then.values)
            then.digest = found->second;
        // The first record present after the write, under its new key; none when the change
        // removed them all.
        if (then.present && !shown)
            shown = record.key;
        // The old keys are already in the list, so a record restored under a new key is refreshed
        // under both: 7 back as 12 refreshes 7 and 12.
        keys.push_back(record.key);
    }
    change.records = std::move(done);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    records_.refreshRecords(keys);
    if (!binEntries.empty())
        Q_EMIT binChanged(binEntries);
    return shown;
}

} // namespace jnh::books
