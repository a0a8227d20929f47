/*
 * Builds filters through the factory functions of Filter and compares the text they print and
 * their equality. The printed forms are fixed to the character, while equality is shown to depend
 * on how a filter is built up and not on its text.
 */
#include "store/cursor/Filter.h"

#include <gtest/gtest.h>
#include "support/Text.h"

using namespace jnh::store;

using jnh::test::s;

namespace {

TEST(FilterTest, PrintsEveryFormCharacterForCharacter)
{
    // The second member of a term chooses the comparison: false prints a like with percent signs,
    // true prints an equality, as in 性别='男'.
    const QList<Filter::Term> memoTerms{{s(u"标题"), false}, {s(u"内容"), false}};
    const QList<Filter::Term> contactStart{{s(u"姓名"), false}, {s(u"备注"), false}, {s(u"性别"), true}};

    const std::vector<std::pair<Filter, QString>> cases = {
        {Filter(), QString()},
        {Filter::group(3), s(u"分组='3'")},
        {Filter::group(0), s(u"分组='0'")},
        {Filter::columnInGroup(4, s(u"姓名"), s(u"李")), s(u"分组='4' and 姓名 like %李%")},
        {Filter::flagSet(), s(u"筛选=true")},
        {Filter::column(s(u"姓名"), s(u"张")), s(u"姓名 like %张%")},
        {Filter::anyTerm(memoTerms, s(u"会议")), s(u"标题 like %会议% or 内容 like %会议%")},
        {Filter::anyTerm(contactStart, s(u"男")), s(u"姓名 like %男% or 备注 like %男% or 性别='男'")},
        {Filter::notEqual(s(u"分组"), s(u"全部")), s(u"分组<>'全部'")},
        // The user's text goes in unchanged.
        {Filter::column(s(u"标题"), s(u"it's 50%_x")), s(u"标题 like %it's 50%_x%")},
    };
    for (const auto& [filter, text] : cases)
        EXPECT_EQ(filter.text().toStdString(), text.toStdString());
}

TEST(FilterTest, EqualityFollowsTheStructure)
{
    EXPECT_EQ(Filter::group(3), Filter::group(3));
    EXPECT_NE(Filter::group(3), Filter::group(4));
    EXPECT_EQ(Filter(), Filter());
    EXPECT_NE(Filter(), Filter::group(0));
    // One term over one column reads the same whichever way it was made.
    EXPECT_EQ(Filter::anyTerm({{s(u"网站"), false}}, s(u"x")), Filter::column(s(u"网站"), s(u"x")));
    // A search text that spells out a clause is still only a search text.
    const Filter crafted = Filter::column(s(u"分组='3' and 标题"), s(u"x"));
    const Filter real = Filter::columnInGroup(3, s(u"标题"), s(u"x"));
    // Here the column name itself contains the words of a group clause, so both filters print
    // 分组='3' and 标题 like %x%. Comparing filters by their text would wrongly take them as equal.
    EXPECT_EQ(crafted.text(), real.text());
    EXPECT_NE(crafted, real);
}

} // namespace
