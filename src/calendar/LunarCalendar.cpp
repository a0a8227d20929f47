#include "calendar/LunarCalendar.h"

#include <QDateTime>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <array>
#include <memory>

namespace jnh::calendar {

namespace {

// ICU's Chinese calendar on UTC days, so that a day's noon maps to that same day.
std::unique_ptr<icu::Calendar> chineseCalendar()
{
    UErrorCode status = U_ZERO_ERROR;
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

QString numberName(int n)
{
    static const std::array<const char16_t*, 11> digits = {u"",   u"一", u"二", u"三", u"四", u"五",
                                                           u"六", u"七", u"八", u"九", u"十"};
    return QString::fromUtf16(digits[std::size_t(n)]);
}

} // namespace

QString LunarDate::yearName() const
{
    static const QString stems = QStringLiteral("甲乙丙丁戊己庚辛壬癸");
    static const QString branches = QStringLiteral("子丑寅卯辰巳午未申酉戌亥");
    // Extended year 1 is the first of the first cycle, 甲子.
    const int index = ((year - 1) % 60 + 60) % 60;
    return QString(stems[index % 10]) + branches[index % 12];
}

QString LunarDate::monthName() const
{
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
    if (day == 20)
        return QStringLiteral("二十");
    if (day < 30)
        return QStringLiteral("廿") + numberName(day - 20);
    return QStringLiteral("三十");
}

namespace {

// The months found by a thread, kept for its later days: ICU's astronomy takes a millisecond or more
// a day, and the contact shown asks for its birthday's at every move.
LunarMonths& keptMonths()
{
    thread_local LunarMonths months;
    return months;
}

} // namespace

std::optional<LunarDate> lunarDateOf(const QDate& solar)
{
    if (const std::optional<LunarDate> kept = keptMonths().lunarDateOf(solar))
        return kept;
    return icuLunarDateOf(solar);
}

std::optional<LunarDate> icuLunarDateOf(const QDate& solar)
{
    const auto calendar = chineseCalendar();
    if (!solar.isValid() || !calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(noonOf(solar), status);
    LunarDate lunar;
    lunar.year = calendar->get(UCAL_EXTENDED_YEAR, status);
    lunar.month = calendar->get(UCAL_MONTH, status) + 1;
    lunar.leapMonth = calendar->get(UCAL_IS_LEAP_MONTH, status) != 0;
    lunar.day = calendar->get(UCAL_DATE, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return lunar;
}

std::optional<QDate> solarDateOf(const LunarDate& lunar)
{
    return keptMonths().solarDateOf(lunar);
}

// ICU's calendar, kept behind the header so that its users need no ICU headers.
struct LunarMonths::Calendar {
    std::unique_ptr<icu::Calendar> icu = chineseCalendar();
};

LunarMonths::LunarMonths(Source source) : calendar_(std::make_unique<Calendar>()), source_(source) {}

LunarMonths::~LunarMonths() = default;

std::optional<LunarDate> LunarMonths::convert(qint64 julianDay)
{
    if (!calendar_->icu)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::Calendar& calendar = *calendar_->icu;
    calendar.setTime(noonOf(QDate::fromJulianDay(julianDay)), status);
    LunarDate lunar;
    lunar.year = calendar.get(UCAL_EXTENDED_YEAR, status);
    lunar.month = calendar.get(UCAL_MONTH, status) + 1;
    lunar.leapMonth = calendar.get(UCAL_IS_LEAP_MONTH, status) != 0;
    lunar.day = calendar.get(UCAL_DATE, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return lunar;
}

namespace {

// A month of the published calendar: its lunar year as the solar year it mostly falls in, its number,
// whether it is a leap month, and its first solar day as yyyymmdd.
struct PublishedMonth {
    int year;
    int month;
    int leap;
    int firstDay;
};

// The months that cover the solar days 1900-01-01 to 2100-12-31, then the day after the last.
constexpr PublishedMonth kPublished[] = {
#include "calendar/LunarMonths.inc"
};

QDate dayFromNumber(int yyyymmdd)
{
    return QDate(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

// ICU's extended year of a lunar year named by its solar year.
constexpr int kExtendedYearOffset = 2637;

} // namespace

const std::vector<LunarMonths::Month>* LunarMonths::monthsOverlapping(int solarYear)
{
    if (solarYear < 1 || solarYear > 9999)
        return nullptr;
    if (const auto found = years_.find(solarYear); found != years_.end())
        return &found->second;
    const qint64 firstOfYear = QDate(solarYear, 1, 1).toJulianDay();
    const qint64 lastOfYear = QDate(solarYear, 12, 31).toJulianDay();
    // The published calendar where it reaches: it parts from ICU's astronomy on a few hundred days.
    constexpr std::size_t kMonths = std::size(kPublished) - 1;
    if (source_ == Source::Published && firstOfYear >= dayFromNumber(kPublished[0].firstDay).toJulianDay()
        && lastOfYear < dayFromNumber(kPublished[kMonths].firstDay).toJulianDay()) {
        std::vector<Month> months;
        for (std::size_t i = 0; i < kMonths; ++i) {
            const qint64 first = dayFromNumber(kPublished[i].firstDay).toJulianDay();
            const qint64 next = dayFromNumber(kPublished[i + 1].firstDay).toJulianDay();
            if (next <= firstOfYear || first > lastOfYear)
                continue;
            const PublishedMonth& m = kPublished[i];
            months.push_back(
                {first, LunarDate{m.year + kExtendedYearOffset, m.month, m.leap != 0, 1}, int(next - first)});
        }
        return &years_.emplace(solarYear, std::move(months)).first->second;
    }
    std::optional<LunarDate> lunar = convert(firstOfYear);
    if (!lunar)
        return nullptr;
    std::vector<Month> months;
    qint64 start = firstOfYear - (lunar->day - 1);
    lunar->day = 1;
    while (start <= lastOfYear) {
        // A lunar month has 29 or 30 days: the day after the 29th is either a first or the 30th.
        std::optional<LunarDate> next = convert(start + 29);
        if (!next)
            return nullptr;
        int length = 29;
        if (next->day != 1) {
            length = 30;
            next = convert(start + 30);
            if (!next || next->day != 1)
                return nullptr;
        }
        months.push_back({start, *lunar, length});
        start += length;
        lunar = next;
    }
    return &years_.emplace(solarYear, std::move(months)).first->second;
}

std::optional<LunarDate> LunarMonths::lunarDateOf(const QDate& solar)
{
    if (!solar.isValid())
        return std::nullopt;
    return lunarDateOf(solar.year(), solar.toJulianDay());
}

std::optional<LunarDate> LunarMonths::lunarDateOf(int solarYear, qint64 day)
{
    const std::vector<Month>* months = monthsOverlapping(solarYear);
    if (!months)
        return std::nullopt;
    const auto after = std::upper_bound(months->begin(), months->end(), day,
                                        [](qint64 d, const Month& m) { return d < m.firstDay; });
    if (after == months->begin())
        return std::nullopt;
    const Month& month = *std::prev(after);
    LunarDate lunar = month.first;
    lunar.day = int(day - month.firstDay) + 1;
    return lunar;
}

std::optional<LunarMonths::Month> LunarMonths::month(int lunarYear, int number, bool leap)
{
    // Extended year 1 began in 2637 BC (solar year -2636): a lunar year begins early in solar year
    // y - 2637 and ends early in the next.
    const int solarYear = lunarYear - kExtendedYearOffset;
    for (int year : {solarYear, solarYear + 1}) {
        if (const std::vector<Month>* months = monthsOverlapping(year)) {
            for (const Month& m : *months) {
                if (m.first.year == lunarYear && m.first.month == number && m.first.leapMonth == leap)
                    return m;
            }
        }
    }
    return std::nullopt;
}

std::optional<QDate> LunarMonths::solarDateOf(const LunarDate& lunar)
{
    if (lunar.month < 1 || lunar.month > 12 || lunar.day < 1 || lunar.day > 30)
        return std::nullopt;
    const std::optional<Month> m = month(lunar.year, lunar.month, lunar.leapMonth);
    if (!m || lunar.day > m->length)
        return std::nullopt;
    return QDate::fromJulianDay(m->firstDay + lunar.day - 1);
}

std::optional<QDate> LunarMonths::nextBirthday(const LunarDate& birth, const QDate& from)
{
    const std::optional<LunarDate> now = lunarDateOf(from);
    if (!now || birth.day < 1 || birth.day > 30)
        return std::nullopt;
    for (int year = now->year - 1; year <= now->year + 1; ++year) {
        // The leap month where the year has it, else the normal month of that number.
        std::optional<Month> m = birth.leapMonth ? month(year, birth.month, true) : std::nullopt;
        if (!m)
            m = month(year, birth.month, false);
        if (!m)
            continue;
        const QDate day = QDate::fromJulianDay(m->firstDay + std::min(birth.day, m->length) - 1);
        if (day >= from)
            return day;
    }
    return std::nullopt;
}

std::optional<QDate> nextLunarBirthday(const LunarDate& birth, const QDate& from)
{
    return keptMonths().nextBirthday(birth, from);
}

} // namespace jnh::calendar
