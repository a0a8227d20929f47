/*
 * Converts between solar dates and Chinese lunar dates through ICU, names lunar dates in Chinese
 * and finds the next lunar birthday. Both directions use noon UTC as the instant for a day.
 * solarDateOf checks its result by converting it back with lunarDateOf, and nextLunarBirthday
 * relies on that check to learn which lunar days exist.
 */
#include "contacts/LunarCalendar.h"

#include <QDateTime>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <array>
#include <memory>

namespace jnh::contacts {

namespace {

// ICU's Chinese calendar on UTC days, so that a day's noon maps to that same day.
std::unique_ptr<icu::Calendar> chineseCalendar()
{
    UErrorCode status = U_ZERO_ERROR;
    // createInstance takes ownership of the zone, while getGMT returns a shared one, hence the
    // clone.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), icu::Locale("zh_CN@calendar=chinese"), status));
    if (U_FAILURE(status))
        return nullptr;
    return calendar;
}

UDate noonOf(const QDate& day)
{
    return UDate(QDateTime(day, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
}

QDate dayOf(UDate millis)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(millis), Qt::UTC).date();
}

QString numberName(int n)
{
    static const std::array<const char16_t*, 11> digits = {u"",   u"一", u"二", u"三", u"四", u"五",
                                                           u"六", u"七", u"八", u"九", u"十"};
    // The index is not checked: n must be from 0 to 10, and 0 gives the empty text.
    return QString::fromUtf16(digits[std::size_t(n)]);
}

} // namespace

QString LunarDate::yearName() const
{
    static const QString stems = QStringLiteral("甲乙丙丁戊己庚辛壬癸");
    static const QString branches = QStringLiteral("子丑寅卯辰巳午未申酉戌亥");
    // Extended year 1 is the first of the first cycle, 甲子.
    const int index = ((year - 1) % 60 + 60) % 60;
    // Year 4661 gives index 40, so stem 0 and branch 4: 甲辰. Adding 60 before the second remainder
    // keeps the index from going negative for years below 1.
    return QString(stems[index % 10]) + branches[index % 12];
}

QString LunarDate::monthName() const
{
    // Months 11 and 12 must be caught here, as numberName ends at 10.
    QString name = month == 1 ? QStringLiteral("正")
        : month == 11         ? QStringLiteral("冬")
        : month == 12         ? QStringLiteral("腊")
                              : numberName(month);
    return (leapMonth ? QStringLiteral("闰") : QString()) + name + QStringLiteral("月");
}

QString LunarDate::dayName() const
{
    if (day <= 10)
        return QStringLiteral("初") + numberName(day);
    if (day < 20)
        return QStringLiteral("十") + numberName(day - 10);
    // 20 needs its own case, since numberName(0) would add nothing after 廿; 23 gives 廿三.
    if (day == 20)
        return QStringLiteral("二十");
    if (day < 30)
        return QStringLiteral("廿") + numberName(day - 20);
    return QStringLiteral("三十");
}

std::optional<LunarDate> lunarDateOf(const QDate& solar)
{
    const auto calendar = chineseCalendar();
    if (!solar.isValid() || !calendar)
        return std::nullopt;
    // ICU calls do nothing once status holds a failure, so one check after the last read covers
    // them all.
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(noonOf(solar), status);
    LunarDate lunar;
    lunar.year = calendar->get(UCAL_EXTENDED_YEAR, status);
    // ICU counts months from 0, LunarDate from 1; solarDateOf takes the 1 off again.
    lunar.month = calendar->get(UCAL_MONTH, status) + 1;
    lunar.leapMonth = calendar->get(UCAL_IS_LEAP_MONTH, status) != 0;
    lunar.day = calendar->get(UCAL_DATE, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return lunar;
}

std::optional<QDate> solarDateOf(const LunarDate& lunar)
{
    const auto calendar = chineseCalendar();
    if (!calendar || lunar.month < 1 || lunar.month > 12 || lunar.day < 1 || lunar.day > 30)
        return std::nullopt;
    // A new calendar holds the current time; without clearing, its leftover fields could affect
    // the result.
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, lunar.year);
    calendar->set(UCAL_MONTH, lunar.month - 1);
    calendar->set(UCAL_IS_LEAP_MONTH, lunar.leapMonth ? 1 : 0);
    calendar->set(UCAL_DATE, lunar.day);
    calendar->set(UCAL_HOUR_OF_DAY, 12);
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    // ICU rolls a day that does not exist over into the next; such a day is not there.
    const QDate solar = dayOf(millis);
    // Day 30 of a 29-day month comes back as day 1 of the next, and a leap month the year lacks
    // comes back changed too, so both give nothing.
    const std::optional<LunarDate> back = lunarDateOf(solar);
    if (!back || back->year != lunar.year || back->month != lunar.month || back->leapMonth != lunar.leapMonth
        || back->day != lunar.day)
        return std::nullopt;
    return solar;
}

std::optional<QDate> nextLunarBirthday(const LunarDate& birth, const QDate& from)
{
    const std::optional<LunarDate> now = lunarDateOf(from);
    if (!now)
        return std::nullopt;
    for (int year = now->year - 1; year <= now->year + 1; ++year) {
        std::optional<QDate> day;
        // A birthday on day 30 falls back to day 29 in a year whose month is short; an earlier day
        // is tried only as it is.
        for (int dayOfMonth = birth.day; !day && dayOfMonth >= std::min(birth.day, 29); --dayOfMonth) {
            // The leap month where the year has it, else the normal month of that number.
            if (birth.leapMonth)
                day = solarDateOf({year, birth.month, true, dayOfMonth});
            if (!day)
                day = solarDateOf({year, birth.month, false, dayOfMonth});
        }
        // Years are tried in rising order, so the first match is the nearest, and a birthday on
        // from itself counts.
        if (day && *day >= from)
            return day;
    }
    return std::nullopt;
}

} // namespace jnh::contacts
