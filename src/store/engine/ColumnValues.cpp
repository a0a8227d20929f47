/*
 * Converts column values between their stored text, the typed QVariant and what is typed or shown.
 * Input goes through fromInput, which refuses with DbError what does not fit the column's type;
 * storedText makes the text to keep, and fromStored reads such text back leniently, giving a
 * default or null instead of throwing. The functions share no state, and both directions use the
 * same boolean words and ISO date parsing.
 */
#include "store/engine/ColumnValues.h"

#include "store/engine/DbError.h"

#include <QDate>
#include <QDateTime>

#include <optional>

namespace jnh::store::values {

namespace {

// The words a boolean is kept and typed as, in any letter case.
std::optional<bool> booleanWord(QStringView word)
{
    if (word == u"1" || word.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (word == u"0" || word.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

QDate isoDate(QStringView text)
{
    return QDate::fromString(text.toString(), Qt::ISODate);
}

} // namespace

// Replaces each unpaired surrogate with U+FFFD, one unit for one, so the length stays the same.
QString wellFormed(QString text)
{
    if (QStringView(text).isValidUtf16())
        return text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Steps over the low half too; otherwise the next round would take it for an unpaired one.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

void checkTextLength(const QString& text)
{
    // Counts UTF-16 units, so a character outside the basic plane counts twice; a text of exactly
    // the limit passes.
    if (text.size() > kMaxTextLength)
        throw DbError(QStringLiteral("文本超过 %1 M 个字符的上限，未保存。").arg(kMaxTextLength / (1024 * 1024)));
}

// Does no checking: a null value becomes "0" for an integer or boolean column and an empty text
// for a date.
QString storedText(const QVariant& value, ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
        return QString::number(value.toLongLong());
    case ColumnType::Boolean:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case ColumnType::Date:
        return value.toDate().toString(Qt::ISODate);
    case ColumnType::Text:
    case ColumnType::LongText:
        break;
    }
    return value.toString();
}

// The number a text is the decimal form of, written as QString::number writes it: digits with no
// leading zero, a minus before them for a negative number, nothing else.
std::optional<qint64> plainNumber(QStringView text)
{
    const bool negative = text.startsWith(u'-');
    const QStringView digits = negative ? text.mid(1) : text;
    // Refuses "", "-", "007" and "-0", none of which QString::number writes; "0" alone passes.
    if (digits.isEmpty() || (digits.front() == u'0' && (digits.size() > 1 || negative)))
        return std::nullopt;
    qint64 number = 0;
    for (const QChar c : digits) {
        // "-128" runs through -1, -12 and -128. Any other character, or a step below the least
        // qint64, ends it with no number.
        if (c < u'0' || c > u'9' || __builtin_mul_overflow(number, 10, &number)
            || __builtin_sub_overflow(number, c.unicode() - u'0', &number))
            return std::nullopt;
    }
    // Counted below zero, so that the least number fits too.
    if (!negative && __builtin_mul_overflow(number, -1, &number))
        return std::nullopt;
    return number;
}

bool storedTrue(QStringView stored)
{
    // A filter reads the flag of every record: the stored forms "1" and "0" take no call.
    if (stored.size() == 1 && (stored.front() == u'1' || stored.front() == u'0'))
        return stored.front() == u'1';
    if (stored.isEmpty())
        return false;
    // Blanks around the word are ignored, and an unknown word counts as false.
    return booleanWord(stored.trimmed()).value_or(false);
}

QVariant fromStored(QStringView stored, ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
        // Text that is no int reads as 0, whereas an unreadable date below reads as null.
        return stored.toInt();
    case ColumnType::Boolean:
        return storedTrue(stored);
    case ColumnType::Date: {
        // Only the date part counts: "2024-03-05T10:20:00" is read as "2024-03-05".
        const QDate date = isoDate(stored.left(10));
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case ColumnType::Text:
    case ColumnType::LongText:
        break;
    }
    return stored.toString();
}

QString shownText(const QVariant& value, ColumnType type)
{
    if (value.isNull())
        return {};
    switch (type) {
    case ColumnType::Date:
        return value.toDate().toString(Qt::ISODate);
    case ColumnType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ColumnType::Integer:
    case ColumnType::Text:
    case ColumnType::LongText:
        break;
    }
    return value.toString();
}

// A null result means an empty field. Blank text gives null for integer, boolean and date columns,
// while a text column keeps it as typed.
QVariant fromInput(const QVariant& value, ColumnType type)
{
    if (value.isNull() || !value.isValid())
        return {};
    const bool isString = value.typeId() == QMetaType::QString;
    const QString asText = value.toString();
    switch (type) {
    case ColumnType::Text:
    case ColumnType::LongText:
        checkTextLength(asText);
        return wellFormed(asText);
    case ColumnType::Integer: {
        if (isString && asText.trimmed().isEmpty())
            return {};
        bool ok = false;
        // Text is trimmed before parsing, so " 42 " gives 42, while "4x" or a number beyond int
        // leaves ok false.
        const int number = isString ? asText.trimmed().toInt(&ok) : value.toInt(&ok);
        if (!ok)
            throw DbError(QStringLiteral("“%1”不是有效的整数。").arg(asText));
        return number;
    }
    case ColumnType::Boolean: {
        if (!isString)
            return value.toBool();
        const QString word = asText.trimmed();
        if (word.isEmpty())
            return {};
        if (const std::optional<bool> flag = booleanWord(word))
            return *flag;
        throw DbError(QStringLiteral("“%1”不是有效的布尔值。").arg(asText));
    }
    case ColumnType::Date: {
        // An invalid QDate clears the field; only unreadable text throws.
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().isValid() ? value : QVariant();
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date();
        if (asText.trimmed().isEmpty())
            return {};
        const QDate date = isoDate(asText.trimmed());
        if (!date.isValid())
            throw DbError(QStringLiteral("“%1”不是有效的日期。").arg(asText));
        return date;
    }
    }
    return value;
}

} // namespace jnh::store::values
