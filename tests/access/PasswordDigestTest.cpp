/*
 * Checks the password digest against fixed answers and against the properties other code can rely
 * on. The known answers pass the salt explicitly, so they don't change with the build's own; the
 * tests further down use the overload that takes the password alone. Text becomes code page 936
 * bytes before it is digested, and that step has a test of its own.
 */
#include "access/PasswordDigest.h"

#include <jnh/BuildSettings.h>

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace jnh::access;

namespace {

// 21 bytes, as many as are read of a password.
const QByteArray kSalt("abcdefghijklmnopqrstu");

struct DigestCase {
    const char16_t* password;
    const char* expected;
};

// Found by googletest through the argument's namespace, so a failing case is named by its
// password.
void PrintTo(const DigestCase& c, std::ostream* out)
{
    *out << '"' << QString::fromUtf16(c.password).toStdString() << '"';
}

class PasswordDigestKnownAnswers : public ::testing::TestWithParam<DigestCase> {};

// Answers worked out by hand from the rule, with the salt above.
TEST_P(PasswordDigestKnownAnswers, MatchesTheRule)
{
    const DigestCase& c = GetParam();
    const QString password = QString::fromUtf16(c.password);
    EXPECT_EQ(passwordDigest(codePage936Bytes(password), kSalt).toStdString(), c.expected);
}

// The passwords of 20 and 21 characters differ in the last digest character alone, and the one
// with xyz appended equals that of 21: byte 21 still counts, byte 22 doesn't.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordDigestKnownAnswers,
    ::testing::Values(DigestCase{u"", "123456789abcdefghijk"}, DigestCase{u"a", "ZZ0123456789abcdefgi"},
                      DigestCase{u"A", "tZ0123456789abcdefgM"}, DigestCase{u"a ", "VUXYZ0123456789abcbg"},
                      DigestCase{u"12345678901234567890", "nyzABCDEvmnyzABCDEv8"},
                      DigestCase{u"123456789012345678901", "nyzABCDEvmnyzABCDEvm"},
                      DigestCase{u"123456789012345678901xyz", "nyzABCDEvmnyzABCDEvm"},
                      DigestCase{u"密码", "vtH7TUVWXYZ01234kH9M"}, DigestCase{u"锦囊盒abc", "JPf41zMNLJKOPQFlLzow"}));

TEST(PasswordDigestTest, ChineseTextCountsItsCodePage936Bytes)
{
    EXPECT_EQ(codePage936Bytes(QStringLiteral("密码")), QByteArray::fromHex("c3dcc2eb"));
    EXPECT_EQ(codePage936Bytes(QStringLiteral("▲")), QByteArray::fromHex("a1f8"));
}

TEST(PasswordDigestTest, ProgramSaltGivesTwentyAlphabetCharacters)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9a-zA-Z]{20}$"));
    // Nothing, one byte, and 18 Chinese characters, which are 36 bytes in code page 936 and so run
    // past the limit.
    for (const QString& password :
         {QString(), QStringLiteral("x"), QStringLiteral("很长很长的密码很长很长的密码很长很长")}) {
        const QString digest = passwordDigest(password);
        EXPECT_TRUE(shape.match(digest).hasMatch()) << digest.toStdString();
    }
    // The empty password is the salt alone.
    EXPECT_EQ(passwordDigest(QString()), passwordDigest(QByteArray(), QByteArray(jnh::build::kDigestSalt)));
    EXPECT_NE(passwordDigest(QStringLiteral("a")), passwordDigest(QStringLiteral("A")));
    EXPECT_NE(passwordDigest(QStringLiteral("pw")), passwordDigest(QStringLiteral("pw ")));
    // Past 21 bytes nothing more is read.
    EXPECT_EQ(passwordDigest(QStringLiteral("abcdefghijklmnopqrstuvwxyz")),
              passwordDigest(QStringLiteral("abcdefghijklmnopqrstu")));
}

} // namespace
