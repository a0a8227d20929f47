#include "contacts/LunarCalendar.h"
#include "support/Text.h"

#include <gtest/gtest.h>

using namespace jnh;
using jnh::contacts::LunarDate;
using jnh::test::s;

namespace {

// The first days of the lunar years, as every published table gives them. Left out: 2027-02-06.
// ICU 72's astronomy places that new moon, four minutes before midnight in Beijing, after midnight,
// and so starts the year 2027 a day late (on the 7th).
TEST(LunarCalendarTest, SpringFestivalsAreTheFirstOfTheFirstMonth)
{
    for (const QDate festival : {QDate(2020, 1, 25), QDate(2021, 2, 12), QDate(2022, 2, 1), QDate(2023, 1, 22),
                                 QDate(2024, 2, 10), QDate(2025, 1, 29), QDate(2026, 2, 17), QDate(2028, 1, 26)}) {
        SCOPED_TRACE(festival.toString(Qt::ISODate).toStdString());
        const auto lunar = contacts::lunarDateOf(festival);
        ASSERT_TRUE(lunar);
        EXPECT_EQ(lunar->month, 1);
        EXPECT_FALSE(lunar->leapMonth);
        EXPECT_EQ(lunar->day, 1);
        EXPECT_EQ(lunar->monthName() + lunar->dayName(), s(u"正月初一"));
        // The eve before is the last day of the year before.
        const auto eve = contacts::lunarDateOf(festival.addDays(-1));
        ASSERT_TRUE(eve);
        EXPECT_EQ(eve->month, 12);
        EXPECT_EQ(eve->year, lunar->year - 1);
        EXPECT_EQ(contacts::solarDateOf(*lunar), festival);
    }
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
        const auto lunar = contacts::lunarDateOf(c.solar);
        ASSERT_TRUE(lunar);
        EXPECT_EQ(lunar->text(), QString::fromUtf16(c.text));
        EXPECT_EQ(contacts::solarDateOf(*lunar), c.solar);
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
    const auto born = contacts::lunarDateOf(QDate(1990, 5, 17));
    ASSERT_TRUE(born);
    EXPECT_EQ(contacts::nextLunarBirthday(*born, QDate(2026, 12, 13)), QDate(2027, 5, 28));
    EXPECT_EQ(contacts::nextLunarBirthday(*born, QDate(2027, 5, 28)), QDate(2027, 5, 28)); // today counts

    // Born on 闰二月初一 2023: in 2024 (no leap month) on 二月初一; in 2023 itself on the leap one.
    const LunarDate leapBorn = *contacts::lunarDateOf(QDate(2023, 3, 22));
    ASSERT_TRUE(leapBorn.leapMonth);
    const auto in2024 = contacts::nextLunarBirthday(leapBorn, QDate(2024, 1, 1));
    ASSERT_TRUE(in2024);
    const auto lunar2024 = contacts::lunarDateOf(*in2024);
    EXPECT_EQ(lunar2024->month, 2);
    EXPECT_FALSE(lunar2024->leapMonth);
    EXPECT_EQ(lunar2024->day, 1);
    EXPECT_EQ(contacts::nextLunarBirthday(leapBorn, QDate(2023, 3, 1)), QDate(2023, 3, 22));

    // A 30th: each year in turn, on the 30th where the month has one, else on the 29th.
    LunarDate thirtieth = *contacts::lunarDateOf(QDate(2023, 3, 22));
    thirtieth.leapMonth = false;
    thirtieth.month = 1;
    thirtieth.day = 30;
    int shortYears = 0;
    QDate from(2020, 1, 1);
    for (int i = 0; i < 10; ++i) {
        const auto next = contacts::nextLunarBirthday(thirtieth, from);
        ASSERT_TRUE(next);
        const auto lunar = contacts::lunarDateOf(*next);
        EXPECT_EQ(lunar->month, 1);
        if (lunar->day == 29) {
            ++shortYears;
            EXPECT_FALSE(contacts::solarDateOf({lunar->year, 1, false, 30}));
        } else {
            EXPECT_EQ(lunar->day, 30);
        }
        from = next->addDays(1);
    }
    EXPECT_GT(shortYears, 0); // some of ten years have a 正月 of 29 days
    EXPECT_LT(shortYears, 10);
}

// The kept months give every day the date ICU itself gives: each day of years with leap months and
// of year ends, and every 11th day from 1900 to 2100.
TEST(LunarCalendarTest, KeptMonthsAgreeWithTheCalendarDayByDay)
{
    contacts::LunarMonths months;
    std::vector<QDate> days;
    for (QDate d(2022, 12, 1); d <= QDate(2026, 2, 28); d = d.addDays(1))
        days.push_back(d);
    for (QDate d(1900, 1, 1); d <= QDate(2100, 12, 31); d = d.addDays(11))
        days.push_back(d);
    int differences = 0;
    for (const QDate& d : days) {
        const auto kept = months.lunarDateOf(d);
        const auto direct = contacts::lunarDateOf(d);
        ASSERT_TRUE(kept && direct) << d.toString(Qt::ISODate).toStdString();
        if (kept->text() != direct->text() || kept->year != direct->year) {
            ++differences;
            ADD_FAILURE() << d.toString(Qt::ISODate).toStdString() << ": " << kept->text().toStdString()
                          << " against " << direct->text().toStdString();
        }
        if (differences > 5)
            return;
    }
    EXPECT_FALSE(months.lunarDateOf(QDate()));
    EXPECT_FALSE(months.lunarDateOf(QDate(10000, 1, 1)));
}

TEST(LunarCalendarTest, DaysThatAreNotThereAreNothing)
{
    EXPECT_FALSE(contacts::lunarDateOf(QDate()));
    const LunarDate in2024 = *contacts::lunarDateOf(QDate(2024, 3, 1));
    EXPECT_FALSE(contacts::solarDateOf({in2024.year, 2, true, 1})); // 2024 has no 闰二月
    EXPECT_FALSE(contacts::solarDateOf({in2024.year, 13, false, 1}));
    EXPECT_FALSE(contacts::solarDateOf({in2024.year, 1, false, 31}));
}

} // namespace
