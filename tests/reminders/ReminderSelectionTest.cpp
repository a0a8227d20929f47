#include "calendar/LunarCalendar.h"
#include "reminders/ReminderSelection.h"
#include "support/Text.h"

#include <gtest/gtest.h>

using namespace jnh;
using jnh::reminders::CalendarMode;
using jnh::test::s;

namespace {

struct Contact {
    QString name;
    QString birthday;
};

struct Memo {
    QString date;
    QString title;
};

// The lines chosen from a few records, the entries viewing the texts held here.
QStringList linesFor(const std::vector<Contact>& contacts, const std::vector<Memo>& memos, const QDate& today,
                     int daysAhead = 7, CalendarMode mode = CalendarMode::Solar)
{
    std::vector<reminders::ContactEntry> contactEntries;
    for (std::size_t i = 0; i < contacts.size(); ++i)
        contactEntries.push_back({qint64(i + 1), contacts[i].name, contacts[i].birthday});
    std::vector<reminders::MemoEntry> memoEntries;
    for (std::size_t i = 0; i < memos.size(); ++i)
        memoEntries.push_back({qint64(i + 100), memos[i].date, memos[i].title});
    QStringList lines;
    for (const reminders::Reminder& r : reminders::selectReminders(contactEntries, memoEntries, today, daysAhead, mode))
        lines << r.text;
    return lines;
}

// Birthdays by the solar calendar: the days ahead, today, the year's end, 29 February, days without
// a year, and texts that are no date.
TEST(ReminderSelectionTest, SolarBirthdaysWithinTheDaysAhead)
{
    const struct {
        const char* what;
        QDate today;
        const char16_t* birthday;
        const char16_t* line; // empty: not reminded of
    } cases[] = {
        {"five days ahead", {2026, 12, 13}, u"1990-12-18", u"张三 生日 12月18日（星期五，还有5天，满36周岁）"},
        {"today", {2026, 12, 13}, u"1990-12-13", u"张三 生日 12月13日（星期日，今天，满36周岁）"},
        {"tomorrow", {2026, 12, 13}, u"1990-12-14", u"张三 生日 12月14日（星期一，明天，满36周岁）"},
        {"the last day ahead", {2026, 12, 13}, u"1990-12-20", u"张三 生日 12月20日（星期日，还有7天，满36周岁）"},
        {"a day too far", {2026, 12, 13}, u"1990-12-21", u""},
        {"yesterday: next year", {2026, 12, 13}, u"1990-12-12", u""},
        {"over the year's end", {2026, 12, 28}, u"1990-01-02", u"张三 生日 1月2日（星期六，还有5天，满37周岁）"},
        {"29 Feb on the 28th", {2027, 2, 25}, u"2000-02-29", u"张三 生日 2月29日（星期日，还有3天，满27周岁）"},
        {"29 Feb in a leap year", {2028, 2, 25}, u"2000-02-29", u"张三 生日 2月29日（星期二，还有4天，满28周岁）"},
        {"no year, vCard's form", {2026, 12, 13}, u"--12-15", u"张三 生日 12月15日（星期二，还有2天）"},
        {"no year", {2026, 12, 13}, u"12-15", u"张三 生日 12月15日（星期二，还有2天）"},
        {"born this very day", {2026, 12, 13}, u"2026-12-13", u"张三 生日 12月13日（星期日，今天）"},
        {"not yet born", {2026, 12, 13}, u"2027-12-15", u""},
        {"no date", {2026, 12, 13}, u"生日不详", u""},
        {"no such day", {2026, 12, 13}, u"1990-13-15", u""},
        {"no such day, no year", {2026, 12, 13}, u"--02-30", u""},
        {"empty", {2026, 12, 13}, u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList lines = linesFor({{s(u"张三"), QString::fromUtf16(c.birthday)}}, {}, c.today);
        const QString line = QString::fromUtf16(c.line);
        EXPECT_EQ(lines, line.isEmpty() ? QStringList() : QStringList{line});
    }
}

// "29 February counts on the 28th": it is in the list on the 28th, not on 1 March.
TEST(ReminderSelectionTest, TheTwentyNinthOfFebruaryFallsOnTheTwentyEighth)
{
    const std::vector<Contact> leapling = {{s(u"闰"), s(u"2000-02-29")}};
    EXPECT_EQ(linesFor(leapling, {}, QDate(2027, 2, 28), 0).size(), 1);
    EXPECT_TRUE(linesFor(leapling, {}, QDate(2027, 3, 1), 0).isEmpty());
}

TEST(ReminderSelectionTest, MemosOfTheLastWeekAndTheDaysAhead)
{
    const QDate today(2026, 12, 13);
    const std::vector<Memo> memos = {
        {s(u"2026-12-13"), s(u"交房租")}, {s(u"2026-12-14"), s(u"体检")},
        {s(u"2026-12-20"), s(u"周会")},   {s(u"2026-12-21"), s(u"太远")},
        {s(u"2026-12-12"), s(u"昨天的")}, {s(u"2026-12-06"), s(u"一周前")},
        {s(u"2026-12-05"), s(u"太早")},   {s(u""), s(u"没有日期")},
        {s(u"2026-12-15"), s(u"")},       {s(u"2026-12-16"), s(u"第一行\r\n第二行")},
    };
    EXPECT_EQ(linesFor({}, memos, today),
              (QStringList{
                  s(u"备忘 2026-12-06 一周前（已过7天）"),
                  s(u"备忘 2026-12-12 昨天的（昨天）"),
                  s(u"备忘 2026-12-13 交房租（今天）"),
                  s(u"备忘 2026-12-14 体检（明天）"),
                  s(u"备忘 2026-12-15 （无标题）（还有2天）"),
                  s(u"备忘 2026-12-16 第一行（还有3天）"),
                  s(u"备忘 2026-12-20 周会（还有7天）"),
              }));
    // The memos of the past week stay whatever the days ahead.
    EXPECT_EQ(linesFor({}, memos, today, 0),
              (QStringList{s(u"备忘 2026-12-06 一周前（已过7天）"), s(u"备忘 2026-12-12 昨天的（昨天）"),
                           s(u"备忘 2026-12-13 交房租（今天）")}));
}

// The lunar birthday of someone born on 冬月十五 of 1990 (庚午), this year on the solar day ICU gives.
TEST(ReminderSelectionTest, LunarBirthdaysByTheMode)
{
    const QDate today(2026, 12, 13); // 丙午年冬月初五
    const auto born = calendar::solarDateOf({4627, 11, false, 15});
    ASSERT_TRUE(born);
    const auto lunarBirthday = calendar::solarDateOf({4663, 11, false, 15});
    ASSERT_TRUE(lunarBirthday);
    ASSERT_EQ(today.daysTo(*lunarBirthday), 10);
    const std::vector<Contact> people = {{s(u"李四"), born->toString(Qt::ISODate)}};
    const QString lunarLine =
        s(u"李四 农历生日 冬月十五（公历 %1，还有10天）").arg(lunarBirthday->toString(Qt::ISODate));

    EXPECT_TRUE(linesFor(people, {}, today, 7, CalendarMode::Lunar).isEmpty()); // ten days: beyond seven
    EXPECT_EQ(linesFor(people, {}, today, 10, CalendarMode::Lunar), QStringList{lunarLine});
    ASSERT_EQ(*born, QDate(1990, 12, 31));
    EXPECT_TRUE(linesFor(people, {}, today, 10, CalendarMode::Solar).isEmpty()); // the solar one is later
    EXPECT_EQ(linesFor(people, {}, today, 30, CalendarMode::Both),
              (QStringList{lunarLine, s(u"李四 生日 12月31日（星期四，还有18天，满36周岁）")}));
    // No year, no lunar date.
    EXPECT_TRUE(linesFor({{s(u"王五"), s(u"--12-20")}}, {}, today, 400, CalendarMode::Lunar).isEmpty());
}

// The lines in the order of their days, whatever the book and the record order.
TEST(ReminderSelectionTest, SortedByDate)
{
    const QDate today(2026, 12, 13);
    const QStringList lines = linesFor({{s(u"乙"), s(u"2000-12-19")}, {s(u"甲"), s(u"2000-12-13")}},
                                       {{s(u"2026-12-15"), s(u"中间")}, {s(u"2026-12-10"), s(u"之前")}}, today);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains(s(u"之前")));
    EXPECT_TRUE(lines[1].startsWith(s(u"甲")));
    EXPECT_TRUE(lines[2].contains(s(u"中间")));
    EXPECT_TRUE(lines[3].startsWith(s(u"乙")));
}

} // namespace
