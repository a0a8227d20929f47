#include "calendar/LunarCalendar.h"
#include "support/Text.h"

#include <gtest/gtest.h>

using namespace jnh;
using jnh::calendar::LunarDate;
using jnh::test::s;

namespace {

// The first days of the lunar years, as every published table gives them, 2027 and 2030 among them
// (where ICU's astronomy is a day off either way).
TEST(LunarCalendarTest, SpringFestivalsAreTheFirstOfTheFirstMonth)
{
    for (const QDate festival : {QDate(1954, 2, 3), QDate(2020, 1, 25), QDate(2021, 2, 12), QDate(2022, 2, 1),
                                 QDate(2023, 1, 22), QDate(2024, 2, 10), QDate(2025, 1, 29), QDate(2026, 2, 17),
                                 QDate(2027, 2, 6), QDate(2028, 1, 26), QDate(2030, 2, 3)}) {
        SCOPED_TRACE(festival.toString(Qt::ISODate).toStdString());
        const auto lunar = calendar::lunarDateOf(festival);
        ASSERT_TRUE(lunar);
        EXPECT_EQ(lunar->month, 1);
        EXPECT_FALSE(lunar->leapMonth);
        EXPECT_EQ(lunar->day, 1);
        EXPECT_EQ(lunar->monthName() + lunar->dayName(), s(u"正月初一"));
        // The eve before is the last day of the year before.
        const auto eve = calendar::lunarDateOf(festival.addDays(-1));
        ASSERT_TRUE(eve);
        EXPECT_EQ(eve->month, 12);
        EXPECT_EQ(eve->year, lunar->year - 1);
        EXPECT_EQ(calendar::solarDateOf(*lunar), festival);
    }
}

// 1987's leap month is the sixth: a birthday on 1987-08-01 is 闰六月初七, and falls in the sixth month in
// years without a leap sixth.
TEST(LunarCalendarTest, TheLeapMonthOf1987IsTheSixth)
{
    const auto born = calendar::lunarDateOf(QDate(1987, 8, 1));
    ASSERT_TRUE(born);
    EXPECT_EQ(born->text(), s(u"丁卯年闰六月初七"));
    EXPECT_EQ(calendar::solarDateOf(*born), QDate(1987, 8, 1));
    EXPECT_EQ(calendar::lunarDateOf(QDate(1987, 9, 23))->text(), s(u"丁卯年八月初一"));
    EXPECT_EQ(calendar::nextLunarBirthday(*born, QDate(2026, 12, 14)), QDate(2027, 7, 10)); // 2027 六月初七
}

TEST(LunarCalendarTest, NamesYearsMonthsAndDays)
{
    const struct {
        QDate solar;
        const char16_t* text;
    } cases[] = {
        {QDate(1990, 5, 17), u"庚午年四月廿三"},   // the birthday in the window's tooltip
        {QDate(2023, 3, 22), u"癸卯年闰二月初一"}, // 2023 has a second 二月
        {QDate(2025, 7, 25), u"乙巳年闰六月初一"}, {QDate(2026, 12, 13), u"丙午年冬月初五"},
        {QDate(2027, 1, 8), u"丙午年腊月初一"},    {QDate(1984, 2, 2), u"甲子年正月初一"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.solar.toString(Qt::ISODate).toStdString());
        const auto lunar = calendar::lunarDateOf(c.solar);
        ASSERT_TRUE(lunar);
        EXPECT_EQ(lunar->text(), QString::fromUtf16(c.text));
        EXPECT_EQ(calendar::solarDateOf(*lunar), c.solar);
    }
    LunarDate day{4000, 1, false, 1};
    const std::vector<std::pair<int, const char16_t*>> days = {{1, u"初一"},  {10, u"初十"}, {11, u"十一"},
                                                               {19, u"十九"}, {20, u"二十"}, {21, u"廿一"},
                                                               {29, u"廿九"}, {30, u"三十"}};
    for (const auto& [number, name] : days) {
        day.day = number;
        EXPECT_EQ(day.dayName(), QString::fromUtf16(name)) << number;
    }
}

// The next lunar birthday: in the leap month where the year has it, else the normal month; a 30th
// on the 29th where the month is short.
TEST(LunarCalendarTest, TheNextLunarBirthdayFollowsTheRules)
{
    const auto born = calendar::lunarDateOf(QDate(1990, 5, 17));
    ASSERT_TRUE(born);
    EXPECT_EQ(calendar::nextLunarBirthday(*born, QDate(2026, 12, 13)), QDate(2027, 5, 28));
    EXPECT_EQ(calendar::nextLunarBirthday(*born, QDate(2027, 5, 28)), QDate(2027, 5, 28)); // today counts

    // Born on 闰二月初一 2023: in 2024 (no leap month) on 二月初一; in 2023 itself on the leap one.
    const LunarDate leapBorn = *calendar::lunarDateOf(QDate(2023, 3, 22));
    ASSERT_TRUE(leapBorn.leapMonth);
    const auto in2024 = calendar::nextLunarBirthday(leapBorn, QDate(2024, 1, 1));
    ASSERT_TRUE(in2024);
    const auto lunar2024 = calendar::lunarDateOf(*in2024);
    EXPECT_EQ(lunar2024->month, 2);
    EXPECT_FALSE(lunar2024->leapMonth);
    EXPECT_EQ(lunar2024->day, 1);
    EXPECT_EQ(calendar::nextLunarBirthday(leapBorn, QDate(2023, 3, 1)), QDate(2023, 3, 22));

    // A 30th: each year in turn, on the 30th where the month has one, else on the 29th.
    LunarDate thirtieth = *calendar::lunarDateOf(QDate(2023, 3, 22));
    thirtieth.leapMonth = false;
    thirtieth.month = 1;
    thirtieth.day = 30;
    int shortYears = 0;
    QDate from(2020, 1, 1);
    for (int i = 0; i < 10; ++i) {
        const auto next = calendar::nextLunarBirthday(thirtieth, from);
        ASSERT_TRUE(next);
        const auto lunar = calendar::lunarDateOf(*next);
        EXPECT_EQ(lunar->month, 1);
        if (lunar->day == 29) {
            ++shortYears;
            EXPECT_FALSE(calendar::solarDateOf({lunar->year, 1, false, 30}));
        } else {
            EXPECT_EQ(lunar->day, 30);
        }
        from = next->addDays(1);
    }
    EXPECT_GT(shortYears, 0); // some of ten years have a 正月 of 29 days
    EXPECT_LT(shortYears, 10);
}

// Every day of 1900 to 2100 against ICU's astronomy: the same date except on exactly the runs where
// the published calendar parts from it.
TEST(LunarCalendarTest, ThePublishedCalendarPartsFromIcuOnlyOnItsKnownRuns)
{
    struct Run {
        QDate from;
        QDate to;
    };
    const std::vector<Run> known = {
        {QDate(1917, 3, 23), QDate(1917, 5, 20)}, {QDate(1922, 6, 25), QDate(1922, 8, 22)},
        {QDate(1954, 2, 3), QDate(1954, 3, 4)},   {QDate(1955, 2, 22), QDate(1955, 3, 23)},
        {QDate(1987, 7, 26), QDate(1987, 9, 22)}, {QDate(1999, 1, 17), QDate(1999, 2, 15)},
        {QDate(2012, 8, 17), QDate(2012, 9, 15)}, {QDate(2018, 11, 7), QDate(2018, 12, 6)},
        {QDate(2027, 2, 6), QDate(2027, 3, 7)},   {QDate(2030, 2, 2), QDate(2030, 3, 3)},
        {QDate(2070, 3, 12), QDate(2070, 4, 10)},
    };
    calendar::LunarMonths published;
    calendar::LunarMonths icu(calendar::LunarMonths::Source::IcuOnly);
    std::vector<Run> found;
    int days = 0;
    for (QDate d(1900, 1, 1); d <= QDate(2100, 12, 31); d = d.addDays(1)) {
        const auto ours = published.lunarDateOf(d);
        const auto theirs = icu.lunarDateOf(d);
        ASSERT_TRUE(ours && theirs) << d.toString(Qt::ISODate).toStdString();
        if (ours->text() == theirs->text() && ours->year == theirs->year)
            continue;
        ++days;
        if (!found.empty() && found.back().to == d.addDays(-1))
            found.back().to = d;
        else
            found.push_back({d, d});
    }
    QStringList got;
    QStringList expected;
    for (const Run& run : found)
        got << run.from.toString(Qt::ISODate) + QStringLiteral("..") + run.to.toString(Qt::ISODate);
    for (const Run& run : known)
        expected << run.from.toString(Qt::ISODate) + QStringLiteral("..") + run.to.toString(Qt::ISODate);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(days, 417);
    // The months found from ICU are ICU's own dates.
    for (const QDate d : {QDate(1900, 1, 1), QDate(1987, 8, 1), QDate(2027, 2, 6), QDate(2100, 12, 31)})
        EXPECT_EQ(icu.lunarDateOf(d)->text(), calendar::icuLunarDateOf(d)->text());
    // Outside the table: ICU's.
    for (const QDate d : {QDate(1899, 12, 31), QDate(2101, 1, 1), QDate(2200, 6, 1)})
        EXPECT_EQ(calendar::lunarDateOf(d)->text(), calendar::icuLunarDateOf(d)->text());
    EXPECT_FALSE(published.lunarDateOf(QDate()));
    EXPECT_FALSE(published.lunarDateOf(QDate(10000, 1, 1)));
}

TEST(LunarCalendarTest, DaysThatAreNotThereAreNothing)
{
    EXPECT_FALSE(calendar::lunarDateOf(QDate()));
    const LunarDate in2024 = *calendar::lunarDateOf(QDate(2024, 3, 1));
    EXPECT_FALSE(calendar::solarDateOf({in2024.year, 2, true, 1})); // 2024 has no 闰二月
    EXPECT_FALSE(calendar::solarDateOf({in2024.year, 13, false, 1}));
    EXPECT_FALSE(calendar::solarDateOf({in2024.year, 1, false, 31}));
}

} // namespace
