/*
 * Puts the same bytes through decodeUtf8 and through Qt's own decoder and expects equal strings.
 * The fixed cases place characters and faults at chosen spots, and the random rounds join pieces
 * in orders nobody listed. The byte order mark test spells out its results instead, so it does not
 * lean on Qt.
 */
#include "store/cursor/Utf8Decoding.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace jnh::store;

namespace {

QString decoded(const QByteArray& bytes)
{
    // One QChar for each byte is room enough: four bytes make at most two UTF-16 units, and
    // shorter characters one. The text starts uninitialized, so it must be cut at the returned end
    // before anyone reads it.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* const end = decodeUtf8(text.data(), bytes);
    text.truncate(end - text.constData());
    return text;
}

QString qtDecoded(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end come out as a replacement character instead of
    // being held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return decoder(bytes);
}

struct DecodingCase {
    const char* name;
    QByteArray bytes;
};

// Runs long enough for the sixteen-byte steps, with every kind of character and fault at their ends.
TEST(Utf8DecodingTest, DecodesAsQtDoes)
{
    const QByteArray cjk = QStringLiteral("张三丰的通讯录").toUtf8();
    const QByteArray ascii = "0123456789abcdefghij"; // over sixteen
    const DecodingCase cases[] = {
        {"empty", ""},
        {"ascii under sixteen", "hello"},
        {"ascii over sixteen", ascii + ascii},
        {"chinese", cjk},
        {"mixed", ascii + cjk + "x" + cjk + ascii},
        {"two-byte", "caf\xC3\xA9 \xC3\x9C" + ascii},
        {"four-byte after chinese", cjk + "\xF0\x9F\x98\x80" + cjk + ascii},
        {"overlong two-byte", "a\xC0\x80" + cjk},
        {"overlong three-byte", cjk + "\xE0\x80\xAF" + ascii},
        {"surrogate half", cjk + "\xED\xA0\x80" + cjk},
        {"three-byte cut at the end", cjk + "\xE4\xB8"},
        {"three-byte cut before ascii", cjk + "\xE4\xB8" + ascii},
        {"lone continuation", "\x80\xBF" + cjk},
        {"bytes never in UTF-8", "\xF8\xFF\xFE" + ascii},
        {"last three-byte characters", "\xEF\xBF\xBD\xEF\xBF\xBF\xEE\x80\x80"},
        {"first after the surrogates", "\xEE\x80\x80\xED\x9F\xBF"},
        {"byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + cjk + "\xF0\x9F\x98\x80\xEF\xBB\xBF"},
        {"high bit at the sixteenth byte", QByteArray("0123456789abcde") + cjk},
    };
    for (const DecodingCase& c : cases)
        EXPECT_EQ(decoded(c.bytes), qtDecoded(c.bytes)) << c.name;
}

// A byte order mark is dropped at the start only, however the rest is decoded.
TEST(Utf8DecodingTest, DropsOnlyALeadingByteOrderMark)
{
    // The literal is split because a is a hex digit: joined, \xBFa would be read as one escape.
    EXPECT_EQ(decoded("\xEF\xBB\xBF"
                      "a"),
              QStringLiteral("a"));
    EXPECT_EQ(decoded("\xEF\xBB\xBF\xEF\xBB\xBF"), QString(QChar(0xFEFF)));
    EXPECT_EQ(decoded("\xC3\xA9\xEF\xBB\xBF"), QString(QChar(0xE9)) + QChar(0xFEFF));
    EXPECT_EQ(decoded("\xF0\x9F\x98\x80\xEF\xBB\xBF"), QString::fromUtf16(u"\U0001F600\uFEFF"));
}

// Random strings of valid characters of every length, broken sequences and stray bytes.
TEST(Utf8DecodingTest, RandomTextDecodesAsQtDoes)
{
    // Pieces can complete each other: E4 B8 followed by 80 is the valid U+4E00, and C3 followed by
    // 80 is U+00C0.
    const QByteArray pieces[] = {"a",
                                 "0123456789abcdefg",
                                 "\xC3\xA9",
                                 QStringLiteral("王芳").toUtf8(),
                                 "\xEF\xBB\xBF",
                                 "\xF0\x9F\x98\x80",
                                 "\xE4\xB8",
                                 "\xC3",
                                 "\x80",
                                 "\xED\xB0\x80",
                                 "\xFF"};
    // The fixed seed gives the same strings on every run, so a failure can be repeated.
    QRandomGenerator random(20261214);
    for (int round = 0; round < 5000; ++round) {
        QByteArray bytes;
        // Between 0 and 11 pieces, so empty input comes up too.
        const int count = int(random.bounded(12));
        for (int i = 0; i < count; ++i)
            bytes += pieces[random.bounded(int(std::size(pieces)))];
        ASSERT_EQ(decoded(bytes), qtDecoded(bytes)) << bytes.toHex().toStdString();
    }
}

} // namespace
