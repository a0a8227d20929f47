#include "contacts/BirthdayAnalysis.h"

#include "contacts/Biorhythm.h"

#include "calendar/LunarCalendar.h"

#include <QLocale>
#include <QStringEncoder>

#include <algorithm>
#include <array>

namespace jnh::contacts {

namespace {

const QString kAnimals = QStringLiteral("猴鸡狗猪鼠牛虎兔龙蛇马羊");

struct StarSign {
    int from;
    int to; // month * 100 + day, both inclusive
    const char16_t* name;
};

constexpr std::array<StarSign, 13> kStarSigns = {{
    {321, 419, u"白羊座"},
    {420, 520, u"金牛座"},
    {521, 621, u"双子座"},
    {622, 722, u"巨蟹座"},
    {723, 822, u"狮子座"},
    {823, 922, u"处女座"},
    {923, 1023, u"天秤座"},
    {1024, 1122, u"天蝎座"},
    {1123, 1221, u"射手座"},
    {1222, 1231, u"摩羯座"},
    {101, 119, u"摩羯座"},
    {120, 218, u"水瓶座"},
    {219, 320, u"双鱼座"},
}};

// The analysis names the cycles in its own order: 情绪, 智力, 体力.
constexpr std::array<std::size_t, 3> kAnalysisOrder = {1, 2, 0};

// A whole decimal number as the standard conversion reads it: blanks before the digits and one sign
// allowed, nothing else, a trailing blank included. Any byte of a wider character is none of these,
// so bytes and ASCII characters are read alike.
template <class Unit> std::optional<int> wholeNumber(const Unit* units, qsizetype size)
{
    qsizetype i = 0;
    while (i < size && (units[i] == ' ' || units[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < size && (units[i] == '+' || units[i] == '-'))
        negative = units[i++] == '-';
    int value = 0;
    const qsizetype firstDigit = i;
    for (; i < size && units[i] >= '0' && units[i] <= '9'; ++i)
        value = value * 10 + int(units[i] - '0');
    if (i == firstDigit || i != size)
        return std::nullopt;
    return negative ? -value : value;
}

// The numbers at bytes 1-4, 6-7 and 9-10.
template <class Unit> std::optional<BirthdayFields> fieldsIn(const Unit* units, qsizetype size)
{
    const auto at = [units, size](qsizetype from, qsizetype length) {
        return from < size ? wholeNumber(units + from, std::min(length, size - from)) : std::nullopt;
    };
    const auto year = at(0, 4);
    const auto month = at(5, 2);
    const auto day = at(8, 2);
    if (!year || !month || !day)
        return std::nullopt;
    return BirthdayFields{*year, *month, *day};
}

// The numbers at the text's fixed places in its GB18030 form. Only the first ten bytes are read, and
// ASCII text is its own bytes: a whole book is read without a copy.
std::optional<BirthdayFields> fieldsOf(QStringView text)
{
    text = text.left(10);
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return fieldsIn(text.utf16(), text.size());
    const QByteArray bytes = QStringEncoder("GB18030").encode(text);
    return fieldsIn(bytes.constData(), bytes.size());
}

QString remainderText(int remainder)
{
    return remainder < 10 ? QStringLiteral("0") + QString::number(remainder) : QString::number(remainder);
}

QString phase(int remainder, const BiorhythmCycle& cycle)
{
    // Twice the remainder against the length: the half of an odd length is no whole number.
    const int twice = 2 * remainder;
    const char16_t* word = twice < cycle.length ? u" 高潮期" : (twice == cycle.length ? u" 临界期" : u" 低潮期");
    return QString::fromUtf16(word) + QStringLiteral(" 半周期:") + QString::number(cycle.length / 2.0);
}

} // namespace

QDate readBirthday(const QString& birthdayText)
{
    const std::optional<BirthdayFields> fields = fieldsOf(birthdayText);
    if (!fields)
        throw BirthdayError(
            QStringLiteral("生日“%1”不是“年-月-日”(如 1990-05-17)的形式").arg(birthdayText).toStdString());
    const QDate born(fields->year, fields->month, fields->day);
    if (!born.isValid()) {
        throw BirthdayError(QStringLiteral("“%1-%2-%3”不是有效的日期")
                                .arg(fields->year, 4, 10, QLatin1Char('0'))
                                .arg(fields->month, 2, 10, QLatin1Char('0'))
                                .arg(fields->day, 2, 10, QLatin1Char('0'))
                                .toStdString());
    }
    return born;
}

std::optional<BirthdayFields> birthdayFields(QStringView birthdayText)
{
    if (birthdayText.isEmpty())
        return std::nullopt;
    const std::optional<BirthdayFields> fields = fieldsOf(birthdayText);
    if (!fields || !QDate::isValid(fields->year, fields->month, fields->day))
        return std::nullopt;
    return fields;
}

std::optional<QDate> birthdayDate(QStringView birthdayText)
{
    const std::optional<BirthdayFields> fields = birthdayFields(birthdayText);
    if (!fields)
        return std::nullopt;
    return QDate(fields->year, fields->month, fields->day);
}

QString lunarBirthdayTip(const QString& birthdayText, const QDate& today)
{
    const std::optional<QDate> born = birthdayDate(birthdayText);
    if (!born)
        return {};
    const std::optional<calendar::LunarDate> lunar = calendar::lunarDateOf(*born);
    if (!lunar)
        return {};
    QString tip = QStringLiteral("农历 ") + lunar->text();
    if (const std::optional<QDate> next = calendar::nextLunarBirthday(*lunar, today)) {
        tip += QStringLiteral("，下一个农历生日 %1（%2）")
                   .arg(next->toString(Qt::ISODate),
                        QLocale(QLocale::Chinese, QLocale::China).dayName(next->dayOfWeek()));
    }
    return tip;
}

std::optional<QString> birthdayAnalysis(const QString& birthdayText, const QString& name, const QDate& today)
{
    if (birthdayText.isEmpty())
        return std::nullopt;
    const QDate born = readBirthday(birthdayText);
    const int year = born.year();
    const int month = born.month();
    const int day = born.day();

    // The year decides the animal; a year before the common era counts on backwards in the cycle.
    const QChar animal = kAnimals[((year % 12) + 12) % 12];
    QString sign;
    const int key = month * 100 + day;
    for (const StarSign& s : kStarSigns) {
        if (key >= s.from && key <= s.to)
            sign = QString::fromUtf16(s.name);
    }
    const bool birthdayReached = today.month() > month || (today.month() == month && today.day() >= day);
    const int fullYears = today.year() - year - (birthdayReached ? 0 : 1);
    const int nominalAge = today.year() - year + 1;
    const qint64 days = born.daysTo(today);

    const QString crLf = QStringLiteral("\r\n");
    QString text = name + crLf;
    text += QStringLiteral("属") + animal + QLatin1Char(' ') + sign + QStringLiteral(" 周岁")
        + QString::number(fullYears) + QStringLiteral(" 虚岁") + QString::number(nominalAge) + crLf;
    text += QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day) + QStringLiteral("─")
        + today.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('=') + QString::number(days) + QStringLiteral("天")
        + crLf;
    for (const std::size_t index : kAnalysisOrder) {
        const BiorhythmCycle& cycle = kBiorhythmCycles[index];
        const int remainder = biorhythmRemainder(born, today, cycle.length);
        text += QString::fromUtf16(cycle.name) + QStringLiteral("余数:") + remainderText(remainder)
            + phase(remainder, cycle) + crLf;
    }
    return text;
}

} // namespace jnh::contacts
