/*
 * Checks that a phone's contact card or task survives an edit: it is read into a record, changed,
 * written over the server's text, and must differ from that text only in the lines the change
 * concerns. Two card tests and one task test feed their edits to expectOnlyTheEditedLinesChange,
 * which runs the whole trip. The rest cover writing with no usable server text, writing unchanged,
 * line ends lost in XML, and splitting names. Expected lines are literal, so they must be kept in
 * step with what test::phoneCard and test::phoneTask return.
 */
#include "exchange/VCard.h"
#include "store/engine/Schema.h"
#include "support/PhoneItems.h"
#include "support/Text.h"
#include "sync/ContactCard.h"
#include "sync/SyncBook.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace jnh;
using namespace jnh::sync;
using jnh::test::s;

namespace {

const QDateTime kNow(QDate(2027, 1, 4), QTime(9, 0), QTimeZone::utc());

// Both lists are compared as ordered lists, so the lines must stand in the order lineChanges
// reports them. The name edit below shows it: N comes before FN among the removed, FN before N
// among the added.
struct Edit {
    const char16_t* column;
    QString text;
    QStringList removed; // the lines of the server's item that give way
    QStringList added;
};

// A phone's item read here, one column changed, and written over the server's text: only the lines
// of that column change, every other goes back as it came, and the result reads as the record.
void expectOnlyTheEditedLinesChange(const SyncBook& book, const QString& phone, const Edit& edit)
{
    SCOPED_TRACE(QString::fromUtf16(edit.column).toStdString());
    QString why;
    std::optional<SyncItem> item = book.read(phone, &why);
    // A failed ASSERT leaves only this helper, so a caller's loop still goes on to its next edit;
    // the trace above tells which column failed.
    ASSERT_TRUE(item) << why.toStdString();
    item->record[QString::fromUtf16(edit.column)] = edit.text;
    const QString sent = book.write(*item, phone, kNow);
    const test::LineChanges changes = test::lineChanges(phone, sent);
    EXPECT_EQ(changes.removed, edit.removed);
    EXPECT_EQ(changes.added, edit.added);
    // Asked separately because the two lists say nothing about the order of the lines that stayed.
    EXPECT_TRUE(changes.keptInOrder);
    const std::optional<SyncItem> back = book.read(sent, &why);
    ASSERT_TRUE(back) << why.toStdString();
    // Compares the whole record, so a column damaged by the edit of another one shows up here too.
    EXPECT_EQ(back->record, item->record);
}

TEST(LosslessItemsTest, APhonesCardChangedInOneColumnKeepsEveryOtherLine)
{
    const QString card = test::phoneCard();
    const std::optional<SyncItem> read = contactBook().read(card, nullptr);
    ASSERT_TRUE(read);
    const QString other = read->record.value(s(u"其它"));
    // 其它 opens with the card's note, then a line break, then the other values. The edit of 其它
    // below relies on this: it swaps the text before the first line break and keeps the rest.
    ASSERT_TRUE(other.startsWith(s(u"老朋友\n"))) << other.toStdString();
    // Some edits reach further than the column's text suggests. A new 分组 replaces only the first
    // category, so 朋友,同学 becomes 家人,同学. A new address goes whole into the street field and empties
    // city, region and country, while the postcode 510000, which the column's text lacks, keeps
    // its place. A new phone number gets a fresh TEL line without the old VOICE and pref.
    const Edit edits[] = {
        {u"手机",
         QStringLiteral("139 0000 0000"),
         {QStringLiteral("TEL;type=CELL;type=VOICE;type=pref:138 0000 0000")},
         {QStringLiteral("TEL;TYPE=CELL:139 0000 0000")}},
        // The note changes; the values kept beside it in 其它 stay the card's own properties.
        {u"其它",
         s(u"老朋友，常联系") + other.mid(other.indexOf(QLatin1Char('\n'))),
         {s(u"NOTE:老朋友")},
         {s(u"NOTE:老朋友，常联系")}},
        {u"分组", s(u"家人"), {s(u"CATEGORIES:朋友,同学")}, {s(u"CATEGORIES:家人,同学")}},
        {u"姓名", s(u"欧阳明"), {s(u"N:赵;六;;;"), s(u"FN:赵六")}, {s(u"FN:欧阳明"), s(u"N:欧阳;明;;;")}},
        {u"公司", s(u"星辰集团"), {s(u"ORG:星辰文化传媒;市场部")}, {s(u"ORG:星辰集团")}},
        {u"地址",
         s(u"中国 广东 广州 中山路200号"),
         {s(u"ADR;type=HOME;type=pref:;;中山路100号;广州;广东;510000;中国")},
         {s(u"ADR;TYPE=HOME:;;中国 广东 广州 中山路200号;;;510000;")}},
    };
    // Each edit starts again from the untouched card; they do not build on one another.
    for (const Edit& edit : edits)
        expectOnlyTheEditedLinesChange(contactBook(), card, edit);
}

TEST(LosslessItemsTest, AVCard4StaysVersion4)
{
    const QString card = test::phoneCard(QStringLiteral("4.0"));
    expectOnlyTheEditedLinesChange(contactBook(), card,
                                   {u"手机",
                                    QStringLiteral("+86-139-0000-0000"),
                                    {QStringLiteral("TEL;VALUE=uri;TYPE=\"cell,voice\";PREF=1:tel:+86-138-0000-0000")},
                                    {QStringLiteral("TEL;TYPE=CELL:+86-139-0000-0000")}});
    // This looks at the fixture, not at the written card. As no VERSION line is among the expected
    // changes above, the written card must still carry this one.
    EXPECT_TRUE(card.contains(QStringLiteral("\r\nVERSION:4.0\r\n")));
}

TEST(LosslessItemsTest, APhonesTaskDoneThereStaysDoneWhenItsMemoIsEdited)
{
    const QString task = test::phoneTask();
    const std::optional<SyncItem> read = memoBook().read(task, nullptr);
    ASSERT_TRUE(read);
    // Due at 09:30 in Shanghai: on this machine's clock, at the head of 内容.
    const QDateTime due =
        QDateTime(QDate(2026, 12, 31), QTime(9, 30), QTimeZone(QByteArrayLiteral("Asia/Shanghai"))).toLocalTime();
    // The expectations go through the machine's own zone so that the test holds anywhere: on a UTC
    // machine the time is 01:30, and west of it the date may be a day earlier.
    const QString time = due.time().toString(QStringLiteral("HH:mm"));
    ASSERT_EQ(read->record.value(s(u"内容")), time + s(u"\n转给房东"));
    ASSERT_EQ(read->record.value(s(u"日期")), due.date().toString(Qt::ISODate));

    const QDate later = due.date().addDays(31);
    // Moving the day keeps the local time of day, and the zoned DUE gives way to one in UTC. On a
    // UTC machine that is 20270131T013000Z.
    const QString laterDue = QDateTime(later, due.time()).toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // The edit of 内容 leaves the time at its head alone, so only DESCRIPTION may change and DUE
    // must stay.
    const Edit edits[] = {
        {u"标题", s(u"交房租和水电"), {s(u"SUMMARY:交房租")}, {s(u"SUMMARY:交房租和水电")}},
        {u"内容", time + s(u"\n转给房东，留收据"), {s(u"DESCRIPTION:转给房东")}, {s(u"DESCRIPTION:转给房东，留收据")}},
        {u"日期",
         later.toString(Qt::ISODate),
         {s(u"DUE;TZID=Asia/Shanghai:20261231T093000")},
         {QStringLiteral("DUE:") + laterDue}},
        {u"分组", s(u"工作"), {s(u"CATEGORIES:家务,杂事")}, {s(u"CATEGORIES:工作,杂事")}},
    };
    for (const Edit& edit : edits)
        expectOnlyTheEditedLinesChange(memoBook(), task, edit);
}

TEST(LosslessItemsTest, ARecordMadeHereOrUnreadThereIsWrittenWhole)
{
    const SyncItem memo{
        QStringLiteral("m1"),
        {{s(u"日期"), QStringLiteral("2027-01-05")}, {s(u"标题"), s(u"开会")}, {s(u"分组"), s(u"工作")}}};
    // Neither an empty text nor one that is no item offers lines to keep, so both must give a
    // complete task. The memo has no time, hence a DUE with a date alone.
    for (const QString& before : {QString(), QStringLiteral("not an item")}) {
        const QString text = memoBook().write(memo, before, kNow);
        EXPECT_TRUE(text.contains(QStringLiteral("DUE;VALUE=DATE:20270105\r\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(s(u"SUMMARY:开会\r\n")));
    }
    // Nothing changed: the server's text as it is.
    const QString task = test::phoneTask();
    std::optional<SyncItem> same = memoBook().read(task, nullptr);
    ASSERT_TRUE(same);
    EXPECT_EQ(memoBook().write(*same, task, kNow), task);
}

// A multiget's XML parser has turned the item's CR LF into LF: the lines go back as the server
// serves them, with CR LF.
TEST(LosslessItemsTest, AnItemThatCameInsideXmlGoesBackWithItsLineEnds)
{
    const QString task = test::phoneTask();
    // QString::replace changes the string in place, so it works on a copy; task is needed intact
    // for the comparison below.
    const QString fromXml = QString(task).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::optional<SyncItem> item = memoBook().read(fromXml, nullptr);
    ASSERT_TRUE(item);
    item->record[s(u"标题")] = s(u"交房租和水电");
    const QString sent = memoBook().write(*item, fromXml, kNow);
    EXPECT_EQ(sent, QString(task).replace(s(u"SUMMARY:交房租\r\n"), s(u"SUMMARY:交房租和水电\r\n")));
}

TEST(LosslessItemsTest, ANameIsSplitIntoFamilyAndGivenName)
{
    struct Case {
        const char16_t* name;
        const char16_t* family;
        const char16_t* given;
    };
    // A two-character surname wins over its first character, yet 欧明 still splits after 欧. With
    // spaces, the last word is the family name. What cannot be split goes whole into the family
    // name and leaves the given name empty.
    const Case cases[] = {
        {u"赵六", u"赵", u"六"},
        {u"欧阳明", u"欧阳", u"明"},
        {u"司马相如", u"司马", u"相如"},
        {u"上官婉儿", u"上官", u"婉儿"},
        {u"诸葛亮", u"诸葛", u"亮"},
        {u"欧明", u"欧", u"明"},
        {u"John Smith", u"Smith", u"John"},
        {u"Mary Ann Lee", u"Lee", u"Mary Ann"},
        {u"单", u"单", u""},
        {u"某某公司", u"某某公司", u""},
        {u"Cher", u"Cher", u""},
    };
    for (const Case& c : cases) {
        const auto [family, given] = exchange::familyAndGivenName(QString::fromUtf16(c.name));
        EXPECT_EQ(family, QString::fromUtf16(c.family)) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(given, QString::fromUtf16(c.given)) << QString::fromUtf16(c.name).toStdString();
    }
    // The same split seen from outside: a card made from a record alone carries it in N, and
    // reading the card joins the parts again without a space.
    const QString card = cardText({QStringLiteral("u1"), {{s(u"姓名"), s(u"诸葛亮")}}});
    EXPECT_TRUE(card.contains(s(u"\r\nN:诸葛;亮;;;\r\n"))) << card.toStdString();
    EXPECT_EQ(readCard(card)->record.value(s(u"姓名")), s(u"诸葛亮"));
}

} // namespace
