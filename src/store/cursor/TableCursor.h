#pragma once

#include "store/cursor/CompiledFilter.h"
#include "store/cursor/Filter.h"
#include "store/cursor/RowStore.h"
#include "store/cursor/SortRanks.h"
#include "store/engine/Schema.h"
#include "store/cursor/SortOrder.h"

#include <QCollator>
#include <QDate>
#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>
#include <map>
#include <vector>

namespace jnh::store {

class Database;
class Statement;

// One saved change of one record, as a cursor made it: the record's values before and after it,
// none where the record was not in the book (added, or deleted into the bin).
struct RecordWrite {
    qint64 key;
    std::optional<QList<QVariant>> before;
    std::optional<QList<QVariant>> after;
    std::optional<qint64> binKey;    // where a deleted record went
    std::vector<int> changedColumns; // of an edit
};

// A whole-table cursor: it reads every row of one table into memory, shows the rows that its filter
// lets through in its sort order, and has one current row that can be edited, inserted before or
// deleted. Every post and delete reaches the file at once.
//
// "Rows" below are the rows as shown, including a new row that is being inserted; "records" are the
// saved rows of the view only (recordCount, recNo).
class TableCursor : public QObject {
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit TableCursor(const QString& tableName, QObject* parent = nullptr);
    ~TableCursor() override;

    // Both only while inactive.
    void setDatabase(Database* db);
    void setTableName(const QString& tableName);

    Database* database() const { return db_; }
    const TableDef& table() const { return *table_; }
    const QString& tableName() const { return table_->name; }

    // What opening reads from the file: every row, and the sort keys of the current sort. Reading
    // touches nothing of the cursor's but its table and sort, so cursors can read side by side, each
    // on a connection of its own, and open with what they read.
    struct Snapshot {
        RowStore rows;
        SortRanks sortRanks;
    };
    // The sort keys built are those of `sortText` (the cursor's own by default): a reader beside the
    // owner's thread is handed it, since the owner may change the cursor's sort meanwhile.
    Snapshot readSnapshot(Database& db) const { return readSnapshot(db, sortText_); }
    Snapshot readSnapshot(Database& db, const QString& sortText) const;
    // Only the rows of these keys (at most 999), those the table still has.
    Snapshot readSnapshotOf(Database& db, const std::vector<qint64>& keys) const;

    void open();
    void open(Snapshot snapshot);
    void close(); // drops a pending edit
    // Closes, handing over every row read or saved and the sort's keys: for a file whose records
    // stay as they are (rewritten whole), so that opening it again need not read them.
    Snapshot closeKeepingRows();
    void reread(); // ends a pending edit, then reads the table again; filter and sort stay
    bool isActive() const { return state_ != State::Inactive; }

    // A filter different from the current one ends a pending edit and makes the first passing
    // record current; the same filter does nothing.
    void setFilter(const Filter& filter);
    const Filter& filter() const { return filter_; }
    QString filterText() const { return filter_.text(); }

    // Ends a pending edit and re-sorts; the current record stays current. Text columns sort in
    // Chinese (pinyin) order.
    void setSortText(const QString& sortText);
    const QString& sortText() const { return sortText_; }

    // Positions; each ends a pending edit first.
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int distance); // stops at the first or last record
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    int storedRecordCount() const { return rows_.liveCount(); } // the table's records, whatever the filter
    int recNo() const; // from 1; -1 when the view is empty or a row is being inserted

    // The hidden key of the current record; none on an empty view or a row being inserted.
    std::optional<qint64> currentKey() const;
    // The hidden keys of the saved records the view shows, in its order.
    std::vector<qint64> viewKeys() const;
    // Makes the record with this key current where the view shows it; false (and no move) where it
    // does not. Ends a pending edit first.
    bool moveToKey(qint64 key);

    // Rows as shown.
    int rowCount() const;
    int currentRow() const; // -1 when there is none
    void setCurrentRow(int row);
    QVariant rowValue(int row, int column) const;

    State state() const { return state_; }
    bool isEditing() const { return state_ == State::Edit || state_ == State::Insert; }
    bool isModified() const { return modified_; }

    void edit();   // on a view without records this inserts instead
    void insert(); // a new row before the current one
    void append(); // a new row after the last one
    void post();   // writes at once, then runs the after-post hook
    void cancel();
    // Deletes the current record at once (into the book's bin, for a table that has one); while
    // inserting it only drops the new row.
    void del();
    // Reads the records with these keys from the file again: each one changed, added or gone
    // elsewhere (an undo, a bin's restore) is shown as the file holds it, where the filter lets it
    // through and in the sort's place. Ends a pending edit first; the current record stays current
    // while it is shown.
    void refreshRecords(const std::vector<qint64>& keys);
    // Exchanges every value of the current record with those of the record on `otherRow` (each keeps
    // its place and hidden key) in one transaction, so that no reader and no failure ever sees one
    // half done; the current record's values, now on `otherRow`, stay current. Ends a pending edit first.
    void exchangeWith(int otherRow);
    // Saves a pending edit that holds changes and drops one that does not.
    enum class EndResult { Nothing, Posted, Dropped };
    EndResult endEdit();

    int columnIndex(const QString& column) const; // throws DbError for an unknown column
    QVariant value(int column) const;
    QVariant value(const QString& column) const { return value(columnIndex(column)); }
    QString text(const QString& column) const;
    int integer(const QString& column) const;
    bool boolean(const QString& column) const;
    QDate date(const QString& column) const;
    // Needs the edit or insert state; converts text to the column's type and refuses what does not fit.
    void setValue(int column, const QVariant& value);
    void setValue(const QString& column, const QVariant& value) { setValue(columnIndex(column), value); }

    void setAfterPost(std::function<void()> hook) { afterPost_ = std::move(hook); }

    // Every row read or saved, whatever the view (deleted ones marked), for readers that go through a
    // whole book at once; valid until the cursor changes.
    const RowStore& storedRows() const { return rows_; }

    // The keys of every record of the table (whatever the view) that passes all the filters.
    std::vector<qint64> keysMatching(const std::vector<Filter>& filters) const;

    // Sets one boolean column of every record to true for the given keys and false for the others,
    // after statements have written it in the file (or, for a file that cannot be written, in memory
    // only): the view is filtered anew and its first record made current. Ends a pending edit first.
    void showBooleanColumn(const QString& column, std::vector<qint64> trueKeys);

Q_SIGNALS:
    void opened();
    void closed();
    void aboutToReset();
    void reset(); // rows read, filtered or sorted anew
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentChanged();
    void stateChanged();
    void fieldChanged(int column); // a value of the current row changed
    // Asked before a post: bound controls hand over what was typed into them.
    void updateRecordRequested();
    // A record was added, saved with changes or deleted through this cursor.
    void recordWritten(const jnh::store::RecordWrite& write);

private:
    void requireActive() const;
    Snapshot snapshotFrom(Statement& select, const QString& sortText, qsizetype expectedRows) const;
    void rebuildView();
    void sortView();
    int compareRows(int a, int b) const;
    // The table's order (that of the hidden keys), and the view's: the sort, then the table's order.
    bool keyBefore(int a, int b) const;
    bool sortsBefore(int a, int b) const;
    void prepareSortKeys() const;
    void refreshSortKeys(int record);
    void moveTo(int index);
    // The view's first record current (none on an empty view), at its beginning.
    void resetToFirst();
    // Drops the edit buffer and its marks of change.
    void clearEdit();
    void startNewRow(int row);
    int recordIndexOfRow(int row) const;
    bool holdsValue(int record, int column, const QVariant& value) const;
    void resetView(const std::function<void()>& change);
    // Where a record shows in the view as sorted, or would.
    int sortedPlace(int record) const;
    void showRefreshed(const std::vector<int>& records);

    Database* db_ = nullptr;
    const TableDef* table_;
    State state_ = State::Inactive;

    RowStore rows_;         // every row read or added, in table order
    std::vector<int> view_; // indexes into rows_ of the rows shown, in sort order
    int current_ = -1;      // index into view_
    bool eof_ = true;
    bool bof_ = true;

    QList<QVariant> buffer_; // the current row's values while editing or inserting
    std::vector<bool> dirty_;
    bool modified_ = false;
    int pendingRow_ = -1; // where an inserted row shows until it is posted
    int currentBeforeInsert_ = -1;

    Filter filter_;
    CompiledFilter compiled_;
    QString sortText_;
    std::vector<SortKey> sortKeys_;

    QCollator collator_;
    // Sort keys per column, made when a sort first needs them and kept up to date by posts.
    mutable SortRanks sortRanks_;

    std::function<void()> afterPost_;
};

} // namespace jnh::store
