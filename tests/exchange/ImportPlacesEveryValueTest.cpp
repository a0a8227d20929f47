/*
 * Feeds small vCard and iCalendar texts to readVCards and readICalendar and checks where the
 * values end up: in a column, as "名称：值" lines in one of the 其它 columns, or just in the counts of
 * the notes. The folding tests pass raw bytes, since folds and charset are settled before there is
 * text; the others pass a decoded string. Tests of event times share a fixture that fixes the
 * local zone, because their expected texts are local times.
 */
#include "exchange/ContentLines.h"
#include "exchange/ExchangeError.h"
#include "exchange/ICalendar.h"
#include "exchange/VCard.h"
#include "support/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace jnh;
using namespace jnh::exchange;
using jnh::test::s;

namespace {

// Empty parts are skipped so that an empty column gives an empty list, not a list of one empty
// string; the cases that expect no leftover lines rely on it.
QStringList linesOf(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A fold may fall between the octets of one character, in vCard and iCalendar alike.
TEST(ContentLinesTest, FoldsInsideACharacterAreJoinedBeforeDecoding)
{
    // Cut after octets 4 and 7, the first fold leaves one octet of 三 behind and the second one
    // octet of 丰, so decoding line by line would spoil both characters. The folds also differ in
    // form: CRLF with a space, then a bare LF with a tab.
    const QByteArray name = s(u"张三丰").toUtf8(); // 9 octets
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name.left(4) + "\r\n " + name.mid(4, 3) + "\n\t"
        + name.mid(7) + "\r\nEND:VCARD\r\n";
    const ReadResult read = readVCards(card, QStringLiteral("fold.vcf"));
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].values.value(s(u"姓名")), s(u"张三丰"));

    const QByteArray title = s(u"交房租").toUtf8();
    const QByteArray ics = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:" + title.left(2) + "\r\n " + title.mid(2)
        + "\r\nDUE;VALUE=DATE:20261220\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    const ReadResult memos = readICalendar(ics, QStringLiteral("fold.ics"));
    ASSERT_EQ(memos.entries.size(), 1u);
    EXPECT_EQ(memos.entries[0].values.value(s(u"标题")), s(u"交房租"));

    // The line numbers still count the file's own lines.
    const ReadResult broken = readVCards(QByteArray("BEGIN:VCARD\r\nNOTE:a\r\n b\r\n c\r\nno colon\r\nEND:VCARD\r\n"),
                                         QStringLiteral("x.vcf"));
    ASSERT_EQ(broken.unreadable.size(), 1u);
    EXPECT_TRUE(broken.unreadable[0].why.contains(QStringLiteral("5"))) << broken.unreadable[0].why.toStdString();
    // Bytes that are neither UTF-8 nor GB18030 are still refused, naming the file.
    EXPECT_THROW(readVCards(QByteArray("BEGIN:VCARD\r\nFN:\x81\x20\r\nEND:VCARD\r\n"), QStringLiteral("bad.vcf")),
                 ExchangeError);
}

// Found by fuzzing: a file whose decoding swallows a line's end is read as far as it goes, never past
// its text.
TEST(ContentLinesTest, AnEncodingThatSwallowsALineEndNeverReadsPastTheText)
{
    const QByteArray input = QByteArray::fromBase64(
        "DQ0NDQ0NDf/+R0lOOlZDQVJEDQpWRVJTSU9OOjMuMA0KRk46YQ0KaXRlbTEuVEVMO///UEU9Q0VMTDoxDQppdAAAAAAAAACvTGFi"
        "ZWw6XyQhPE1vYmlsZT4hJF8NCk5PVAFFO0VOQ09ESU5HPVFVT1RdRUQtUFJJTlRBQppMRTo9NDE9DQo9NDINCkFEUjtUWVBFPUhP"
        "TUU6OzsAAAAAAAAAAHg7OzsxOw0KRU5EOlZDQVJEDXV1dXV1dXV1dXUK");
    try {
        const ReadResult read = readVCards(input, QStringLiteral("fuzz.vcf"));
        EXPECT_LE(read.entries.size(), 1u);
    } catch (const ExchangeError&) {
        // refused whole: as good
    }
}

// A typed value takes its column before an untyped one met earlier; a home fax never takes 传真.
TEST(VCardTest, TypedValuesWinTheirColumns)
{
    // The untyped TEL and ADR stand before the typed ones, so filling columns in file order would
    // give 地址 to the untyped street. The quoted "work,fax" must still be recognised as a fax for
    // 010-3333 to reach 传真.
    const QString card = s(u"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:张三\r\n"
                           "TEL:010-1111\r\nTEL;TYPE=CELL:139\r\n"
                           "TEL;TYPE=HOME,FAX:010-2222\r\nTEL;TYPE=\"work,fax\":010-3333\r\n"
                           "ADR:;;untyped street;;;;\r\nADR;TYPE=HOME:;;home street;;;100000;\r\n"
                           "END:VCARD\r\n");
    const ReadResult read = readVCards(card, QStringLiteral("x.vcf"));
    ASSERT_EQ(read.entries.size(), 1u);
    const Record& c = read.entries[0].values;
    EXPECT_EQ(c.value(s(u"手机")), QStringLiteral("139"));
    EXPECT_EQ(c.value(s(u"电话")), QStringLiteral("010-1111"));
    EXPECT_EQ(c.value(s(u"传真")), QStringLiteral("010-3333"));
    EXPECT_EQ(c.value(s(u"地址")), QStringLiteral("home street"));
    EXPECT_EQ(c.value(s(u"邮编")), QStringLiteral("100000"));
    EXPECT_EQ(linesOf(c.value(s(u"家庭其它"))), QStringList{s(u"传真：010-2222")});
    EXPECT_EQ(linesOf(c.value(s(u"其它"))), QStringList{s(u"地址：untyped street")});
    EXPECT_EQ(read.notes.keptInOther, 2);
}

// A phone's export with values that have no column: each one is kept, as "名称：值", where its type says.
TEST(VCardTest, NothingOnACardIsDroppedWithoutATrace)
{
    const QString card = s(u"BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//iPhone OS 17//EN\r\n"
                           "N:王;五;;;\r\nFN:王五\r\nNICKNAME:小五\r\nTITLE:经理\r\nROLE:采购\r\n"
                           "item1.TEL;type=CELL:13900000001\r\nTEL;TYPE=CELL:13900000002\r\n"
                           "TEL;TYPE=PAGER:9999\r\nTEL;TYPE=X-ASSISTANT:010-8888\r\n"
                           "item2.TEL:010-7777\r\nitem2.X-ABLabel:老家\r\n"
                           "item3.EMAIL;type=INTERNET:wang@a.cn\r\nitem3.X-ABLabel:_$!<Other>!$_\r\n"
                           "ADR;TYPE=HOME:;;一路;;;;\r\nADR;TYPE=WORK:;;二路;;;;\r\nADR;TYPE=HOME:;;三路;;;;\r\n"
                           "EMAIL;TYPE=WORK:w@co.cn\r\nEMAIL;TYPE=WORK:w2@co.cn\r\n"
                           "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\nUID:abc\r\nREV:2026-01-01\r\n"
                           "END:VCARD\r\n");
    const ReadResult read = readVCards(card, QStringLiteral("phone.vcf"));
    ASSERT_EQ(read.entries.size(), 1u);
    const Record& c = read.entries[0].values;
    EXPECT_EQ(c.value(s(u"姓名")), s(u"王五"));
    EXPECT_EQ(c.value(s(u"手机")), QStringLiteral("13900000001"));
    EXPECT_EQ(c.value(s(u"地址")), s(u"一路"));
    EXPECT_EQ(c.value(s(u"公司地址")), s(u"二路"));
    EXPECT_EQ(c.value(s(u"公司电邮")), QStringLiteral("w@co.cn"));
    // Labelled values take their free columns; a label of the user's own is kept beside them.
    EXPECT_EQ(c.value(s(u"电话")), QStringLiteral("010-7777"));
    EXPECT_EQ(c.value(s(u"电邮")), QStringLiteral("wang@a.cn"));
    EXPECT_EQ(linesOf(c.value(s(u"其它"))),
              (QStringList{s(u"昵称：小五"), s(u"职务：经理"), s(u"角色：采购"), s(u"手机：13900000002"),
                           s(u"寻呼机：9999"), s(u"助理电话：010-8888"), s(u"电话标签：老家")}));
    EXPECT_EQ(linesOf(c.value(s(u"家庭其它"))), QStringList{s(u"地址：三路")});
    EXPECT_EQ(linesOf(c.value(s(u"公司其它"))), QStringList{s(u"电邮：w2@co.cn")});
    // Seven lines in 其它, one in 家庭其它 and one in 公司其它 make nine. The label 老家 is one of them
    // although its number has a column; UID, REV and PRODID do not count.
    EXPECT_EQ(read.notes.keptInOther, 9);
    EXPECT_EQ(read.notes.droppedMedia, 1);
    EXPECT_EQ(read.notes.sentences().size(), 2);
}

// Apple's and Google's exports label values: a labelled value is placed as a typed one is, and its
// label is kept only where it says something (not one of Apple's standard labels).
TEST(VCardTest, ALabelledValueTakesItsFreeColumn)
{
    // One card body and its expected result: lines is put between FN and END:VCARD and so must end
    // in CRLF; other is the whole of 其它 in order, so a stray line fails the case.
    struct Case {
        const char16_t* lines;
        const char16_t* column;
        const char16_t* value;
        QStringList other;
    };
    // The first three cases rank the claims on 电邮: a labelled address takes it from an untyped one
    // met earlier, but not from a typed one. The loser goes to 其它, where a labelled one carries 个人
    // as its name instead of a separate label line. Under Other the number 139 lands in 手机; under
    // Pager it leaves 手机 empty.
    const std::vector<Case> cases = {
        {u"item1.EMAIL;TYPE=INTERNET:lisi@example.org\r\nitem1.X-ABLabel:个人\r\n",
         u"电邮",
         u"lisi@example.org",
         {s(u"电邮标签：个人")}},
        {u"EMAIL:a@b.cn\r\nitem1.EMAIL:lisi@example.org\r\nitem1.X-ABLabel:个人\r\n",
         u"电邮",
         u"lisi@example.org",
         {s(u"电邮：a@b.cn"), s(u"电邮标签：个人")}},
        {u"EMAIL;TYPE=HOME:a@b.cn\r\nitem1.EMAIL:lisi@example.org\r\nitem1.X-ABLabel:个人\r\n",
         u"电邮",
         u"a@b.cn",
         {s(u"个人：lisi@example.org")}},
        {u"item2.TEL:139\r\nitem2.X-ABLabel:_$!<Other>!$_\r\n", u"手机", u"139", {}},
        {u"item2.TEL:139\r\nitem2.X-ABLabel:_$!<Pager>!$_\r\n", u"手机", u"", {s(u"寻呼机：139")}},
        {u"TEL:010-1\r\nitem2.TEL:139\r\nitem2.X-ABLabel:_$!<Mobile>!$_\r\n", u"手机", u"139", {}},
        {u"item3.URL:https://li.si\r\nitem3.X-ABLabel:博客\r\n", u"主页", u"https://li.si", {s(u"主页标签：博客")}},
    };
    for (const Case& c : cases) {
        const QString card = s(u"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:李四\r\n") + QString::fromUtf16(c.lines)
            + s(u"END:VCARD\r\n");
        const ReadResult read = readVCards(card, QStringLiteral("x.vcf"));
        // ASSERT leaves the whole test, so a card without an entry is never indexed; the EXPECTs
        // below let the remaining cases run.
        ASSERT_EQ(read.entries.size(), 1u);
        const Record& values = read.entries[0].values;
        EXPECT_EQ(values.value(QString::fromUtf16(c.column)), QString::fromUtf16(c.value)) << card.toStdString();
        EXPECT_EQ(linesOf(values.value(s(u"其它"))), c.other) << card.toStdString();
    }
}

// Pins the local zone to UTC+8, because the reader writes event times in the machine's zone and
// the expected texts would differ from host to host. Tests of local times need TEST_F with this
// fixture.
class ICalendarZoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TZ", "Asia/Shanghai");
        // Makes the C library take up the new TZ before the test converts a time.
        tzset();
    }
    static QString calendar(const QString& events)
    {
        return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n") + events + QStringLiteral("END:VCALENDAR\r\n");
    }
};

// An event keeps its time of day, in this machine's zone, before its description.
TEST_F(ICalendarZoneTest, ATimeOfDayBeginsTheContent)
{
    // 04:00Z is 12:00 at UTC+8. Berlin is at UTC+1 in December, so 09:00 there is 08:00Z and 16:00
    // here, and PT1H30M ends it at 17:30. The third event names no zone and stays at 08:00. The
    // last runs from 23:00 past midnight, so its end carries the date.
    const QString ics = calendar(s(u"BEGIN:VEVENT\r\nSUMMARY:午饭\r\nDTSTART:20261212T040000Z\r\n"
                                   "DTEND:20261212T043000Z\r\nDESCRIPTION:老地方\r\nEND:VEVENT\r\n"
                                   "BEGIN:VEVENT\r\nSUMMARY:会\r\nDTSTART;TZID=Europe/Berlin:20261212T090000\r\n"
                                   "DURATION:PT1H30M\r\nEND:VEVENT\r\n"
                                   "BEGIN:VEVENT\r\nSUMMARY:点\r\nDTSTART:20261212T080000\r\nEND:VEVENT\r\n"
                                   "BEGIN:VEVENT\r\nSUMMARY:夜\r\nDTSTART:20261212T150000Z\r\n"
                                   "DTEND:20261212T170000Z\r\nEND:VEVENT\r\n"));
    const ReadResult read = readICalendar(ics, QStringLiteral("c.ics"));
    ASSERT_EQ(read.entries.size(), 4u);
    const auto content = [&read](std::size_t i) { return read.entries[i].values.value(s(u"内容")); };
    EXPECT_EQ(content(0), s(u"12:00–12:30\n老地方"));
    EXPECT_EQ(content(1), s(u"16:00–17:30"));
    EXPECT_EQ(content(2), QStringLiteral("08:00"));
    EXPECT_EQ(content(3), s(u"23:00–2026-12-13 01:00"));
    EXPECT_EQ(read.notes.unknownZones, 0);
}

// A TZID is a zone's name, never a path: only zones the system lists, Windows names for them and
// those the file defines are used; anything else is a local time, counted.
TEST_F(ICalendarZoneTest, ATzidIsNeverAPath)
{
    // My Own Zone lists DAYLIGHT at +1000 before STANDARD at +0900. The expected 22:00 needs the
    // standard offset: 23:00 at +0900 is 14:00Z, while +1000 would give 21:00. Tokyo Standard
    // Time, a Windows name, is +0900 as well.
    const QString ics = calendar(
        s(u"BEGIN:VTIMEZONE\r\nTZID:My Own Zone\r\nBEGIN:DAYLIGHT\r\nTZOFFSETTO:+1000\r\nEND:DAYLIGHT\r\n"
          "BEGIN:STANDARD\r\nTZOFFSETTO:+0900\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
          "BEGIN:VEVENT\r\nSUMMARY:路径\r\nDTSTART;TZID=../../../../../etc/passwd:20261212T230000\r\nEND:VEVENT\r\n"
          "BEGIN:VEVENT\r\nSUMMARY:标准输入\r\nDTSTART;TZID=../../../../../dev/stdin:20261212T230000\r\nEND:VEVENT\r\n"
          "BEGIN:VEVENT\r\nSUMMARY:绝对\r\nDTSTART;TZID=/etc/localtime:20261212T230000\r\nEND:VEVENT\r\n"
          "BEGIN:VEVENT\r\nSUMMARY:视窗\r\nDTSTART;TZID=Tokyo Standard Time:20261212T230000\r\nEND:VEVENT\r\n"
          "BEGIN:VEVENT\r\nSUMMARY:自定\r\nDTSTART;TZID=My Own Zone:20261212T230000\r\nEND:VEVENT\r\n"));
    const ReadResult read = readICalendar(ics, QStringLiteral("c.ics"));
    // An event without content adds an empty time through value(0) and fails the comparison, with
    // no read out of range. Comparing the whole list also checks the number and order of events.
    QStringList got;
    for (const Entry& e : read.entries)
        got << e.values.value(s(u"日期")) + QLatin1Char(' ') + linesOf(e.values.value(s(u"内容"))).value(0);
    EXPECT_EQ(got,
              (QStringList{QStringLiteral("2026-12-12 23:00"), QStringLiteral("2026-12-12 23:00"),
                           QStringLiteral("2026-12-12 23:00"), QStringLiteral("2026-12-12 22:00"),
                           QStringLiteral("2026-12-12 22:00")}));
    // The three are the path-like TZIDs, whose times stay 23:00 as written.
    EXPECT_EQ(read.notes.unknownZones, 3);
}

} // namespace
