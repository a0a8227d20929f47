/*
 * Tests matching::contains and matching::equals in two ways. A table of hand-picked pairs states
 * the answer of both functions for wildcards, quotes, empty strings and letters with case beyond
 * ASCII. A second suite draws many random texts and patterns from small alphabets and compares
 * contains with QStringView's own search.
 */
#include "store/cursor/Matching.h"

#include <QRandomGenerator>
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

// The test library finds this by the namespace of its argument, so it must stay in the same one as
// MatchCase. Without it a failing parameter would be listed as raw bytes.
void PrintTo(const MatchCase& c, std::ostream* out)
{
    *out << '"' << QString::fromUtf16(c.text).toStdString() << "\" / \"" << QString::fromUtf16(c.pattern).toStdString()
         << '"';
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

// An empty pattern is contained in every text but equals only an empty one, and an empty text does
// not contain x.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchingTest,
    ::testing::Values(MatchCase{u"张三丰", u"三", true, false}, MatchCase{u"男", u"男", true, true},
                      MatchCase{u"已婚", u"婚", true, false}, MatchCase{u"Hello World", u"WORLD", true, false},
                      MatchCase{u"abc", u"ABC", true, true},
                      // Wildcards and quotes are plain characters.
                      MatchCase{u"100% 纯", u"%", true, false}, MatchCase{u"abc", u"a%c", false, false},
                      MatchCase{u"a_c", u"_", true, false}, MatchCase{u"abc", u"a_c", false, false},
                      MatchCase{u"O'Brien", u"'", true, false}, MatchCase{u"it's", u"it's", true, true},
                      MatchCase{u"a b", u" ", true, false}, MatchCase{u"", u"x", false, false},
                      MatchCase{u"任何", u"", true, false}, MatchCase{u"", u"", true, true},
                      // Case beyond ASCII still counts; Chinese has none.
                      MatchCase{u"ΣΟΦΙΑ", u"σοφ", true, false}, MatchCase{u"第Ⅳ章", u"ⅳ", true, false},
                      MatchCase{u"ǅemal", u"ǆ", true, false}, MatchCase{u"会议纪要", u"纪要", true, false},
                      MatchCase{u"会议", u"会议", true, true}, MatchCase{u"会议", u"会", true, false}));

} // namespace

namespace {

// Texts and patterns drawn at random from a few characters, so that near misses are common, at
// every length and alignment: "contains" agrees with Qt's own search, with and without case (ſ and
// the Kelvin sign fold onto s and k; '@' and '`' differ from letters' cases by the same bit).
class MatchingAgainstQt : public ::testing::TestWithParam<const char16_t*> {};

TEST_P(MatchingAgainstQt, AgreesOnRandomTexts)
{
    const QString alphabet = QString::fromUtf16(GetParam());
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(20261213);
    const auto draw = [&](int length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += alphabet[random.bounded(int(alphabet.size()))];
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        const QString buffer = draw(random.bounded(60));
        // bounded(n) yields 0 to n - 1 and needs a positive n, so an empty buffer is handled
        // apart.
        const int from = buffer.isEmpty() ? 0 : random.bounded(int(buffer.size()));
        // The view shares the buffer's memory and starts up to its last character, so searches
        // begin at varying addresses.
        const QStringView text = QStringView(buffer).mid(from); // any alignment
        // Patterns have one to five characters and are never empty.
        const QString pattern = draw(1 + random.bounded(5));
        // One mapping is not enough: ſ is already lower case and changes only when raised or
        // folded. A pattern that none of the three changes has no case, so an exact search gives
        // the right answer for it.
        const bool hasCase = pattern.toLower() != pattern || pattern.toUpper() != pattern
            || pattern.toCaseFolded() != pattern;
        const bool plain = text.indexOf(pattern, 0, hasCase ? Qt::CaseInsensitive : Qt::CaseSensitive) >= 0;
        ASSERT_EQ(matching::contains(text, pattern), plain)
            << text.toString().toStdString() << " / " << pattern.toStdString();
    }
}

// Each alphabet gets its own 20000 rounds. They range from characters that are mostly without case
// to S and K together with the two signs that fold onto them.
INSTANTIATE_TEST_SUITE_P(Alphabets, MatchingAgainstQt,
                         ::testing::Values(u"王芳张三1 9", u"aAbB@`zs", u"sSkK\u017F\u212Aa", u"aé\u00C9Zz王"));

} // namespace
