#pragma once

#include "store/engine/Schema.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_map>
#include <algorithm>
#include <vector>

namespace jnh::store {

class Statement;

// The rows of one table snapshot, kept compact: each row's values lie one after another (integers
// in decimal, booleans as 0 or 1, dates as yyyy-mm-dd) in large shared blocks of text, so that a book
// of a hundred thousand records costs little more memory than its text.
class RowStore {
public:
    // A block of text, left unfilled when made: every character used is written before it is read.
    struct FreeBlock {
        void operator()(char16_t* block) const { std::free(block); }
    };
    using Block = std::unique_ptr<char16_t, FreeBlock>;

    explicit RowStore(const TableDef& table);

    void clear();
    int size() const { return int(keys_.size()); }
    // Makes room beside the text for about `rows` rows, so that a table read whole does not grow
    // its per-row vectors by copies. A wrong guess costs unused address space, or nothing when it
    // cannot be had.
    void expectRows(qsizetype rows);

    // Appends the current row of a statement: the key in column 0, the table's columns after it.
    void appendFrom(const Statement& statement);
    int append(qint64 key, const QList<QVariant>& values);
    void replace(int row, const QList<QVariant>& values);

    qint64 key(int row) const { return keys_[std::size_t(row)]; }
    // The row of the record with this key that is not deleted; none when there is none.
    std::optional<int> liveRowOf(qint64 key) const;
    // The same for many keys at once: those found, by key.
    std::unordered_map<qint64, int> liveRowsOf(const std::vector<qint64>& keys) const;
    bool isDeleted(int row) const { return deleted_[std::size_t(row)]; }
    void markDeleted(int row) { deleted_[std::size_t(row)] = true; }
    int liveCount() const { return int(std::count(deleted_.begin(), deleted_.end(), false)); }

    bool isNull(int row, int column) const { return (nulls_[std::size_t(row)] >> column) & 1U; }
    QStringView storedText(int row, int column) const;
    // Every value of the row, one after another.
    QStringView recordText(int row) const;
    QVariant value(int row, int column) const;
    QList<QVariant> values(int row) const;
    // Whether the value reads as true (see values::storedTrue). A boolean column answers from a byte
    // per row kept beside the text: a filter asks it of every record, and the text lies far apart.
    bool isTrue(int row, int column) const;
    // An integer column's value when its text is the number's own decimal form (so that equal texts
    // mean equal numbers), kept beside the text for the same reason; nothing for any other text.
    std::optional<qint64> plainInteger(int row, int column) const;
    // Sets a boolean value, in place when its stored form keeps its length; nothing to do when the
    // value already reads so.
    void setBoolean(int row, int column, bool value);

private:
    QChar* lastBlock() const { return reinterpret_cast<QChar*>(blocks_.back().get()); }
    // Room for at least `size` characters at the end of the text blocks; `keep` then says how many
    // of them the row uses.
    QChar* reserve(qsizetype size);
    void keep(QChar* start, qsizetype used);
    // Packs typed values into stored text; fills the row's ends and nulls.
    QString pack(const QList<QVariant>& values, quint32* ends, quint64& nulls) const;
    QChar* store(const QString& text);
    // The bytes of the boolean columns and the numbers of the integer columns for a row appended,
    // replaced or changed.
    void noteTypedValues(int row);
    void noteKey(qint64 key);
    std::optional<int> liveRowInAscending(qint64 key) const;

    const TableDef* table_;
    int columns_;
    std::vector<qint64> keys_;
    // How many rows from the first have keys in strictly ascending order, as a table is read: among
    // them a key is found by halves.
    std::size_t ascendingRows_ = 0;
    std::vector<QChar*> starts_; // where each row's text begins in the blocks
    std::vector<quint32> ends_;  // end of each value in its row's text, row by row
    std::vector<quint64> nulls_;
    std::vector<bool> deleted_;
    std::vector<Block> blocks_;
    std::vector<int> truthSlot_; // per column: its place in truths_, or -1 for a column not boolean
    std::vector<std::vector<std::uint8_t>> truths_;
    std::vector<int> numberSlot_;              // the same for the integer columns, in numbers_
    std::vector<std::vector<qint32>> numbers_; // kNotPlain where the text is no plain 32-bit number
    qsizetype blockSize_ = 0;
    qsizetype blockUsed_ = 0;
};

} // namespace jnh::store
