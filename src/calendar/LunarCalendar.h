#pragma once

#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace jnh::calendar {

// A day of the Chinese lunisolar calendar (农历): as the published calendar has it for the solar days
// 1900 to 2100, as ICU's Chinese calendar (its astronomy) counts it outside them.
struct LunarDate {
    int year = 0;  // ICU's extended year: the count of lunar years, unbroken across the 60-year cycles
    int month = 0; // 1 to 12
    bool leapMonth = false;
    int day = 0; // 1 to 30

    // 庚午: the year's stem and branch.
    QString yearName() const;
    // 正月, 二月 … 冬月, 腊月; 闰二月 for a leap month.
    QString monthName() const;
    // 初一 … 初十, 十一 … 二十, 廿一 … 廿九, 三十.
    QString dayName() const;
    // 庚午年四月廿三
    QString text() const { return yearName() + QStringLiteral("年") + monthName() + dayName(); }
};

// The lunar date of a day; nothing for an invalid date or one ICU cannot place.
std::optional<LunarDate> lunarDateOf(const QDate& solar);
// The same from ICU's astronomy alone, for comparing.
std::optional<LunarDate> icuLunarDateOf(const QDate& solar);
// The solar day of a lunar date; nothing when that year has no such day (no such leap month, or a
// 30th in a month of 29 days).
std::optional<QDate> solarDateOf(const LunarDate& lunar);
// The lunar months, each solar year's found once and kept, so that many days cost a lookup each: from
// the published table for 1900 to 2100, from ICU's astronomy for the other years 1 to 9999.
class LunarMonths {
public:
    enum class Source { Published, IcuOnly };
    explicit LunarMonths(Source source = Source::Published);
    ~LunarMonths();
    LunarMonths(const LunarMonths&) = delete;
    LunarMonths& operator=(const LunarMonths&) = delete;

    std::optional<LunarDate> lunarDateOf(const QDate& solar);
    // The same for the day of that Julian number in that solar year, for callers that know both.
    std::optional<LunarDate> lunarDateOf(int solarYear, qint64 julianDay);
    // As solarDateOf below.
    std::optional<QDate> solarDateOf(const LunarDate& lunar);
    // As nextLunarBirthday below.
    std::optional<QDate> nextBirthday(const LunarDate& birth, const QDate& from);

private:
    struct Month {
        qint64 firstDay; // Julian day
        LunarDate first;
        int length;
    };
    // The months that overlap the solar year, in order; null outside the years served.
    const std::vector<Month>* monthsOverlapping(int solarYear);
    std::optional<Month> month(int lunarYear, int number, bool leap);
    std::optional<LunarDate> convert(qint64 julianDay);

    struct Calendar;
    std::unique_ptr<Calendar> calendar_;
    Source source_;
    std::unordered_map<int, std::vector<Month>> years_;
};

// The first day on or after `from` that is the lunar birthday of someone born on `birth`: in a year
// without the birth's leap month, the normal month of that number; a 30th falls on the 29th of a
// month that has 29 days.
std::optional<QDate> nextLunarBirthday(const LunarDate& birth, const QDate& from);

} // namespace jnh::calendar
