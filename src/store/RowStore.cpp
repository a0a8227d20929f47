/*
 * Keeps a table's rows in memory, each as one string of its values joined in column order without
 * separators. ends_ is one flat list holding columns_ end offsets per row, and a bit mask per row
 * tells null from empty. Rows come from a statement or from typed values; storedText() cuts a
 * value out by its offsets and value() turns it back into its column's type. Every append must
 * extend all the lists together, or the row indexes stop agreeing.
 */
#include "store/RowStore.h"

#include "store/Database.h"

#include <QDate>

namespace jnh::store {

QVariant typedValue(QStringView stored, ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
        // Text that is not a number within the range of int reads as 0.
        return stored.toInt();
    case ColumnType::Boolean:
        return stored == u"1" || stored.compare(u"true", Qt::CaseInsensitive) == 0;
    case ColumnType::Date: {
        // Only the first ten characters count, so 2024-03-05T10:00 reads as 5 March 2024; anything
        // that is no date becomes null.
        const QDate date = QDate::fromString(stored.left(10).toString(), Qt::ISODate);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case ColumnType::Text:
    case ColumnType::LongText:
        return stored.toString();
    }
    return {};
}

// Only the table's address is kept, so the definition must outlive the store.
RowStore::RowStore(const TableDef& table) : table_(&table), columns_(int(table.columns.size()))
{
    // A row's null mask has 64 bits and appendFrom() has room for 64 values.
    Q_ASSERT(columns_ <= 64);
}

void RowStore::clear()
{
    keys_.clear();
    texts_.clear();
    ends_.clear();
    nulls_.clear();
    deleted_.clear();
}

void RowStore::appendFrom(const Statement& statement)
{
    // The engine keeps text as UTF-8: decode it straight into one buffer for the whole row, which
    // spares a conversion and an allocation per value.
    QByteArrayView bytes[64];
    quint64 nulls = 0;
    qsizetype total = 0;
    for (int c = 0; c < columns_; ++c) {
        // Result column 0 is the key, so table column c is read at c + 1. A null leaves its view
        // empty and adds no characters.
        if (statement.isNull(c + 1))
            nulls |= quint64(1) << c;
        else
            bytes[c] = statement.utf8View(c + 1);
        total += bytes[c].size(); // UTF-8 never takes fewer bytes than UTF-16 takes units
    }
    if (scratch_.size() < total)
        scratch_.resize(total);
    // Stateless decoding keeps a broken sequence at the end of one value from running into the
    // next.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QChar* const begin = scratch_.data();
    QChar* end = begin;
    for (int c = 0; c < columns_; ++c) {
        end = decoder.appendToBuffer(end, bytes[c]);
        // Offsets count from the row's start: the values ab, null and c give the ends 2, 2 and 3.
        ends_.push_back(quint32(end - begin));
    }
    keys_.push_back(statement.integer(0));
    texts_.emplace_back(begin, end - begin);
    nulls_.push_back(nulls);
    deleted_.push_back(false);
}

void RowStore::appendText(QString& text, int column, const QVariant& value, quint64& nulls)
{
    // A null adds no text, so only its bit distinguishes it from an empty string.
    if (value.isNull() || !value.isValid()) {
        nulls |= quint64(1) << column;
        return;
    }
    switch (table_->columns[std::size_t(column)].type) {
    case ColumnType::Integer:
        text += QString::number(value.toLongLong());
        break;
    case ColumnType::Boolean:
        text += value.toBool() ? QLatin1Char('1') : QLatin1Char('0');
        break;
    case ColumnType::Date:
        text += value.toDate().toString(Qt::ISODate);
        break;
    case ColumnType::Text:
    case ColumnType::LongText:
        text += value.toString();
        break;
    }
}

int RowStore::append(qint64 key, const QList<QVariant>& values)
{
    QString text;
    quint64 nulls = 0;
    for (int c = 0; c < columns_; ++c) {
        appendText(text, c, values[c], nulls);
        ends_.push_back(quint32(text.size()));
    }
    keys_.push_back(key);
    texts_.push_back(std::move(text));
    nulls_.push_back(nulls);
    deleted_.push_back(false);
    return size() - 1;
}

void RowStore::replace(int row, const QList<QVariant>& values)
{
    QString text;
    quint64 nulls = 0;
    // Row r owns the ends from r * columns_ on: with 5 columns, row 2 has entries 10 to 14. All
    // are rewritten, since a value of another length moves those after it.
    const std::size_t first = std::size_t(row) * std::size_t(columns_);
    for (int c = 0; c < columns_; ++c) {
        appendText(text, c, values[c], nulls);
        ends_[first + std::size_t(c)] = quint32(text.size());
    }
    texts_[std::size_t(row)] = std::move(text);
    nulls_[std::size_t(row)] = nulls;
}

void RowStore::setBoolean(int row, int column, bool value)
{
    const QChar stored = value ? QLatin1Char('1') : QLatin1Char('0');
    const QStringView current = storedText(row, column);
    // A one-character value can be overwritten in place because no offset moves. A null or a word
    // such as True changes length, so the whole row is rebuilt.
    if (!isNull(row, column) && current.size() == 1) {
        if (current.front() != stored) {
            const std::size_t first = std::size_t(row) * std::size_t(columns_);
            const quint32 at = column == 0 ? 0 : ends_[first + std::size_t(column) - 1];
            texts_[std::size_t(row)][at] = stored;
        }
        return;
    }
    QList<QVariant> all = values(row);
    all[column] = value;
    replace(row, all);
}

// The view points into the row's own string and must not be used after that row is replaced or the
// store is cleared.
QStringView RowStore::storedText(int row, int column) const
{
    const std::size_t first = std::size_t(row) * std::size_t(columns_);
    const quint32 begin = column == 0 ? 0 : ends_[first + std::size_t(column) - 1];
    const quint32 end = ends_[first + std::size_t(column)];
    return QStringView(texts_[std::size_t(row)]).mid(begin, end - begin);
}

QVariant RowStore::value(int row, int column) const
{
    // Without this check a null integer would read as 0 and a null boolean as false.
    if (isNull(row, column))
        return {};
    return typedValue(storedText(row, column), table_->columns[std::size_t(column)].type);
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
