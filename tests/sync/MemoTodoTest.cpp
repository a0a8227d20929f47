#include "sync/MemoTodo.h"
#include "support/Text.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace jnh;
using namespace jnh::sync;
using jnh::test::s;

namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 30), QTimeZone::utc());

TEST(MemoTodo, AMemoGoesUpAndComesBackTheSame)
{
    // The texts hold commas, semicolons, a line break and a backslash, which iCalendar text must
    // escape. The category 工作,杂事 has to return as one name, although a bare comma separates
    // categories. The title of 80 characters takes 240 bytes in UTF-8, so it cannot fit on one
    // line.
    const std::vector<Todo> memos = {
        {QStringLiteral("a1"),
         {{s(u"日期"), QStringLiteral("2026-12-24")},
          {s(u"标题"), s(u"买礼物")},
          {s(u"内容"), s(u"给妈妈, 给爸爸;\n第二行\\反斜杠")}},
         s(u"家庭")},
        {QStringLiteral("a2"),
         {{s(u"日期"), QString()}, {s(u"标题"), s(u"没有日期的事")}, {s(u"内容"), QString()}},
         QString()},
        {QStringLiteral("a3"),
         {{s(u"日期"), QStringLiteral("2027-01-01")}, {s(u"标题"), QString(80, QChar(u'长'))}, {s(u"内容"), QString()}},
         s(u"工作,杂事")},
    };
    for (const Todo& memo : memos) {
        SCOPED_TRACE(memo.uid.toStdString());
        const QString text = todoText(memo, kNow);
        // The limit counts bytes, not characters, hence toUtf8.
        for (const QString& line : text.split(QStringLiteral("\r\n")))
            EXPECT_LE(line.toUtf8().size(), 75) << line.toStdString(); // folded as the standard asks
        QString why;
        const std::optional<Todo> back = readTodo(text, &why);
        ASSERT_TRUE(back) << why.toStdString();
        EXPECT_EQ(back->uid, memo.uid);
        EXPECT_EQ(back->category, memo.category);
        for (const auto& field : memo.memo)
            EXPECT_EQ(back->memo.value(field.first), field.second) << field.first.toStdString();
    }
    // 全部 is treated as no category, so nothing is written for it.
    EXPECT_FALSE(todoText({QStringLiteral("x"), {}, s(u"全部")}, kNow).contains(QStringLiteral("CATEGORIES")));
}

// As a phone's reminders app writes them: a due time in a zone, an alarm inside the task, folded
// lines, other components around it, several categories.
TEST(MemoTodo, APhonesTaskIsReadAsAMemo)
{
    // The fold in SUMMARY swallows the line break and one space; the second space is text, giving
    // 交水电 费. CATEGORIES starts with an empty entry, so 家务 is the first real one. The alarm's own
    // DESCRIPTION must not displace the task's.
    const QString phone = s(
        u"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Apple Inc.//iOS 17//EN\r\n"
        "BEGIN:VTIMEZONE\r\nTZID:Asia/Shanghai\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VTODO\r\nUID:5F0C-11\r\nDUE;TZID=Asia/Shanghai:20261215T180000\r\n"
        "SUMMARY:交水电\r\n  费\r\nDESCRIPTION:月底前\\n网上交\r\nCATEGORIES:,家务,杂事\r\n"
        "X-APPLE-SORT-ORDER:12\r\nBEGIN:VALARM\r\nDESCRIPTION:提醒\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
        "END:VTODO\r\nEND:VCALENDAR\r\n");
    const std::optional<Todo> todo = readTodo(phone);
    ASSERT_TRUE(todo);
    EXPECT_EQ(todo->uid, QStringLiteral("5F0C-11"));
    // The due time on this machine's clock heads 内容, as an import of the file puts it.
    const QDateTime due =
        QDateTime(QDate(2026, 12, 15), QTime(18, 0), QTimeZone(QByteArrayLiteral("Asia/Shanghai"))).toLocalTime();
    EXPECT_EQ(todo->memo.value(s(u"日期")), due.date().toString(Qt::ISODate));
    EXPECT_EQ(todo->memo.value(s(u"标题")), s(u"交水电 费"));
    EXPECT_EQ(todo->memo.value(s(u"内容")), due.time().toString(QStringLiteral("HH:mm")) + s(u"\n月底前\n网上交"));
    EXPECT_TRUE(todo->timed);
    EXPECT_EQ(todo->category, s(u"家务"));
}

TEST(MemoTodo, WhatIsNoTaskIsRefusedWithWhy)
{
    struct Case {
        const char16_t* text;
        const char16_t* why;
    };
    // The event in the first case has a UID, yet the missing VTODO is what gets reported. An empty
    // text is refused for the same reason.
    const Case cases[] = {
        {u"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:e\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", u"不是任务（没有 VTODO）"},
        {u"BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:无名\r\nEND:VTODO\r\nEND:VCALENDAR\r\n", u"任务没有 UID"},
        {u"", u"不是任务（没有 VTODO）"},
    };
    for (const Case& c : cases) {
        // Declared afresh for each case, so a reason left by the previous one cannot satisfy the
        // check.
        QString why;
        EXPECT_FALSE(readTodo(QString::fromUtf16(c.text), &why));
        EXPECT_EQ(why, QString::fromUtf16(c.why));
    }
}

} // namespace
