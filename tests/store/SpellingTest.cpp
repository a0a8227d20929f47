#include "store/cursor/Matching.h"
#include "store/cursor/Spelling.h"

#include <QString>

#include <gtest/gtest.h>

using namespace jnh::store;

namespace {

struct SpellingCase {
    const char16_t* search;
    const char16_t* text;
    bool found;
};

void PrintTo(const SpellingCase& c, std::ostream* out)
{
    *out << '"' << QString::fromUtf16(c.search).toStdString() << "\" in \"" << QString::fromUtf16(c.text).toStdString()
         << '"';
}

class SpellingTest : public ::testing::TestWithParam<SpellingCase> {};

// What a search on a name or title column finds: the literal text, or the name spelled in pinyin.
TEST_P(SpellingTest, FindsNamesByTheirPinyin)
{
    const SpellingCase& c = GetParam();
    EXPECT_EQ(matching::containsOrSpelled(QString::fromUtf16(c.text), QString::fromUtf16(c.search)), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpellingTest,
    ::testing::Values(
        // Initials, whole syllables and any mix of them.
        SpellingCase{u"zs", u"张三", true}, SpellingCase{u"zhangsan", u"张三", true},
        SpellingCase{u"zhangs", u"张三", true}, SpellingCase{u"zhsan", u"张三", true},
        SpellingCase{u"zhangsa", u"张三", true}, SpellingCase{u"wangf", u"王芳", true},
        SpellingCase{u"ZS", u"张三", true}, SpellingCase{u"ZhangSan", u"张三", true},
        // Every letter must be spelled, in order, by consecutive characters.
        SpellingCase{u"zsx", u"张三", false}, SpellingCase{u"zhangsna", u"张三", false},
        SpellingCase{u"sz", u"张三", false}, SpellingCase{u"zf", u"张三丰", false},
        SpellingCase{u"sf", u"张三丰", true}, SpellingCase{u"san", u"张三丰", true},
        SpellingCase{u"zs", u"张 三", false}, SpellingCase{u"zs", u"老张和三哥", false},
        SpellingCase{u"zs", u"同事张三的电话", true},
        // A character of several readings matches by any of them.
        SpellingCase{u"changjiang", u"长江", true}, SpellingCase{u"zhangjiang", u"长江", true},
        SpellingCase{u"cj", u"长江", true}, SpellingCase{u"chongqing", u"重庆", true},
        SpellingCase{u"zq", u"重庆", true}, SpellingCase{u"zhongqing", u"重庆", true},
        // ü typed as v or u.
        SpellingCase{u"lv", u"吕", true}, SpellingCase{u"lu", u"吕", true}, SpellingCase{u"lvxin", u"吕鑫", true},
        SpellingCase{u"nvhai", u"女孩", true}, SpellingCase{u"nuhai", u"女孩", true},
        // A character beyond the basic plane is read too.
        SpellingCase{u"heqi", u"\U00020000\U00020001", true},
        // The literal text still matches; the result is the union.
        SpellingCase{u"li", u"Li Ming", true}, SpellingCase{u"li", u"李明", true},
        SpellingCase{u"zs", u"zs 的备忘", true},
        // Only texts of two or more Latin letters are spelled.
        SpellingCase{u"z", u"张三", false}, SpellingCase{u"z3", u"张三", false}, SpellingCase{u"z s", u"张三", false},
        SpellingCase{u"zhāng", u"张三", false}, SpellingCase{u"张s", u"张三", false}, SpellingCase{u"", u"张三", true},
        // Letters that no character spells, and text without Han characters.
        SpellingCase{u"xx", u"张三", false}, SpellingCase{u"zs", u"", false}, SpellingCase{u"zs", u"abc", false}));

TEST(SpellingLetters, AreTheLoweredTextOfTwoTo63LatinLetters)
{
    EXPECT_EQ(spelling::lettersOf(u"ZhangSan"), QByteArray("zhangsan"));
    EXPECT_TRUE(spelling::lettersOf(u"z").isEmpty());
    EXPECT_TRUE(spelling::lettersOf(u"zh-s").isEmpty());
    EXPECT_EQ(spelling::lettersOf(QString(63, QLatin1Char('a'))).size(), 63);
    EXPECT_TRUE(spelling::lettersOf(QString(64, QLatin1Char('a'))).isEmpty());
    // The longest spelled text still finds a long name.
    QString name;
    QString letters;
    for (int i = 0; i < 21; ++i) {
        name += QString::fromUtf16(u"张");
        letters += QStringLiteral("zha");
    }
    EXPECT_TRUE(spelling::spells(name, spelling::lettersOf(letters)));
}

} // namespace
