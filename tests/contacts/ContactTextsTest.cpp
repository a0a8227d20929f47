/*
 * Feeds hand-made contact values to the text builders and compares the results character for
 * character. contact() wraps a map as the column lookup the card builders read, and lines() spells
 * out an expected text with its CRLF breaks. The birthday cases pass name, birthday and today's
 * date as arguments, so the expected day counts hold on whatever day the tests run. Refused
 * birthdays are checked through the exception they raise, web addresses through pairs of input and
 * result.
 */
#include "contacts/BirthdayAnalysis.h"
#include "contacts/CardTexts.h"
#include "contacts/Links.h"
#include "support/Text.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <map>

using namespace jnh::contacts;
using jnh::test::s;

namespace {

// A column absent from the map reads as an empty string, so a case lists just the columns it
// fills.
ContactValue contact(std::map<QString, QString> values)
{
    // The map is moved into the closure, so the lookup stays usable after the argument is gone.
    return [values = std::move(values)](const QString& column) {
        const auto found = values.find(column);
        return found == values.end() ? QString() : found->second;
    };
}

// Private and company values differ, so a builder that mixes up two columns fails: 主页 is zs.cn but
// 公司主页 is co.cn, 电话 ends in 1234 but 公司电话 in 5678.
const std::map<QString, QString> kEveryColumn = {
    {s(u"姓名"), s(u"张三")},
    {s(u"手机"), QStringLiteral("13900000000")},
    {s(u"主页"), QStringLiteral("zs.cn")},
    {s(u"地址"), s(u"北京路1号")},
    {s(u"邮编"), QStringLiteral("100000")},
    {s(u"电话"), QStringLiteral("010-1234")},
    {s(u"公司"), s(u"某公司")},
    {s(u"公司电话"), QStringLiteral("010-5678")},
    {s(u"传真"), QStringLiteral("010-9999")},
    {s(u"公司地址"), s(u"上海路2号")},
    {s(u"公司邮编"), QStringLiteral("200000")},
    {s(u"公司主页"), QStringLiteral("co.cn")},
    {s(u"公司电邮"), QStringLiteral("a@co.cn")},
};

// join puts breaks between entries and none after the last. A closing QString() in the list
// therefore stands for a text that ends with a break, and one in the middle for an empty line.
QString lines(const QStringList& list)
{
    return list.join(QStringLiteral("\r\n"));
}

TEST(CardTextsTest, CommonInformationWithEveryColumnHasFourteenLines)
{
    // Fifteen entries make fourteen breaks, the last one closing the text. The final line mixes
    // the private 主页 with the company's 公司电邮.
    EXPECT_EQ(
        commonInformationText(contact(kEveryColumn)),
        lines({s(u"张三,13900000000,北京路1号,100000"), QString(), s(u"姓名:张三"), s(u"手机:13900000000"),
               s(u"地址:北京路1号"), s(u"邮编:100000"), QString(), s(u"张三,13900000000,上海路2号,200000"), QString(),
               s(u"公司名称:某公司"), s(u"联系人:张三 手机:13900000000"), s(u"电话:010-5678 传真:010-9999"),
               s(u"地址:上海路2号 邮编:200000"), s(u"主页:zs.cn 邮箱:a@co.cn"), QString()}));
}

TEST(CardTextsTest, EmptyColumnsAddNothingNotEvenTheirLabel)
{
    struct Case {
        std::map<QString, QString> values;
        QString expected;
    };
    // Breaks depend on particular columns, so a missing value can run two parts together: with 姓名
    // alone, the second 李四 is followed at once by its contact label, giving 李四联系人:李四.
    const std::vector<Case> cases = {
        // Only 姓名: four lines, the last without a break.
        {{{s(u"姓名"), s(u"李四")}}, lines({s(u"李四"), s(u"姓名:李四"), QString(), s(u"李四联系人:李四")})},
        // 手机 without 邮编: line 1 has no break of its own, no empty line follows.
        {{{s(u"姓名"), s(u"李四")}, {s(u"手机"), QStringLiteral("139")}},
         lines({s(u"李四,139"), s(u"姓名:李四"), s(u"手机:139"), QString(), s(u"李四,139联系人:李四 手机:139"),
                QString()})},
        // 传真 empty: the 电话 line goes on with the 地址 line.
        {{{s(u"公司电话"), QStringLiteral("1")}, {s(u"公司地址"), s(u"路")}},
         lines({QStringLiteral(",") + s(u"路电话:1地址:路")})},
        // With 姓名 empty the text starts empty, whatever was built before.
        {{{s(u"手机"), QStringLiteral("139")}}, lines({s(u",139手机:139"), s(u",139 手机:139"), QString()})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commonInformationText(contact(c.values)), c.expected);
}

TEST(CardTextsTest, TheCompanyAndFamilyCards)
{
    // The cards use the full-width colon, the common information the ASCII one; the comparison
    // tells them apart.
    EXPECT_EQ(companyCard(contact(kEveryColumn)),
              lines({s(u"姓名：张三"), s(u"公司：某公司"), s(u"电话：010-5678"), s(u"传真：010-9999"),
                     s(u"邮箱：a@co.cn"), s(u"主页：co.cn"), s(u"地址：上海路2号"), s(u"邮编：200000"), QString()}));
    EXPECT_EQ(companyCard(
                  contact({{s(u"姓名"), s(u"王五")}, {s(u"公司"), s(u"厂")}, {s(u"公司电邮"), QStringLiteral("w@c")}})),
              lines({s(u"姓名：王五"), s(u"公司：厂"), s(u"邮箱：w@c"), QString()}));
    // 手机 is filled here too, yet the family card has no line for it.
    EXPECT_EQ(familyCard(contact(kEveryColumn)),
              lines({s(u"姓名：张三"), s(u"电话：010-1234"), s(u"地址：北京路1号"), s(u"邮编：100000"), QString()}));
    // A value holding a line break breaks the card there.
    EXPECT_EQ(familyCard(contact({{s(u"地址"), s(u"一楼\r\n二室")}})),
              lines({s(u"地址：一楼"), s(u"二室"), QString()}));
    EXPECT_EQ(familyCard(contact({})), QString());
}

TEST(BirthdayAnalysisTest, TheWorkedExampleCharacterForCharacter)
{
    // 15962 days leave 2 of 28, 23 of 33 and 0 of 23. 23 lies above the half period 16.5, hence
    // 低潮期. 周岁 is 43 because May is not reached by January 15; 虚岁 is 2024 - 1980 + 1 = 45.
    EXPECT_EQ(birthdayAnalysis(QStringLiteral("1980-05-03"), s(u"张三"), QDate(2024, 1, 15)),
              lines({s(u"张三"), s(u"属猴 金牛座 周岁43 虚岁45"), s(u"1980-5-3─2024-01-15=15962天"),
                     s(u"情绪余数:02 高潮期 半周期:14"), s(u"智力余数:23 低潮期 半周期:16.5"),
                     s(u"体力余数:00 高潮期 半周期:11.5"), QString()}));
}

// Counts from 0: the name, then animal, sign and ages, then the day count, then 情绪. The index must
// exist in the text.
QString line(const QString& text, int index)
{
    return text.split(QStringLiteral("\r\n"))[index];
}

TEST(BirthdayAnalysisTest, EdgeCases)
{
    const QDate today(2024, 1, 15);
    struct Case {
        const char16_t* birthday;
        QDate today;
        int line;
        const char16_t* expected;
    };
    // The animal follows the solar year: 1980-01-01 is already 属猴. A remainder equal to the half
    // period, 14 of 28, is 临界期. For a birthday five days ahead the remainder keeps its minus sign
    // and prints as 0-5.
    const std::vector<Case> cases = {
        {u"1980- 5- 3", today, 2, u"1980-5-3─2024-01-15=15962天"}, // a blank for the leading zero
        {u"1980/05/03", today, 2, u"1980-5-3─2024-01-15=15962天"},
        {u"1980-05-03 上午", today, 2, u"1980-5-3─2024-01-15=15962天"}, // nothing after byte 10 is read
        {u"1980-01-01", today, 1, u"属猴 摩羯座 周岁44 虚岁45"},
        {u"1980-01-19", today, 1, u"属猴 摩羯座 周岁43 虚岁45"},
        {u"1980-01-20", today, 1, u"属猴 水瓶座 周岁43 虚岁45"},
        {u"1980-10-23", today, 1, u"属猴 天秤座 周岁43 虚岁45"},
        {u"1980-10-24", today, 1, u"属猴 天蝎座 周岁43 虚岁45"},
        {u"1980-02-29", today, 1, u"属猴 双鱼座 周岁43 虚岁45"},
        {u"1980-12-31", today, 1, u"属猴 摩羯座 周岁43 虚岁45"},
        {u"1981-01-15", today, 1, u"属鸡 摩羯座 周岁43 虚岁44"}, // the birthday itself counts as reached
        {u"1980-02-29", QDate(2023, 2, 28), 1, u"属猴 双鱼座 周岁42 虚岁44"},
        {u"1980-02-29", QDate(2023, 3, 1), 1, u"属猴 双鱼座 周岁43 虚岁44"},
        {u"2024-01-15", today, 3, u"情绪余数:00 高潮期 半周期:14"}, // born today: day count 0
        {u"2024-01-15", today, 2, u"2024-1-15─2024-01-15=0天"},
        {u"2024-01-01", today, 3, u"情绪余数:14 临界期 半周期:14"},  // 14 days
        {u"2024-01-20", today, 3, u"情绪余数:0-5 高潮期 半周期:14"}, // in the future
        {u"2024-01-20", today, 1, u"属龙 水瓶座 周岁-1 虚岁1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.birthday).toStdString());
        const std::optional<QString> text = birthdayAnalysis(QString::fromUtf16(c.birthday), s(u"某"), c.today);
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE(text);
        EXPECT_EQ(line(*text, c.line), QString::fromUtf16(c.expected));
    }
    // 姓名 empty: the analysis starts with an empty line.
    EXPECT_TRUE(birthdayAnalysis(QStringLiteral("1980-05-03"), QString(), today)->startsWith(QStringLiteral("\r\n")));
    // No birthday is an empty result, not an exception, unlike the malformed texts in the next
    // test.
    EXPECT_FALSE(birthdayAnalysis(QString(), s(u"某"), today));
}

TEST(BirthdayAnalysisTest, TextsThatAreNoDateAreRefusedNamingTheText)
{
    // Two messages: one for a wrong shape, one for a well-formed text that names no calendar day.
    // A blank in place of the second digit is refused, although one in place of the leading zero
    // is accepted.
    const std::vector<std::pair<const char16_t*, const char16_t*>> cases = {
        {u"1980-5-3", u"生日“1980-5-3”不是“年-月-日”(如 1990-05-17)的形式"},
        {u"19800503", u"生日“19800503”不是“年-月-日”(如 1990-05-17)的形式"},
        {u"198a-05-03", u"生日“198a-05-03”不是“年-月-日”(如 1990-05-17)的形式"},
        {u"1980-05-3 ", u"生日“1980-05-3 ”不是“年-月-日”(如 1990-05-17)的形式"},
        {u"1981-02-29", u"“1981-02-29”不是有效的日期"},
        {u"1980-04-31", u"“1980-04-31”不是有效的日期"},
        {u"1980-13-01", u"“1980-13-01”不是有效的日期"},
    };
    for (const auto& [birthday, message] : cases) {
        try {
            birthdayAnalysis(QString::fromUtf16(birthday), s(u"某"), QDate(2024, 1, 15));
            // Reached just when nothing was thrown; the loop then goes on with the next text.
            ADD_FAILURE() << QString::fromUtf16(birthday).toStdString() << " accepted";
        } catch (const BirthdayError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), QString::fromUtf16(message));
        }
    }
}

TEST(LinksTest, WhatAddressIsOpened)
{
    // An empty address stays empty, and a leading blank is kept behind the added prefix.
    const std::vector<std::pair<QString, QString>> cases = {
        {QString(), QString()},
        {QStringLiteral("www.a.cn"), QStringLiteral("http://www.a.cn")},
        {QStringLiteral("http://a.cn"), QStringLiteral("http://a.cn")},
        {QStringLiteral("https://a.cn"), QStringLiteral("https://a.cn")},
        {QStringLiteral("HTTP://a.cn"), QStringLiteral("http://HTTP://a.cn")}, // the test is case-sensitive
        {QStringLiteral("ftp.a.cn"), QStringLiteral("ftp.a.cn")},
        {QStringLiteral(" a.cn"), QStringLiteral("http:// a.cn")},
    };
    for (const auto& [address, opened] : cases)
        EXPECT_EQ(webAddressToOpen(address), opened) << address.toStdString();
}

} // namespace
