#pragma once

#include "store/engine/Schema.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

// How a value of each column type is kept, shown and taken from input: the one place where the
// program converts values, so that every reader and writer agrees.
namespace jnh::store::values {

// Longest text a field may hold, in UTF-16 code units; anything longer is refused before it reaches
// the file.
inline constexpr qsizetype kMaxTextLength = 64 * 1024 * 1024;

// The text with every unpaired surrogate replaced by U+FFFD, as the file's UTF-8 must hold it: what
// is kept in memory, written to the file and searched for is then one and the same text.
QString wellFormed(QString text);

// Throws DbError when a text is longer than a field may hold.
void checkTextLength(const QString& text);

// The stored form: integers in decimal, booleans as 1 or 0, dates as yyyy-mm-dd, texts as they are.
// A null value has no stored form; call it only on a value that is not null.
QString storedText(const QVariant& value, ColumnType type);

// The number a text is the decimal form of, written as QString::number writes it: digits with no
// leading zero, a minus before them for a negative number, nothing else.
std::optional<qint64> plainNumber(QStringView text);

// Whether a stored boolean is true ("1", "true" in any case); the common forms at once.
bool storedTrue(QStringView stored);

// The typed value of a stored form; a date that cannot be read is null.
QVariant fromStored(QStringView stored, ColumnType type);

// The text the program shows: "" for null, booleans as True or False, dates as yyyy-mm-dd.
QString shownText(const QVariant& value, ColumnType type);

// A value given by the program or typed by the user, made the column's type. Blank input is null;
// what does not fit the type is refused with DbError.
QVariant fromInput(const QVariant& value, ColumnType type);

} // namespace jnh::store::values
