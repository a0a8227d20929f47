#pragma once

#include "store/cursor/RowStore.h"
#include "store/cursor/TableCursor.h"

#include <QByteArray>
#include <QObject>

#include <deque>
#include <unordered_map>
#include <optional>
#include <vector>

namespace jnh::books {

// The saved changes of one book that this run of the program can take back ("撤消") and do again
// ("重做"): a record's save, an add, a deletion (the record comes back from the bin), a move to
// another group, and a whole import or tool run as one step. A change is taken back only while
// every record it wrote still holds what it wrote; otherwise nothing changes and the user is told.
class RecordHistory : public QObject {
    Q_OBJECT

public:
    static constexpr int kKept = 100;

    // `nameColumn` names a record in the change's name: 标题, 姓名 or 网站.
    RecordHistory(store::TableCursor& records, QString nameColumn, QObject* parent = nullptr);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The change each would take back or do again ("删除“张三”"); empty when there is none.
    QString undoName() const { return undo_.empty() ? QString() : undo_.back().name; }
    QString redoName() const { return redo_.empty() ? QString() : redo_.back().name; }
    int undoCount() const { return int(undo_.size()); }

    // Each ends a pending edit first (a save that holds changes is itself the newest change), then
    // writes the change at once. The key of a record it brought back or changed, to be shown; none
    // when there was nothing to do or every record went. Throws DbError, changing no record, when a
    // record was changed since; that change is then dropped, so the next one can be reached.
    std::optional<qint64> undo();
    std::optional<qint64> redo();
    // Forgets every change (the file was replaced by a copy).
    void clear();

    // Writes made through the cursor while a step is open are one change, named by `name` with the
    // number of records written in place of %1 ("生成标题（%1 条）").
    class Step {
    public:
        Step(RecordHistory& history, QString name);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        RecordHistory& history_;
    };

    // Records added to the file beside the cursor (an import), as one change.
    void recordAdded(const QString& name, const std::vector<qint64>& keys);

Q_SIGNALS:
    void changed();
    // An undo or redo has moved records into the bin or out of it: the keys of those entries.
    void binChanged(const std::vector<qint64>& binKeys);

private:
    // One record's side of a change: whether it is in the book, a digest of its values (the filter
    // flag left out: a search sets it), and the values themselves where an edit needs them back.
    struct Side {
        bool present = false;
        QByteArray digest;
        std::optional<QList<QVariant>> values;
    };
    struct RecordChange {
        qint64 key;
        Side before;
        Side after;
        std::optional<qint64> binKey; // while the record waits in the bin
    };
    struct Change {
        QString name;
        std::vector<RecordChange> records;
    };

    void take(const store::RecordWrite& write);
    void push(Change change);
    // Takes the newest change of `from` over to `to`, written one way or the other.
    std::optional<qint64> step(std::deque<Change>& from, std::deque<Change>& to, bool backwards);
    // Writes one side of the change; throws, writing nothing, when a record no longer holds the other.
    std::optional<qint64> apply(Change& change, bool backwards);
    Side sideOf(const std::optional<QList<QVariant>>& values, bool keepValues) const;
    // A digest of a record's stored text, the filter flag left out.
    QByteArray digestOf(const store::RowStore& rows, int row) const;
    // The digests of the records the book holds now, by key.
    std::unordered_map<qint64, QByteArray> currentDigests(const std::vector<qint64>& keys) const;
    QString nameOf(const store::RecordWrite& write) const;

    store::TableCursor& records_;
    QString nameColumn_;
    std::deque<Change> undo_;
    std::deque<Change> redo_;
    int stepDepth_ = 0;
    std::optional<Change> step_;
};

} // namespace jnh::books
