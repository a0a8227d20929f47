/*
 * Feeds small texts to the reader of each format and checks the records that come out; vCard, CSV
 * and Markdown are also sent through their writers. Most readers take decoded text and a file name
 * and return a ReadResult, with values keyed by column name and broken parts listed by line, while
 * readNote returns a single Entry. Input that is not of the format at all raises ExchangeError
 * instead. decodeText, which turns bytes into text, is tested separately. No database takes part.
 */
#include "exchange/Bookmarks.h"
#include "exchange/ContentLines.h"
#include "exchange/Csv.h"
#include "exchange/ExchangeError.h"
#include "exchange/ICalendar.h"
#include "exchange/Markdown.h"
#include "exchange/TextDecoding.h"
#include "exchange/VCard.h"
#include "support/Text.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace jnh;
using namespace jnh::exchange;
using jnh::test::s;

namespace {

// EXPECT_EQ does not end the test, so the empty static record keeps front from being called on an
// empty list. Otherwise the reference points into read: with a temporary argument it is valid
// until the end of the statement, so callers copy the record or use it at once.
const Record& only(const ReadResult& read)
{
    EXPECT_EQ(read.entries.size(), 1u);
    static const Record none;
    return read.entries.empty() ? none : read.entries.front().values;
}

// Old phones' cards: vCard 2.1, GB2312 in quoted-printable with a soft line break, bare parameters.
TEST(VCardTest, ReadsOldPhonesCards)
{
    const QByteArray gb = QStringEncoder("GB18030").encode(s(u"张三"));
    QString qp;
    // Each byte becomes three characters. 张 is D5 C5 and 三 is C8 FD, which gives =D5=C5=C8=FD, so
    // the first six characters are the family name. The cast to quint8 keeps bytes above 7F from
    // turning negative where char is signed.
    for (char b : gb)
        qp += QStringLiteral("=%1").arg(quint8(b), 2, 16, QLatin1Char('0')).toUpper();
    // The name ends in a soft break, so the empty line after it still belongs to that property.
    // The photo goes on in a line that starts with a space. Both have to be consumed whole for the
    // following properties to be read.
    const QString card = QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\n"
                                        "N;CHARSET=GB2312;ENCODING=QUOTED-PRINTABLE:%1;%2=\r\n\r\n"
                                        "TEL;CELL:13900001111\r\nTEL;HOME;VOICE:010-1234\r\nTEL;WORK;FAX:010-9\r\n"
                                        "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\r\n AAAA\r\n"
                                        "BDAY:19900517\r\nEND:VCARD\r\n")
                             .arg(qp.left(6), qp.mid(6));
    const Record c = only(readVCards(card, QStringLiteral("old.vcf")));
    EXPECT_EQ(c.value(s(u"姓名")), s(u"张三"));
    EXPECT_EQ(c.value(s(u"手机")), QStringLiteral("13900001111"));
    EXPECT_EQ(c.value(s(u"电话")), QStringLiteral("010-1234"));
    // FAX decides the column even though WORK stands beside it.
    EXPECT_EQ(c.value(s(u"传真")), QStringLiteral("010-9"));
    EXPECT_EQ(c.value(s(u"生日")), QStringLiteral("1990-05-17"));
    EXPECT_EQ(c.size(), 5) << "the photo is skipped";
}

TEST(VCardTest, ReadsVersionThreeAndFour)
{
    const QString cards = s(u"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:李四\r\nN:李;四;;;\r\n"
                            "item1.TEL;TYPE=cell:tel:+86-139-0000\r\n"
                            "EMAIL;TYPE=work:li@co.cn\r\nEMAIL:li@home.cn\r\n"
                            "ADR;TYPE=home:;2号楼;长安街 1 号;北京;北京市;100000;中国\r\n"
                            "ADR;TYPE=work:;;科技路\\, 8 号;西安;;710000;\r\n"
                            "ORG:某公司;研发部\r\nIMPP:qq:12345\r\nGENDER:F\r\nBDAY:--0517\r\n"
                            "NOTE:第一行\\n第二行\\; 完\r\nX-UNKNOWN:skip\r\n"
                            "URL:http://li.cn\r\nURL;TYPE=work:http://co.cn\r\n"
                            "NOTE:second note ignored\r\nEND:VCARD\r\n"
                            // folded, and no FN: the name from N, family name first
                            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:王;小\r\n 明;;;\r\nTEL:010\r\nEND:VCARD\r\n");
    const ReadResult read = readVCards(cards, QStringLiteral("x.vcf"));
    ASSERT_EQ(read.entries.size(), 2u);
    const Record& li = read.entries[0].values;
    EXPECT_EQ(li.value(s(u"姓名")), s(u"李四"));
    // The item1. prefix and the tel: scheme are dropped, and the cell type picks the column.
    EXPECT_EQ(li.value(s(u"手机")), QStringLiteral("+86-139-0000"));
    EXPECT_EQ(li.value(s(u"公司电邮")), QStringLiteral("li@co.cn"));
    EXPECT_EQ(li.value(s(u"电邮")), QStringLiteral("li@home.cn"));
    // ADR runs from post box, extended address and street to city, region, postcode and country.
    // The text is put together from the largest unit to the smallest, with the postcode in its own
    // column. Empty parts leave no extra spaces, as the work address shows.
    EXPECT_EQ(li.value(s(u"地址")), s(u"中国 北京市 北京 长安街 1 号 2号楼"));
    EXPECT_EQ(li.value(s(u"邮编")), QStringLiteral("100000"));
    EXPECT_EQ(li.value(s(u"公司地址")), s(u"西安 科技路, 8 号"));
    EXPECT_EQ(li.value(s(u"公司邮编")), QStringLiteral("710000"));
    EXPECT_EQ(li.value(s(u"公司")), s(u"某公司 研发部"));
    EXPECT_EQ(li.value(s(u"腾讯")), QStringLiteral("12345"));
    EXPECT_EQ(li.value(s(u"性别")), s(u"女"));
    EXPECT_EQ(li.value(s(u"生日")), QStringLiteral("--05-17"));
    // The first note is unescaped and comes first. Properties without a column follow under their
    // own name, and the second note is kept under 附注, whatever its text says.
    EXPECT_EQ(li.value(s(u"其它")), s(u"第一行\n第二行; 完\nX-UNKNOWN：skip\n附注：second note ignored"));
    EXPECT_EQ(li.value(s(u"主页")), QStringLiteral("http://li.cn"));
    EXPECT_EQ(li.value(s(u"公司主页")), QStringLiteral("http://co.cn"));
    // Unfolding removes the line break and the one space after it, which joins 小 and 明.
    EXPECT_EQ(read.entries[1].values.value(s(u"姓名")), s(u"王小明"));
    // The first card takes 19 lines.
    EXPECT_EQ(read.entries[1].line, 20);
}

TEST(VCardTest, BrokenCardsAreListedWithTheirLines)
{
    // The four cards have a line that is no property, nothing wrong, no name, and no END. The
    // first three take 4, 3 and 3 lines, so the failing ones begin at 1, 8 and 11.
    const QString cards = QStringLiteral("BEGIN:VCARD\r\nFN:A\r\nnot a property\r\nEND:VCARD\r\n"
                                         "BEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n"
                                         "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n"
                                         "BEGIN:VCARD\r\nFN:C\r\n");
    const ReadResult read = readVCards(cards, QStringLiteral("x.vcf"));
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].values.value(s(u"姓名")), QStringLiteral("B"));
    ASSERT_EQ(read.unreadable.size(), 3u);
    EXPECT_EQ(read.unreadable[0].line, 1);
    // The line number gives the start of the card, and the reason names the line inside it that
    // failed.
    EXPECT_TRUE(read.unreadable[0].why.contains(QStringLiteral("3"))) << read.unreadable[0].why.toStdString();
    EXPECT_EQ(read.unreadable[1].line, 8);
    EXPECT_EQ(read.unreadable[2].line, 11);
    EXPECT_THROW(readVCards(QStringLiteral("hello"), QStringLiteral("x.vcf")), ExchangeError);
}

TEST(VCardTest, WritesFoldedUtf8AndReadsItsOwnCardsBack)
{
    Record c;
    c[s(u"姓名")] = s(u"赵六");
    // Sixty times 长 is 180 bytes in UTF-8, more than two full lines, so this note has to be
    // folded. The limit of 75 counts bytes, which is why the check below measures toUtf8 and not
    // characters.
    c[s(u"其它")] = s(u"很长的备注，") + QString(60, QChar(u'长')) + s(u"\n第二行; 逗号, 反斜杠\\");
    c[s(u"血型")] = QStringLiteral("AB");
    c[s(u"生日")] = s(u"不详");
    c[s(u"地址")] = s(u"北京市 长安街 1 号");
    const QString text = writeVCards({c});
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        EXPECT_LE(line.toUtf8().size(), 75) << line.toStdString();
    // vCard has no standard property for a blood type, so it travels as an extension. 不详 is no
    // date and may not go out as BDAY, yet the comparison below requires it to come back, so it
    // must be carried in another property.
    EXPECT_TRUE(text.contains(QStringLiteral("X-JNH-BLOOD-TYPE:AB")));
    EXPECT_FALSE(text.contains(QStringLiteral("BDAY")));
    EXPECT_EQ(only(readVCards(text, QStringLiteral("x.vcf"))), c);
    // A date goes out once, as BDAY.
    c[s(u"生日")] = QStringLiteral("1990-05-17");
    const QString dated = writeVCards({c});
    EXPECT_TRUE(dated.contains(QStringLiteral("\r\nBDAY:1990-05-17\r\n")));
    EXPECT_EQ(dated.count(QStringLiteral("1990-05-17")), 1);
}

TEST(CsvTest, QuotedFieldsLineBreaksAndExportHeaders)
{
    const QString text = QStringLiteral("Name,Phone 1 - Value,Notes,Unknown\r\n"
                                        "\"Smith, John\",139,\"two\r\nlines \"\"quoted\"\"\",x\r\n"
                                        "\r\n"
                                        "Ann,,,\r\n");
    const std::vector<CsvRow> rows = parseCsv(text);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].line, 5);
    // The map translates headers of other programs into column names; Unknown is in neither the
    // list nor the map.
    const ReadResult read = readCsv(text, QStringLiteral("c.csv"), {s(u"姓名"), s(u"手机"), s(u"其它")},
                                    {{QStringLiteral("Name"), s(u"姓名")},
                                     {QStringLiteral("Phone 1 - Value"), s(u"手机")},
                                     {QStringLiteral("Notes"), s(u"其它")}});
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0].values.value(s(u"姓名")), QStringLiteral("Smith, John"));
    // A CRLF inside a quoted field becomes a plain line break, and doubled quotes become single
    // ones.
    EXPECT_EQ(read.entries[0].values.value(s(u"其它")), QStringLiteral("two\nlines \"quoted\""));
    EXPECT_EQ(read.entries[1].line, 5);
    // No header is recognised, so the file is refused as a whole.
    EXPECT_THROW(readCsv(QStringLiteral("a,b\r\n1,2\r\n"), QStringLiteral("c.csv"), {s(u"姓名")}, {}), ExchangeError);

    const QString written = writeCsv({s(u"姓名"), s(u"其它")}, {read.entries[0].values});
    // Fields with a comma, quote or line break are quoted and the others are not. Rows end in CRLF
    // while the break inside the field stays as it is.
    EXPECT_EQ(written, s(u"姓名,其它\r\n\"Smith, John\",\"two\nlines \"\"quoted\"\"\"\r\n"));
}

TEST(TextDecodingTest, Utf8WithOrWithoutItsMarkElseGb18030)
{
    const QString text = s(u"姓名,手机");
    EXPECT_EQ(decodeText(text.toUtf8(), QStringLiteral("a")), text);
    // The mark has to go, or it would stick to the first header and 姓名 would no longer match.
    EXPECT_EQ(decodeText(QByteArray("\xEF\xBB\xBF") + text.toUtf8(), QStringLiteral("a")), text);
    // In GB18030 姓 is D0 D5, and D5 cannot follow D0 in UTF-8, so the first decoding fails and the
    // second is used.
    EXPECT_EQ(decodeText(QStringEncoder("GB18030").encode(text), QStringLiteral("a")), text);
    try {
        // 81 cannot begin a UTF-8 character, and 20 cannot be the second byte after it in GB18030,
        // so both decodings fail.
        decodeText(QByteArray("\x81\x20\xff\xff"), QStringLiteral("bad.csv"));
        ADD_FAILURE() << "no error";
    } catch (const ExchangeError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("bad.csv")));
    }
}

TEST(BookmarksTest, NestedFoldersNotesAndSkippedLinks)
{
    const QString html = s(u"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META CHARSET=UTF-8>\n<TITLE>Bookmarks</TITLE>\n"
                           "<DL><p>\n"
                           "<DT><A HREF=\"https://top.cn\" ADD_DATE=\"1\">顶层</A>\n"
                           "<DT><H3 ADD_DATE=\"1\">工具</H3>\n<DL><p>\n"
                           "  <DT><A HREF=\"https://a.cn/?x=1&amp;y=2\">A &amp; B</A>\n  <DD>说明\n"
                           "  <DT><H3>子/夹</H3>\n  <DL><p>\n    <DT><A HREF='http://deep.cn'>深</A>\n  </DL><p>\n"
                           "  <DT><A HREF=\"javascript:alert(1)\">脚本</A>\n"
                           "  <DT><A HREF=\"place:sort=8\">最近</A>\n"
                           "</DL><p>\n<DT><A HREF=\"\">空</A>\n</DL>\n");
    const ReadResult read = readBookmarks(html, QStringLiteral("b.html"));
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(read.entries[0].folder, QString());
    EXPECT_EQ(read.entries[1].folder, s(u"工具"));
    // Entities are decoded in the address as well as in the name.
    EXPECT_EQ(read.entries[1].values.value(s(u"网址")), QStringLiteral("https://a.cn/?x=1&y=2"));
    EXPECT_EQ(read.entries[1].values.value(s(u"网站")), QStringLiteral("A & B"));
    EXPECT_EQ(read.entries[1].values.value(s(u"备注")), s(u"说明"));
    // A slash separates levels, so one inside a folder name becomes an underscore; 子/夹 would
    // otherwise read as two folders.
    EXPECT_EQ(read.entries[2].folder, s(u"工具/子_夹"));
    // The javascript: and place: links are counted without being reported as broken. An empty
    // address is reported, with its line.
    EXPECT_EQ(read.skippedLinks, 2);
    ASSERT_EQ(read.unreadable.size(), 1u);
    EXPECT_EQ(read.unreadable[0].line, 17);
    EXPECT_THROW(readBookmarks(QStringLiteral("<html><body>hi</body></html>"), QStringLiteral("p.html")),
                 ExchangeError);
}

TEST(MarkdownTest, TitlesContentsAndFileNames)
{
    const Entry headed = readNote(s(u"# 标题一\r\n\r\n第一行\r\n\r\n第三行\r\n"), QStringLiteral("x.md"));
    // The heading becomes the title. The blank line after it and the final line break are dropped,
    // while the blank line inside the contents stays.
    EXPECT_EQ(headed.values.value(s(u"标题")), s(u"标题一"));
    EXPECT_EQ(headed.values.value(s(u"内容")), s(u"第一行\n\n第三行"));
    const Entry plain = readNote(s(u"只有内容\n## 小标题\n"), s(u"笔记.2026.txt"));
    // Without a first-level heading the title is the file name minus its last suffix, so the inner
    // dot survives. A second-level heading counts as contents.
    EXPECT_EQ(plain.values.value(s(u"标题")), s(u"笔记.2026"));
    EXPECT_EQ(plain.values.value(s(u"内容")), s(u"只有内容\n## 小标题"));
    // The written note carries its title as a heading, so the name y.md has no effect.
    EXPECT_EQ(readNote(writeNote(headed.values), QStringLiteral("y.md")).values, headed.values);

    Record a;
    a[s(u"标题")] = QStringLiteral("a/b: c?");
    Record empty;
    // Characters that file names may not hold become underscores. The second equal title gets (2),
    // and a record without a title gets 无标题. The last title differs by case alone and still gets
    // (3), since some file systems treat such names as the same.
    EXPECT_EQ(noteFileNames({a, a, empty, Record{{s(u"标题"), QStringLiteral("A/B: C?")}}}),
              (std::vector<QString>{QStringLiteral("a_b_ c_.md"), QStringLiteral("a_b_ c_ (2).md"), s(u"无标题.md"),
                                    QStringLiteral("A_B_ C_ (3).md")}));
}

// Dates of events and to-dos, in this machine's zone (the test's: Shanghai, UTC+8).
TEST(ICalendarTest, DatesInTheLocalZone)
{
    // The zone must be set before the calendar is read, and tzset makes the C library take it up.
    // It holds for the whole process, so tests that run later see it too.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    // The VTIMEZONE block gives no offset, so the zone has to be found by its name, and its
    // DTSTART must not become an entry. The alarm's END must not close the event around it.
    const QString ics = s(u"BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                          "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:STANDARD\r\nDTSTART:19701101T020000\r\n"
                          "END:STANDARD\r\nEND:VTIMEZONE\r\n"
                          "BEGIN:VEVENT\r\nSUMMARY:纽约晚上\r\nDTSTART;TZID=America/New_York:20261212T230000\r\n"
                          "DESCRIPTION:第一行\\n第二行\r\nEND:VEVENT\r\n"
                          "BEGIN:VEVENT\r\nSUMMARY:世界时\r\nDTSTART:20261212T170000Z\r\nEND:VEVENT\r\n"
                          "BEGIN:VEVENT\r\nSUMMARY:浮动\r\nDTSTART:20261212T230000\r\nEND:VEVENT\r\n"
                          "BEGIN:VEVENT\r\nSUMMARY:全天\r\nDTSTART;VALUE=DATE:20261212\r\n"
                          "BEGIN:VALARM\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
                          "BEGIN:VTODO\r\nSUMMARY:待办\r\nDTSTART:20261201\r\nDUE;VALUE=DATE:20261220\r\nEND:VTODO\r\n"
                          "BEGIN:VEVENT\r\nSUMMARY:没有日期\r\nEND:VEVENT\r\n"
                          "BEGIN:VEVENT\r\nSUMMARY:坏日期\r\nDTSTART:2026-12-12\r\nEND:VEVENT\r\n"
                          "END:VCALENDAR\r\n");
    const ReadResult read = readICalendar(ics, QStringLiteral("c.ics"));
    QStringList got;
    for (const Entry& e : read.entries)
        got << e.values.value(s(u"标题")) + QLatin1Char(' ') + e.values.value(s(u"日期"));
    // 23:00 in New York in December is 04:00 UTC the next day and 12:00 in Shanghai; 17:00 UTC is
    // 01:00 the next day. A time without a zone keeps its date, and a to-do takes its due date
    // over its start.
    EXPECT_EQ(got,
              (QStringList{s(u"纽约晚上 2026-12-13"), s(u"世界时 2026-12-13"), s(u"浮动 2026-12-12"),
                           s(u"全天 2026-12-12"), s(u"待办 2026-12-20")}));
    // The start time, already in local time, is put ahead of the description.
    EXPECT_EQ(read.entries[0].values.value(s(u"内容")), s(u"12:00\n第一行\n第二行"));
    ASSERT_EQ(read.unreadable.size(), 2u);
    EXPECT_EQ(read.unreadable[0].line, 34); // the event's BEGIN
    EXPECT_EQ(read.unreadable[1].line, 39); // the date's own line
    EXPECT_THROW(readICalendar(QStringLiteral("BEGIN:VCARD\r\nEND:VCARD\r\n"), QStringLiteral("c.ics")), ExchangeError);
}

} // namespace
