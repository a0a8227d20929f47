#include "store/Matching.h"

#include <QString>

#include <gtest/gtest.h>

using namespace jnh::store;

namespace {

struct MatchCase {
    const char16_t* text;
    const char16_t* pattern;
    bool contains;
    bool equals;
};

void PrintTo(const MatchCase& c, std::ostream* out)
{
    *out << '"' << QString::fromUtf16(c.text).toStdString() << "\" / \"" << QString::fromUtf16(c.pattern).toStdString() << '"';
}

class MatchingTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchingTest, DecidesContainsAndEquals)
{
    const MatchCase& c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    const QString pattern = QString::fromUtf16(c.pattern);
    EXPECT_EQ(matching::contains(text, pattern), c.contains) << text.toStdString() << " / " << pattern.toStdString();
    EXPECT_EQ(matching::equals(text, pattern), c.equals) << text.toStdString() << " / " << pattern.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchingTest,
                         ::testing::Values(MatchCase{u"张三丰", u"三", true, false},
                                           MatchCase{u"男", u"男", true, true},
                                           MatchCase{u"已婚", u"婚", true, false},
                                           MatchCase{u"Hello World", u"WORLD", true, false},
                                           MatchCase{u"abc", u"ABC", true, true},
                                           // Wildcards and quotes are plain characters.
                                           MatchCase{u"100% 纯", u"%", true, false},
                                           MatchCase{u"abc", u"a%c", false, false},
                                           MatchCase{u"a_c", u"_", true, false},
                                           MatchCase{u"abc", u"a_c", false, false},
                                           MatchCase{u"O'Brien", u"'", true, false},
                                           MatchCase{u"it's", u"it's", true, true},
                                           MatchCase{u"a b", u" ", true, false},
                                           MatchCase{u"", u"x", false, false},
                                           MatchCase{u"任何", u"", true, false},
                                           MatchCase{u"", u"", true, true},
                                           // Case beyond ASCII still counts; Chinese has none.
                                           MatchCase{u"ΣΟΦΙΑ", u"σοφ", true, false},
                                           MatchCase{u"第Ⅳ章", u"ⅳ", true, false},
                                           MatchCase{u"ǅemal", u"ǆ", true, false},
                                           MatchCase{u"会议纪要", u"纪要", true, false},
                                           MatchCase{u"会议", u"会议", true, true},
                                           MatchCase{u"会议", u"会", true, false}));

} // namespace
