#include "store/cursor/RowStore.h"

#include "store/cursor/Utf8Decoding.h"

#include "store/engine/ColumnValues.h"
#include "store/engine/Database.h"

#include <QDate>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <sys/mman.h>

namespace jnh::store {

namespace {

// Numbers are kept in 32 bits, enough for groups and counts; a larger one is read from its text.
constexpr qint32 kNotPlain = std::numeric_limits<qint32>::min();

constexpr qsizetype kBlockSize = qsizetype(1) << 20; // characters
constexpr std::size_t kHugePage = std::size_t(1) << 21;

// Blocks are laid on whole huge pages. A table that outgrows its first block is a book: the kernel
// is asked to back the rest with huge pages, so that its text costs one page fault per 2 MB instead
// of 512, and the books are read in a fifth less time; a small table keeps only the pages it uses.
RowStore::Block newBlock(qsizetype characters, bool hugePages)
{
    const std::size_t bytes = (std::size_t(characters) * sizeof(char16_t) + kHugePage - 1) & ~(kHugePage - 1);
    void* memory = std::aligned_alloc(kHugePage, bytes);
    if (!memory)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (hugePages)
        madvise(memory, bytes, MADV_HUGEPAGE);
#else
    Q_UNUSED(hugePages);
#endif
    return RowStore::Block(static_cast<char16_t*>(memory));
}

} // namespace

RowStore::RowStore(const TableDef& table) : table_(&table), columns_(int(table.columns.size()))
{
    Q_ASSERT(columns_ <= 64);
    for (const ColumnDef& column : table.columns) {
        truthSlot_.push_back(column.type == ColumnType::Boolean ? int(truths_.size()) : -1);
        if (column.type == ColumnType::Boolean)
            truths_.emplace_back();
        numberSlot_.push_back(column.type == ColumnType::Integer ? int(numbers_.size()) : -1);
        if (column.type == ColumnType::Integer)
            numbers_.emplace_back();
    }
}

void RowStore::noteKey(qint64 key)
{
    if (ascendingRows_ == keys_.size() && (keys_.empty() || key > keys_.back()))
        ++ascendingRows_;
    keys_.push_back(key);
}

std::optional<int> RowStore::liveRowInAscending(qint64 key) const
{
    const auto end = keys_.begin() + qsizetype(ascendingRows_);
    const auto found = std::lower_bound(keys_.begin(), end, key);
    if (found == end || *found != key || deleted_[std::size_t(found - keys_.begin())])
        return std::nullopt;
    return int(found - keys_.begin());
}

std::optional<int> RowStore::liveRowOf(qint64 key) const
{
    // The rows after the ascending ones (records back from the bin under their old keys, and what
    // was added after them) are newer: a key given again is theirs.
    for (int row = size() - 1; row >= int(ascendingRows_); --row) {
        if (keys_[std::size_t(row)] == key && !deleted_[std::size_t(row)])
            return row;
    }
    return liveRowInAscending(key);
}

std::unordered_map<qint64, int> RowStore::liveRowsOf(const std::vector<qint64>& keys) const
{
    std::unordered_map<qint64, int> rows;
    constexpr std::size_t kTailSearchedOneByOne = 64;
    const std::size_t tail = keys_.size() - ascendingRows_;
    if (tail <= kTailSearchedOneByOne) {
        for (qint64 key : keys) {
            if (const std::optional<int> row = liveRowOf(key))
                rows.emplace(key, *row);
        }
        return rows;
    }
    std::unordered_map<qint64, int> inTail;
    for (int row = int(ascendingRows_); row < size(); ++row) {
        if (!deleted_[std::size_t(row)])
            inTail[keys_[std::size_t(row)]] = row;
    }
    for (qint64 key : keys) {
        if (const auto found = inTail.find(key); found != inTail.end())
            rows.emplace(key, found->second);
        else if (const std::optional<int> row = liveRowInAscending(key))
            rows.emplace(key, *row);
    }
    return rows;
}

void RowStore::clear()
{
    ascendingRows_ = 0;
    keys_.clear();
    starts_.clear();
    ends_.clear();
    nulls_.clear();
    deleted_.clear();
    for (std::vector<std::uint8_t>& truths : truths_)
        truths.clear();
    for (std::vector<qint32>& numbers : numbers_)
        numbers.clear();
    blocks_.clear();
    blockSize_ = blockUsed_ = 0;
}

void RowStore::expectRows(qsizetype rows)
{
    const std::size_t count = std::size_t(std::max<qsizetype>(rows, 0));
    try {
        keys_.reserve(count);
        starts_.reserve(count);
        ends_.reserve(count * std::size_t(columns_));
        nulls_.reserve(count);
        deleted_.reserve(count);
        for (std::vector<std::uint8_t>& truths : truths_)
            truths.reserve(count);
        for (std::vector<qint32>& numbers : numbers_)
            numbers.reserve(count);
    } catch (const std::bad_alloc&) {
        // Only a guess: where the system will not lend that much at once, the rows grow as they come.
    }
}

QChar* RowStore::reserve(qsizetype size)
{
    if (blocks_.empty() || blockSize_ - blockUsed_ < size) {
        // A value larger than a block gets a block of its own size.
        blockSize_ = std::max(kBlockSize, size);
        blocks_.push_back(newBlock(blockSize_, !blocks_.empty()));
        blockUsed_ = 0;
    }
    return lastBlock() + blockUsed_;
}

void RowStore::keep(QChar* start, qsizetype used)
{
    blockUsed_ = (start - lastBlock()) + used;
}

QChar* RowStore::store(const QString& text)
{
    QChar* start = reserve(text.size());
    std::copy(text.cbegin(), text.cend(), start);
    keep(start, text.size());
    return start;
}

void RowStore::appendFrom(const Statement& statement)
{
    // The engine keeps text as UTF-8: it is decoded straight into the blocks, with no conversion by
    // the engine and no allocation per value.
    QByteArrayView bytes[64];
    quint64 nulls = 0;
    qsizetype total = 0;
    for (int c = 0; c < columns_; ++c) {
        if (statement.isNull(c + 1))
            nulls |= quint64(1) << c;
        else
            bytes[c] = statement.utf8View(c + 1);
        total += bytes[c].size(); // UTF-8 never takes fewer bytes than UTF-16 takes units
    }
    QChar* const start = reserve(total);
    QChar* end = start;
    for (int c = 0; c < columns_; ++c) {
        end = decodeUtf8(end, bytes[c]);
        ends_.push_back(quint32(end - start));
    }
    keep(start, end - start);
    noteKey(statement.integer(0));
    starts_.push_back(start);
    nulls_.push_back(nulls);
    deleted_.push_back(false);
    noteTypedValues(size() - 1);
}

void RowStore::noteTypedValues(int row)
{
    const auto at = [row](auto& column) -> auto&
    {
        if (column.size() <= std::size_t(row))
            column.resize(std::size_t(row) + 1);
        return column[std::size_t(row)];
    };
    for (int c = 0; c < columns_; ++c) {
        if (const int slot = truthSlot_[std::size_t(c)]; slot >= 0)
            at(truths_[std::size_t(slot)]) = values::storedTrue(storedText(row, c));
        if (const int slot = numberSlot_[std::size_t(c)]; slot >= 0) {
            const std::optional<qint64> number = isNull(row, c) ? std::nullopt
                                                                : values::plainNumber(storedText(row, c));
            const bool fits = number && *number > kNotPlain && *number <= std::numeric_limits<qint32>::max();
            at(numbers_[std::size_t(slot)]) = fits ? qint32(*number) : kNotPlain;
        }
    }
}

std::optional<qint64> RowStore::plainInteger(int row, int column) const
{
    const int slot = numberSlot_[std::size_t(column)];
    if (slot < 0)
        return std::nullopt;
    const qint32 number = numbers_[std::size_t(slot)][std::size_t(row)];
    return number == kNotPlain ? std::nullopt : std::optional<qint64>(number);
}

bool RowStore::isTrue(int row, int column) const
{
    const int slot = truthSlot_[std::size_t(column)];
    return slot >= 0 ? truths_[std::size_t(slot)][std::size_t(row)] != 0 : values::storedTrue(storedText(row, column));
}

QString RowStore::pack(const QList<QVariant>& values, quint32* ends, quint64& nulls) const
{
    QString text;
    nulls = 0;
    for (int c = 0; c < columns_; ++c) {
        const QVariant& value = values[c];
        if (value.isNull() || !value.isValid()) {
            nulls |= quint64(1) << c;
        } else {
            text += values::storedText(value, table_->columns[std::size_t(c)].type);
        }
        ends[c] = quint32(text.size());
    }
    return text;
}

int RowStore::append(qint64 key, const QList<QVariant>& values)
{
    std::vector<quint32> ends(static_cast<std::size_t>(columns_));
    quint64 nulls = 0;
    const QString text = pack(values, ends.data(), nulls);
    ends_.insert(ends_.end(), ends.begin(), ends.end());
    noteKey(key);
    starts_.push_back(store(text));
    nulls_.push_back(nulls);
    deleted_.push_back(false);
    noteTypedValues(size() - 1);
    return size() - 1;
}

void RowStore::replace(int row, const QList<QVariant>& values)
{
    // The old text stays unused in its block until the table is read again.
    quint64 nulls = 0;
    const QString text = pack(values, &ends_[std::size_t(row) * std::size_t(columns_)], nulls);
    starts_[std::size_t(row)] = store(text);
    nulls_[std::size_t(row)] = nulls;
    noteTypedValues(row);
}

void RowStore::setBoolean(int row, int column, bool value)
{
    // Most records keep their flag when a filter's flags are set anew: their text is not touched.
    if (isTrue(row, column) == value)
        return;
    const QChar stored = value ? QLatin1Char('1') : QLatin1Char('0');
    const QStringView current = storedText(row, column);
    if (!isNull(row, column) && current.size() == 1) {
        *const_cast<QChar*>(current.data()) = stored; // the row's own text in the blocks
        noteTypedValues(row);
        return;
    }
    QList<QVariant> all = values(row);
    all[column] = value;
    replace(row, all);
}

QStringView RowStore::recordText(int row) const
{
    return QStringView(starts_[std::size_t(row)], ends_[std::size_t(row + 1) * std::size_t(columns_) - 1]);
}

QStringView RowStore::storedText(int row, int column) const
{
    const std::size_t first = std::size_t(row) * std::size_t(columns_);
    const quint32 begin = column == 0 ? 0 : ends_[first + std::size_t(column) - 1];
    const quint32 end = ends_[first + std::size_t(column)];
    return QStringView(starts_[std::size_t(row)] + begin, end - begin);
}

QVariant RowStore::value(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return values::fromStored(storedText(row, column), table_->columns[std::size_t(column)].type);
}

QList<QVariant> RowStore::values(int row) const
{
    QList<QVariant> result;
    result.reserve(columns_);
    for (int c = 0; c < columns_; ++c)
        result.push_back(value(row, c));
    return result;
}

} // namespace jnh::store
