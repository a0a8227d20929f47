/*
 * Keeps a database table's rows in memory and presents them as a filtered, sorted list with a
 * current record and an edit buffer. rows_ holds the records, view_ holds indexes into rows_ in
 * shown order, and current_ is a position in view_, or -1 when there is no record. Opening fills
 * rows_ from a snapshot and builds view_; a field change goes to buffer_ and reaches the file and
 * then rows_ in post(). Moving, filtering and sorting end a pending edit first, through endEdit().
 * Signals come in before-and-after pairs around row insertions, removals and resets.
 */
#include "store/cursor/TableCursor.h"

#include "store/cursor/CursorStatements.h"

#include <QThread>

#include "store/engine/ColumnValues.h"
#include "store/engine/Database.h"
#include "store/engine/DbError.h"
#include "store/engine/Background.h"
#include "store/cursor/Matching.h"
#include "store/file/BookRows.h"
#include "store/file/RecycleBin.h"

#include <QLocale>

#include <QDateTime>

#include <algorithm>
#include <tuple>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace jnh::store {

namespace {

// The rows of a table that pass a test, in table order. A large table is tested in parts, one on
// each core: a search through a book of a hundred thousand records is mostly text matching.
template <class Test> std::vector<int> passingRows(int rowCount, const Test& test)
{
    // Below 40000 rows the calling thread does the whole test. Above that there are at most 8
    // parts, and no more than the core count or one per 20000 rows: 100000 rows on 8 cores give
    // min(8, 5) = 5 parts.
    constexpr int kRowsWorthAThread = 20000;
    const int parts = rowCount < 2 * kRowsWorthAThread
        ? 1
        : std::clamp(QThread::idealThreadCount(), 1, std::min(8, rowCount / kRowsWorthAThread));
    // A part appends only to its own vector, so the threads need no lock. The test itself is
    // called from several threads at once and must not change shared state.
    std::vector<std::vector<int>> found(static_cast<std::size_t>(parts));
    const auto testPart = [&](int part) {
        // The end of one part is computed as the start of the next, so no row is skipped or tested
        // twice. The product is taken in 64 bits because rowCount times the part number can exceed
        // an int.
        const int end = int(qint64(rowCount) * (part + 1) / parts);
        for (int i = int(qint64(rowCount) * part / parts); i < end; ++i) {
            if (test(i))
                found[std::size_t(part)].push_back(i);
        }
    };
    // One part on each core: the calling thread takes the first.
    std::vector<std::unique_ptr<WorkBeside>> others;
    for (int part = 1; part < parts; ++part)
        others.push_back(std::make_unique<WorkBeside>([&testPart, part] { testPart(part); }));
    // The waits must finish before found is read below and before testPart, which the threads hold
    // by reference, goes out of scope.
    testPart(0);
    for (auto& other : others)
        other->wait();
    if (parts == 1)
        return std::move(found.front());
    // Joining the parts in part order keeps the result in ascending row order, as with a single
    // part.
    std::vector<int> rows;
    for (const auto& part : found)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

template <class T> int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

// rows_ is built from *table_, so table_ has to be initialised before it.
TableCursor::TableCursor(const QString& tableName, QObject* parent)
    : QObject(parent), table_(&tableDef(tableName)), rows_(*table_),
      collator_(QLocale(QLocale::Chinese, QLocale::China))
{
}

TableCursor::~TableCursor() = default;

// The rows in memory and their keys belong to the file they were read from, so the database can
// change only while the cursor is closed.
void TableCursor::setDatabase(Database* db)
{
    if (isActive())
        throw DbError(QStringLiteral("数据表“%1”打开时不能更换数据文件。").arg(tableName()));
    db_ = db;
}

void TableCursor::setTableName(const QString& tableName)
{
    if (isActive())
        throw DbError(QStringLiteral("数据表“%1”打开时不能更换表。").arg(this->tableName()));
    // Looked up before anything is cleared, so an exception here would leave the cursor on its old
    // table.
    const TableDef* table = &tableDef(tableName);
    // Filter and sort name columns of the old table; read them against the new one.
    compiled_ = {};
    filter_ = Filter();
    sortKeys_.clear();
    sortText_.clear();
    table_ = table;
    rows_ = RowStore(*table_);
}

void TableCursor::requireActive() const
{
    if (!isActive())
        throw DbError(QStringLiteral("数据表“%1”没有打开，不能进行此操作。").arg(tableName()));
}

// Runs a change that replaces the view as a whole, between aboutToReset and reset. currentChanged
// follows even if the current position ends up the same.
void TableCursor::resetView(const std::function<void()>& change)
{
    Q_EMIT aboutToReset();
    change();
    Q_EMIT reset();
    Q_EMIT currentChanged();
}

TableCursor::Snapshot TableCursor::readSnapshot(Database& db, const QString& sortText) const
{
    // Keys are given in order from 1, so the largest is about the number of rows where few records
    // were removed; a guess far off (keys chosen by hand) is capped, and a larger book grows past it.
    constexpr qint64 kMostRowsExpected = qint64(1) << 20;
    // The figure only sizes the row store ahead of reading. A missing or null result gives 0, a
    // negative key is raised to 0, and a largest key of 5000000 is capped at 1048576.
    Statement largest = db.prepare(statements::selectLargestKey(*table_));
    const qint64 expected = largest.step() && !largest.isNull(0)
        ? std::clamp(largest.integer(0), qint64(0), kMostRowsExpected)
        : 0;
    Statement select = db.prepare(statements::selectAll(*table_));
    return snapshotFrom(select, sortText, expected);
}

TableCursor::Snapshot TableCursor::readSnapshotOf(Database& db, const std::vector<qint64>& keys) const
{
    // The statement is made for this number of keys, and parameters count from 1, so keys[0] binds
    // to parameter 1.
    Statement select = db.prepare(statements::selectKeys(*table_, int(keys.size())));
    for (std::size_t i = 0; i < keys.size(); ++i)
        select.bind(int(i) + 1, keys[i]);
    return snapshotFrom(select, sortText_, qsizetype(keys.size()));
}

// Reads the remaining rows of the statement and ranks the sort columns along with them. It changes
// no member, so the costly part of an open can be done ahead and handed to open(Snapshot).
TableCursor::Snapshot TableCursor::snapshotFrom(Statement& select, const QString& sortText,
                                                qsizetype expectedRows) const
{
    Snapshot snapshot{RowStore(*table_), {}};
    snapshot.rows.expectRows(expectedRows);
    while (select.step())
        snapshot.rows.appendFrom(select);
    // A sort text that cannot be used fails at the open, not here.
    std::vector<SortKey> sort;
    // On a failed parse the sort stays empty and the snapshot simply has no ranks. open(Snapshot)
    // parses sortText_ again, outside a try, and lets the error out.
    try {
        sort = parseSortText(sortText, *table_);
    } catch (const DbError&) {
    }
    const QCollator collator(collator_.locale()); // one of its own: this may run beside the owner's thread
    for (const SortKey& key : sort)
        snapshot.sortRanks.build(key.column, snapshot.rows, table_->columns[std::size_t(key.column)].type, collator);
    return snapshot;
}

void TableCursor::open()
{
    if (isActive())
        return;
    if (!db_)
        throw DbError(QStringLiteral("数据表“%1”没有连接数据文件。").arg(tableName()));
    open(readSnapshot(*db_));
}

// Takes over rows read earlier. If the cursor is already active the snapshot is discarded and
// nothing changes.
void TableCursor::open(Snapshot snapshot)
{
    if (isActive())
        return;
    if (!db_)
        throw DbError(QStringLiteral("数据表“%1”没有连接数据文件。").arg(tableName()));
    // Both of these can throw, so they run before the reset: on failure the state is still
    // Inactive and no signal has been sent.
    compiled_ = CompiledFilter(filter_, *table_);
    sortKeys_ = parseSortText(sortText_, *table_);

    resetView([&] {
        // Rows and ranks must be in place before rebuildView(), which filters the one and sorts by
        // the other; resetToFirst() in turn needs the finished view.
        rows_ = std::move(snapshot.rows);
        sortRanks_ = std::move(snapshot.sortRanks);
        state_ = State::Browse;
        rebuildView();
        resetToFirst();
    });
    Q_EMIT stateChanged();
    Q_EMIT opened();
}

// Drops a pending edit without saving it; reread() calls endEdit() first for that reason. Filter
// and sort text are left alone, so a later open() applies them again.
void TableCursor::close()
{
    if (!isActive())
        return;
    resetView([&] {
        state_ = State::Inactive;
        rows_.clear();
        view_.clear();
        sortRanks_.clear();
        clearEdit();
        pendingRow_ = -1;
        current_ = -1;
        eof_ = bof_ = true;
    });
    Q_EMIT stateChanged();
    Q_EMIT closed();
}

TableCursor::Snapshot TableCursor::closeKeepingRows()
{
    requireActive();
    // A pending edit is dropped as by close(); the rows hold what was saved.
    clearEdit();
    // Moved out before close(), which clears both. Fresh objects then take their place, so the
    // members are not left in a moved-from state.
    Snapshot kept{std::move(rows_), std::move(sortRanks_)};
    rows_ = RowStore(*table_);
    sortRanks_ = SortRanks();
    close();
    return kept;
}

// Saves a changed edit, then reads the table again from the file. The cursor ends on the first
// record, not on the one it was on.
void TableCursor::reread()
{
    requireActive();
    endEdit();
    close();
    open();
}

std::vector<qint64> TableCursor::viewKeys() const
{
    requireActive();
    std::vector<qint64> keys;
    keys.reserve(view_.size());
    for (int row : view_) {
        if (row >= 0 && row < rows_.size() && !rows_.isDeleted(row))
            keys.push_back(rows_.key(row));
    }
    return keys;
}

// Tests the live records in memory against all the given filters, ignoring the cursor's own filter
// and sort. An empty list of filters lets every live record through. Values in a pending edit are
// not seen, since they are still in buffer_.
std::vector<qint64> TableCursor::keysMatching(const std::vector<Filter>& filters) const
{
    requireActive();
    std::vector<CompiledFilter> compiled;
    for (const Filter& filter : filters)
        compiled.emplace_back(filter, *table_);
    const std::vector<int> rows = passingRows(rows_.size(), [&](int i) {
        return !rows_.isDeleted(i) && std::all_of(compiled.begin(), compiled.end(), [&](const CompiledFilter& f) {
            return f.passes(rows_, i);
        });
    });
    std::vector<qint64> keys;
    keys.reserve(rows.size());
    for (int i : rows)
        keys.push_back(rows_.key(i));
    return keys;
}

// Sets a Boolean column in memory for the live records: true where the key is in trueKeys, false
// elsewhere. Nothing is written to the file here, and the cursor goes to the first record.
void TableCursor::showBooleanColumn(const QString& column, std::vector<qint64> trueKeys)
{
    requireActive();
    const int index = columnIndex(column);
    if (table_->columns[std::size_t(index)].type != ColumnType::Boolean)
        throw DbError(QStringLiteral("列“%1”不是布尔列。").arg(column));
    endEdit();
    // binary_search below needs the keys in ascending order. With keys 9, 2, 5 given, the list
    // becomes 2, 5, 9.
    std::sort(trueKeys.begin(), trueKeys.end());
    resetView([&] {
        for (int i = 0; i < rows_.size(); ++i) {
            if (!rows_.isDeleted(i))
                rows_.setBoolean(i, index, std::binary_search(trueKeys.begin(), trueKeys.end(), rows_.key(i)));
        }
        // The values changed without a refresh of single records, so the old ranks no longer match
        // them; the sort in rebuildView() prepares the sort columns again.
        sortRanks_.drop(index);
        rebuildView();
        resetToFirst();
    });
}

// Makes view_ anew from rows_: filter, then key order, then the sort. current_ is not adjusted, so
// the caller has to set it afterwards.
void TableCursor::rebuildView()
{
    view_ = passingRows(rows_.size(), [this](int i) { return !rows_.isDeleted(i) && compiled_.passes(rows_, i); });
    // Rows are kept in the order they were read or added; a record put back (an undo, the bin) comes
    // after them with its old key, and the table's order is that of the keys.
    if (!std::is_sorted(view_.begin(), view_.end(), [this](int a, int b) { return keyBefore(a, b); }))
        std::sort(view_.begin(), view_.end(), [this](int a, int b) { return keyBefore(a, b); });
    sortView();
}

bool TableCursor::keyBefore(int a, int b) const
{
    return rows_.key(a) < rows_.key(b);
}

// The full order of the view: the sort columns, then the key for equal values. The key tie stays
// ascending even when a column sorts descending.
bool TableCursor::sortsBefore(int a, int b) const
{
    const int order = sortKeys_.empty() ? 0 : compareRows(a, b);
    return order < 0 || (order == 0 && keyBefore(a, b));
}

// Although const, this builds ranks in sortRanks_. It has to come before compareRows(), which
// looks up the ranks of each sort column.
void TableCursor::prepareSortKeys() const
{
    for (const SortKey& key : sortKeys_)
        sortRanks_.build(key.column, rows_, table_->columns[std::size_t(key.column)].type, collator_);
}

void TableCursor::refreshSortKeys(int record)
{
    sortRanks_.refresh(record, rows_, *table_, collator_);
}

// The first sort column whose ranks differ decides. Ranks 5 and 8 give -1 ascending and 1
// descending; 0 means equal on the whole sort, and callers break that tie by key.
int TableCursor::compareRows(int a, int b) const
{
    for (const SortKey& key : sortKeys_) {
        const auto& ranks = sortRanks_.ranks(key.column);
        const int order = threeWay(ranks[std::size_t(a)], ranks[std::size_t(b)]);
        if (order != 0)
            return key.descending ? -order : order;
    }
    return 0;
}

void TableCursor::sortView()
{
    if (sortKeys_.empty())
        return;
    prepareSortKeys();
    // Tuples compare rank first, then key, so a plain sort is enough. Descending, ranks 5 and 7
    // become -6 and -8, which puts 7 first while the keys still ascend.
    if (sortKeys_.size() == 1) {
        // One column: each row's number and hidden key beside it, so that equal numbers keep the
        // table's order. ~rank turns the order round without overflowing on the smallest rank.
        const SortKey& key = sortKeys_.front();
        const auto& ranks = sortRanks_.ranks(key.column);
        std::vector<std::tuple<qint64, qint64, int>> keyed;
        keyed.reserve(view_.size());
        for (int row : view_)
            keyed.emplace_back(key.descending ? ~ranks[std::size_t(row)] : ranks[std::size_t(row)], rows_.key(row),
                               row);
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t i = 0; i < keyed.size(); ++i)
            view_[i] = std::get<2>(keyed[i]);
        return;
    }
    // Equal values keep the table's order, whatever the previous sort was.
    std::sort(view_.begin(), view_.end(), [this](int a, int b) { return keyBefore(a, b); });
    // The stable sort keeps the key order made just before for rows that are equal on all the sort
    // columns.
    std::stable_sort(view_.begin(), view_.end(), [this](int a, int b) { return compareRows(a, b) < 0; });
}

void TableCursor::setFilter(const Filter& filter)
{
    // The same filter again is no change: the current record stays and a pending edit remains
    // open.
    if (filter == filter_)
        return;
    // Compiled first, so a filter that cannot be read against the table throws while the old one
    // is still in force and before a pending edit is ended.
    CompiledFilter compiled(filter, *table_);
    if (!isActive()) {
        filter_ = filter;
        compiled_ = std::move(compiled);
        return;
    }
    endEdit();
    resetView([&] {
        filter_ = filter;
        compiled_ = std::move(compiled);
        rebuildView();
        resetToFirst();
    });
}

void TableCursor::setSortText(const QString& sortText)
{
    std::vector<SortKey> keys = parseSortText(sortText, *table_);
    if (!isActive()) {
        sortText_ = sortText;
        sortKeys_ = std::move(keys);
        return;
    }
    endEdit();
    // Taken after endEdit(), which may add a record or move the current one. This is an index into
    // rows_, not a position, so it still names the same record once the view is reordered.
    const int currentRecord = current_ >= 0 ? view_[std::size_t(current_)] : -1;
    resetView([&] {
        sortText_ = sortText;
        sortKeys_ = std::move(keys);
        if (sortKeys_.empty()) {
            // This also applies the filter again, while sortView() only reorders the rows already
            // shown. A record saved with values that no longer pass can therefore leave here, and
            // the cursor then goes to the first row.
            rebuildView(); // back to the table's order
        } else {
            sortView();
        }
        const auto found = std::find(view_.begin(), view_.end(), currentRecord);
        current_ = found == view_.end() ? (view_.empty() ? -1 : 0) : int(found - view_.begin());
    });
}

// Stands at the beginning: bof_ is set even when there are records, eof_ only when there are none.
void TableCursor::resetToFirst()
{
    current_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
}

// Empties the buffer and its marks only; state_ and pendingRow_ are left to the caller.
void TableCursor::clearEdit()
{
    buffer_.clear();
    dirty_.clear();
    modified_ = false;
}

// Clamps the position into the view, or to -1 when it is empty, and signals only a real change.
// bof_ and eof_ are left to the callers.
void TableCursor::moveTo(int index)
{
    if (view_.empty())
        index = -1;
    else
        index = std::clamp(index, 0, int(view_.size()) - 1);
    if (index == current_)
        return;
    current_ = index;
    Q_EMIT currentChanged();
}

void TableCursor::first()
{
    requireActive();
    endEdit();
    moveTo(0);
    bof_ = true;
    eof_ = view_.empty();
}

void TableCursor::last()
{
    requireActive();
    endEdit();
    moveTo(int(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.empty();
}

void TableCursor::next()
{
    moveBy(1);
}

void TableCursor::prior()
{
    moveBy(-1);
}

void TableCursor::moveBy(int distance)
{
    requireActive();
    endEdit();
    if (distance == 0)
        return;
    // Computed in 64 bits so a large distance cannot overflow. With 5 records and current_ at 4,
    // next() gives target 5: eof_ becomes true and the cursor stays on 4. Stepping onto the last
    // record alone does not set eof_.
    const qint64 target = qint64(current_) + distance;
    eof_ = target > qint64(view_.size()) - 1;
    bof_ = target < 0;
    moveTo(int(std::clamp<qint64>(target, 0, std::max<qint64>(0, qint64(view_.size()) - 1))));
}

bool TableCursor::eof() const
{
    return eof_ || view_.empty();
}

bool TableCursor::bof() const
{
    return bof_ || view_.empty();
}

int TableCursor::recordCount() const
{
    return int(view_.size());
}

// Counts from 1. A new record has no number until it is saved, so the result is -1 during an
// insert, as it is with no record.
int TableCursor::recNo() const
{
    if (state_ == State::Insert || current_ < 0)
        return -1;
    return current_ + 1;
}

std::optional<qint64> TableCursor::currentKey() const
{
    if (state_ == State::Insert || current_ < 0)
        return std::nullopt;
    return rows_.key(view_[std::size_t(current_)]);
}

// Searches the shown records only, so a key hidden by the filter gives false. The pending edit has
// been ended even then.
bool TableCursor::moveToKey(qint64 key)
{
    requireActive();
    endEdit();
    const auto found = std::find_if(view_.begin(), view_.end(), [&](int record) { return rows_.key(record) == key; });
    if (found == view_.end())
        return false;
    moveTo(int(found - view_.begin()));
    bof_ = eof_ = false;
    return true;
}

// Unlike recordCount(), this includes the unsaved new row, which takes a row on screen but has no
// entry in view_.
int TableCursor::rowCount() const
{
    return int(view_.size()) + (state_ == State::Insert ? 1 : 0);
}

int TableCursor::currentRow() const
{
    return state_ == State::Insert ? pendingRow_ : current_;
}

void TableCursor::setCurrentRow(int row)
{
    requireActive();
    if (row == currentRow())
        return;
    const bool wasInserting = state_ == State::Insert;
    const int pending = pendingRow_;
    // With the new row at 2 and row 4 asked for, dropping the new row makes the wanted record row
    // 3. If the new row was posted it keeps its place, and the number stays right.
    if (endEdit() == EndResult::Dropped && wasInserting && row > pending)
        --row; // the rows below the dropped new row moved up by one
    moveTo(row);
    bof_ = eof_ = false;
}

// Maps a shown row to a record. During an insert the rows below the new one lie one further down
// than in view_: with the new row at 2, row 3 is view_[2]. The new row itself has no record and
// gives -1.
int TableCursor::recordIndexOfRow(int row) const
{
    if (state_ == State::Insert) {
        if (row == pendingRow_)
            return -1;
        if (row > pendingRow_)
            --row;
    }
    return view_[std::size_t(row)];
}

QVariant TableCursor::rowValue(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return {};
    // The row being edited shows its unsaved values. This also catches the new row, whose record
    // index of -1 must not reach rows_.
    if (isEditing() && row == currentRow())
        return buffer_[column];
    return rows_.value(recordIndexOfRow(row), column);
}

void TableCursor::edit()
{
    requireActive();
    if (isEditing())
        return;
    // With no record to edit, an edit starts a new one instead.
    if (view_.empty()) {
        insert();
        return;
    }
    buffer_ = rows_.values(view_[std::size_t(current_)]);
    dirty_.assign(table_->columns.size(), false);
    modified_ = false;
    state_ = State::Edit;
    Q_EMIT stateChanged();
}

void TableCursor::insert()
{
    requireActive();
    endEdit();
    // The new row goes above the current record, or to row 0 when the view is empty.
    startNewRow(std::max(current_, 0));
}

void TableCursor::append()
{
    requireActive();
    endEdit();
    // Moving to the last record first makes it the one that cancel() returns to.
    if (!view_.empty())
        moveTo(int(view_.size()) - 1);
    startNewRow(int(view_.size()));
}

void TableCursor::startNewRow(int row)
{
    // The signal goes out while rowCount() still gives the old number; setting state_ to Insert
    // below is what adds the row. view_ is not touched until post().
    Q_EMIT rowAboutToBeInserted(row);
    buffer_ = QList<QVariant>(qsizetype(table_->columns.size()));
    dirty_.assign(table_->columns.size(), false);
    modified_ = false;
    pendingRow_ = row;
    currentBeforeInsert_ = current_;
    state_ = State::Insert;
    Q_EMIT rowInserted(row);
    Q_EMIT stateChanged();
    Q_EMIT currentChanged();
}

// Saves the pending edit, the file first and memory after it. An exception while writing leaves
// state_ and buffer_ as they were, so the edit is still open. The row stays at its place in the
// view: filter and sort are not applied again here.
void TableCursor::post()
{
    requireActive();
    if (!isEditing())
        return;
    // Lets listeners put their last input into the buffer through setValue() before it is read
    // below.
    Q_EMIT updateRecordRequested();

    std::optional<RecordWrite> written;
    if (state_ == State::Insert) {
        requireWritable(*db_);
        db_->exec(statements::insertRow(*table_), buffer_);
        // The key comes from the insert just made, so no other insert may run between the two
        // calls.
        const int index = rows_.append(db_->lastInsertRowId(), buffer_);
        refreshSortKeys(index);
        view_.insert(view_.begin() + pendingRow_, index);
        current_ = pendingRow_;
        written = RecordWrite{rows_.key(index), std::nullopt, rows_.values(index), std::nullopt, {}};
    } else {
        const int record = view_[std::size_t(current_)];
        std::vector<int> changed;
        QVariantList values;
        for (std::size_t c = 0; c < dirty_.size(); ++c) {
            // A value set to what the record already holds is no change: nothing is written for it.
            if (dirty_[c] && !holdsValue(record, int(c), buffer_[qsizetype(c)])) {
                changed.push_back(int(c));
                values << buffer_[qsizetype(c)];
            }
        }
        // Only changed columns are written, with the key bound last. If columns 1 and 4 were set
        // and column 1 got the value it already had, the statement updates column 4 alone. With no
        // change at all nothing is written and recordWritten is not sent.
        if (!changed.empty()) {
            requireWritable(*db_);
            values << rows_.key(record);
            db_->exec(statements::updateColumns(*table_, changed), values);
            // No row matched the key, so the record is gone from the file. Throwing here keeps the
            // record in memory unchanged.
            if (db_->changes() == 0)
                throw DbError(QStringLiteral("要保存的记录已不在数据文件中。"));
            QList<QVariant> before = rows_.values(record);
            rows_.replace(record, buffer_);
            refreshSortKeys(record);
            written = RecordWrite{rows_.key(record), std::move(before), rows_.values(record), std::nullopt, changed};
        }
    }
    // Back to Browse before the signals, so that a listener calling rowValue() reads the saved
    // record and not the emptied buffer.
    state_ = State::Browse;
    clearEdit();
    pendingRow_ = -1;
    Q_EMIT rowChanged(current_);
    Q_EMIT stateChanged();
    if (written)
        Q_EMIT recordWritten(*written);
    if (afterPost_)
        afterPost_();
}

// Null equals only null. Other values are compared as stored text of the column's type, so two
// forms that would be stored alike count as the same.
bool TableCursor::holdsValue(int record, int column, const QVariant& value) const
{
    if (rows_.isNull(record, column) || value.isNull())
        return rows_.isNull(record, column) && value.isNull();
    return values::storedText(value, table_->columns[std::size_t(column)].type) == rows_.storedText(record, column);
}

// Drops the pending edit. For a new row, the removal is announced while rowCount() still includes
// it, and the cursor returns to the record that was current before.
void TableCursor::cancel()
{
    if (!isEditing())
        return;
    if (state_ == State::Insert) {
        const int row = pendingRow_;
        Q_EMIT rowAboutToBeRemoved(row);
        state_ = State::Browse;
        pendingRow_ = -1;
        clearEdit();
        current_ = currentBeforeInsert_;
        Q_EMIT rowRemoved(row);
        Q_EMIT stateChanged();
        Q_EMIT currentChanged();
        return;
    }
    state_ = State::Browse;
    clearEdit();
    Q_EMIT rowChanged(current_);
    Q_EMIT stateChanged();
    Q_EMIT currentChanged();
}

TableCursor::EndResult TableCursor::endEdit()
{
    if (!isEditing())
        return EndResult::Nothing;
    // Asked before modified_ is tested: input still held by a listener arrives through setValue(),
    // which sets modified_. Without this, a row whose only change was such input would be dropped.
    Q_EMIT updateRecordRequested();
    if (modified_) {
        post();
        return EndResult::Posted;
    }
    cancel();
    return EndResult::Dropped;
}

// During an insert this only drops the new row. Otherwise the file is changed first, and rows_ and
// view_ follow if that did not throw.
void TableCursor::del()
{
    requireActive();
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (view_.empty())
        return;
    requireWritable(*db_);
    if (state_ == State::Edit)
        cancel();
    const int record = view_[std::size_t(current_)];
    const qint64 key = rows_.key(record);
    std::optional<qint64> binKey;
    // A table with a bin has the record moved there, and binKey goes out with recordWritten; other
    // tables have the row deleted, and binKey stays empty.
    if (binOf(*table_)) {
        db_->transaction([&] { binKey = bin::moveIn(*db_, *table_, {key}, QDateTime::currentDateTimeUtc()).front(); });
    } else {
        db_->exec(statements::deleteRow(*table_), {key});
    }
    RecordWrite written{key, rows_.values(record), std::nullopt, binKey, {}};
    const int row = current_;
    Q_EMIT rowAboutToBeRemoved(row);
    rows_.markDeleted(record);
    view_.erase(view_.begin() + row);
    // The record that followed moves up into the same position; after deleting the last one the
    // cursor goes to the new last, or to -1 when none is left.
    current_ = view_.empty() ? -1 : std::min(row, int(view_.size()) - 1);
    Q_EMIT rowRemoved(row);
    Q_EMIT currentChanged();
    Q_EMIT recordWritten(written);
}

// Brings the given keys in memory in line with the file: records found in the file are replaced or
// appended, and those only in memory are marked deleted. A key found in neither is ignored.
void TableCursor::refreshRecords(const std::vector<qint64>& keys)
{
    requireActive();
    endEdit();
    const StoredRecords stored = readRecords(*db_, *table_, keys);
    const std::unordered_map<qint64, int> live = rows_.liveRowsOf(keys);
    std::vector<int> touched;
    // The set removes repeated keys. live is not updated in the loop, so a new key handled twice
    // would be appended twice.
    for (qint64 key : std::unordered_set<qint64>(keys.begin(), keys.end())) {
        const auto there = live.find(key);
        const auto inFile = stored.find(key);
        if (inFile != stored.end()) {
            const int record = there != live.end() ? there->second : rows_.append(key, inFile->second);
            if (there != live.end())
                rows_.replace(record, inFile->second);
            refreshSortKeys(record);
            touched.push_back(record);
        } else if (there != live.end()) {
            rows_.markDeleted(there->second);
            touched.push_back(there->second);
        }
    }
    showRefreshed(touched);
}

// The first position whose record does not sort before this one; equal sort values are placed by
// key.
int TableCursor::sortedPlace(int record) const
{
    if (!sortKeys_.empty())
        prepareSortKeys();
    return int(std::lower_bound(view_.begin(), view_.end(), record,
                                [this](int shown, int wanted) { return sortsBefore(shown, wanted); })
               - view_.begin());
}

void TableCursor::showRefreshed(const std::vector<int>& records)
{
    // Remembered by key because the positions shift below, and the current record may itself be
    // taken out and put back elsewhere.
    const std::optional<qint64> currentKey = current_ >= 0 ? std::optional(rows_.key(view_[std::size_t(current_)]))
                                                           : std::nullopt;
    const auto shows = [this](int record) { return !rows_.isDeleted(record) && compiled_.passes(rows_, record); };
    // A few records find their places one by one; many leave the view in one pass and come into it
    // in one merge, with the model told once.
    constexpr std::size_t kOneByOne = 64;
    if (records.size() > kOneByOne) {
        resetView([&] {
            std::vector<bool> touched(std::size_t(rows_.size()), false);
            for (int record : records)
                touched[std::size_t(record)] = true;
            std::erase_if(view_, [&](int record) { return touched[std::size_t(record)]; });
            std::vector<int> coming;
            for (int record : records) {
                if (shows(record))
                    coming.push_back(record);
            }
            const auto before = [this](int a, int b) { return sortsBefore(a, b); };
            if (!sortKeys_.empty())
                prepareSortKeys();
            std::sort(coming.begin(), coming.end(), before);
            std::vector<int> merged;
            merged.reserve(view_.size() + coming.size());
            auto next = coming.begin();
            for (int shown : view_) {
                // Both lists are walked once. With shown keys 1, 4, 9 and 5 coming in, no sort
                // set, 5 is taken just before 9.
                while (next != coming.end() && before(*next, shown))
                    merged.push_back(*next++);
                merged.push_back(shown);
            }
            merged.insert(merged.end(), next, coming.end());
            view_ = std::move(merged);
            const auto found = currentKey
                ? std::find_if(view_.begin(), view_.end(), [&](int record) { return rows_.key(record) == *currentKey; })
                : view_.end();
            // If the current record left the view, the cursor keeps its position number, limited
            // to the new last row.
            current_ = found != view_.end() ? int(found - view_.begin())
                                            : (view_.empty() ? -1 : std::clamp(current_, 0, int(view_.size()) - 1));
            bof_ = eof_ = view_.empty();
        });
        return;
    }
    for (int record : records) {
        const auto shown = std::find(view_.begin(), view_.end(), record);
        if (shown != view_.end()) {
            const int row = int(shown - view_.begin());
            Q_EMIT rowAboutToBeRemoved(row);
            view_.erase(shown);
            // Removing row 1 with current_ at 3 makes it 2. If the current row itself goes, the
            // next record takes its position, unless it was the last, and then the cursor steps
            // back.
            if (current_ > row || current_ >= int(view_.size()))
                --current_;
            Q_EMIT rowRemoved(row);
        }
        if (shows(record)) {
            const int row = sortedPlace(record);
            Q_EMIT rowAboutToBeInserted(row);
            view_.insert(view_.begin() + row, record);
            // A row put in at or above the current one pushes it down by one; an empty view goes
            // from -1 to 0.
            if (current_ >= row || current_ < 0)
                ++current_;
            Q_EMIT rowInserted(row);
        }
    }
    if (currentKey) {
        const auto found = std::find_if(view_.begin(), view_.end(),
                                        [&](int record) { return rows_.key(record) == *currentKey; });
        if (found != view_.end())
            current_ = int(found - view_.begin());
    }
    bof_ = eof_ = view_.empty();
    Q_EMIT currentChanged();
}

// Swaps the values of two records while their keys stay. For keys 3 and 7, the values of 7 are
// written under 3 and the other way round, so in key order the contents trade places.
void TableCursor::exchangeWith(int otherRow)
{
    requireActive();
    endEdit();
    if (current_ < 0 || otherRow < 0 || otherRow >= int(view_.size()) || otherRow == current_)
        return;
    requireWritable(*db_);
    const int here = view_[std::size_t(current_)];
    const int there = view_[std::size_t(otherRow)];
    const QList<QVariant> hereValues = rows_.values(here);
    const QList<QVariant> thereValues = rows_.values(there);
    const QString update = statements::updateRow(*table_);
    // Both updates run in one transaction, and a record missing from the file throws before rows_
    // is touched.
    db_->transaction([&] {
        for (const auto& [record, values] : {std::pair{here, thereValues}, std::pair{there, hereValues}}) {
            db_->exec(update, QVariantList(values) << rows_.key(record));
            if (db_->changes() == 0)
                throw DbError(QStringLiteral("要保存的记录已不在数据文件中。"));
        }
    });
    // Memory follows only once the file holds both.
    rows_.replace(here, thereValues);
    rows_.replace(there, hereValues);
    refreshSortKeys(here);
    refreshSortKeys(there);
    const int previous = current_;
    // The cursor follows the values it was on, which now stand in the other row.
    current_ = otherRow;
    Q_EMIT rowChanged(previous);
    Q_EMIT rowChanged(otherRow);
    Q_EMIT currentChanged();
}

int TableCursor::columnIndex(const QString& column) const
{
    const int index = table_->columnIndex(column);
    if (index < 0)
        throw DbError(QStringLiteral("表“%1”中没有列“%2”。").arg(tableName(), column));
    return index;
}

// During an edit this reads the unsaved buffer, otherwise the current record. With no record the
// result is an invalid QVariant.
QVariant TableCursor::value(int column) const
{
    if (column < 0 || column >= int(table_->columns.size()))
        throw DbError(QStringLiteral("表“%1”中没有第 %2 列。").arg(tableName()).arg(column));
    if (isEditing())
        return buffer_[column];
    if (current_ < 0)
        return {};
    return rows_.value(view_[std::size_t(current_)], column);
}

QString TableCursor::text(const QString& column) const
{
    const int index = columnIndex(column);
    return values::shownText(value(index), table_->columns[std::size_t(index)].type);
}

// A null or unconvertible value reads as 0 here; boolean() gives false for null, and date() an
// invalid date.
int TableCursor::integer(const QString& column) const
{
    return value(column).toInt();
}

bool TableCursor::boolean(const QString& column) const
{
    return value(column).toBool();
}

QDate TableCursor::date(const QString& column) const
{
    return value(column).toDate();
}

void TableCursor::setValue(int column, const QVariant& value)
{
    requireActive();
    if (!isEditing())
        throw DbError(QStringLiteral("数据表“%1”不在编辑状态。").arg(tableName()));
    if (column < 0 || column >= int(table_->columns.size()))
        throw DbError(QStringLiteral("表“%1”中没有第 %2 列。").arg(tableName()).arg(column));
    // Converted to the column's type on entry. The column is marked dirty even when the value is
    // the same; post() sorts that out by comparing with the stored one.
    buffer_[column] = values::fromInput(value, table_->columns[std::size_t(column)].type);
    dirty_[std::size_t(column)] = true;
    modified_ = true;
    Q_EMIT fieldChanged(column);
    Q_EMIT rowChanged(currentRow());
}

} // namespace jnh::store
