/*
 * Checks the conversions between what a user types, the typed value held in memory, the text kept
 * in the file and the text shown. The main test sends each value round the full circle: fromInput,
 * storedText, fromStored, shownText and fromInput again. Others cover blank and unfit input, older
 * stored forms, plain numbers and the length limit, where typed input is judged strictly and
 * stored text leniently. The last test uses a small database of its own to check that one call
 * runs a single SQL statement.
 */
#include "store/engine/ColumnValues.h"
#include "store/engine/Database.h"
#include "store/engine/DbError.h"
#include "support/TempFolder.h"

#include <QDate>

#include <limits>
#include <optional>

#include <gtest/gtest.h>

using namespace jnh::store;

namespace {

// Every way a value travels: typed by the user, kept in the file, read back and shown.
struct ValueCase {
    ColumnType type;
    QVariant input;
    QVariant typed; // what the cursor holds
    QString stored; // what the file keeps
    QString shown;  // what the grid and the boxes show
};

TEST(ColumnValuesTest, InputIsTypedKeptReadBackAndShownAlike)
{
    const QDate day(2026, 12, 12);
    // Numbers, booleans and dates have one stored form whatever was typed: " 42 " becomes 42 and
    // is kept as "42", and "TRUE" becomes true, kept as "1" but shown as "True". Text keeps its
    // outer spaces and its line ends.
    const std::vector<ValueCase> cases = {
        {ColumnType::Integer, QStringLiteral(" 42 "), 42, QStringLiteral("42"), QStringLiteral("42")},
        {ColumnType::Integer, 7, 7, QStringLiteral("7"), QStringLiteral("7")},
        {ColumnType::Integer, QStringLiteral("-3"), -3, QStringLiteral("-3"), QStringLiteral("-3")},
        {ColumnType::Boolean, QStringLiteral("TRUE"), true, QStringLiteral("1"), QStringLiteral("True")},
        {ColumnType::Boolean, QStringLiteral("1"), true, QStringLiteral("1"), QStringLiteral("True")},
        {ColumnType::Boolean, QStringLiteral("false"), false, QStringLiteral("0"), QStringLiteral("False")},
        {ColumnType::Boolean, QStringLiteral("0"), false, QStringLiteral("0"), QStringLiteral("False")},
        {ColumnType::Boolean, true, true, QStringLiteral("1"), QStringLiteral("True")},
        {ColumnType::Date, QStringLiteral("2026-12-12"), day, QStringLiteral("2026-12-12"),
         QStringLiteral("2026-12-12")},
        {ColumnType::Date, day, day, QStringLiteral("2026-12-12"), QStringLiteral("2026-12-12")},
        {ColumnType::Text, QStringLiteral(" 原样 "), QStringLiteral(" 原样 "), QStringLiteral(" 原样 "),
         QStringLiteral(" 原样 ")},
        {ColumnType::LongText, QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb"),
         QStringLiteral("a\r\nb")},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.input.toString().toStdString());
        const QVariant typed = values::fromInput(c.input, c.type);
        // QVariant compares numbers by value, so the int literals in the table also match a wider
        // integer type.
        EXPECT_EQ(typed, c.typed);
        EXPECT_EQ(values::storedText(typed, c.type), c.stored);
        // Starts from the text in the table and not from the result of storedText, so a mistake
        // made in both directions cannot cancel itself out.
        EXPECT_EQ(values::fromStored(c.stored, c.type), c.typed);
        EXPECT_EQ(values::shownText(typed, c.type), c.shown);
        // What is shown can be typed again and gives the same value.
        EXPECT_EQ(values::fromInput(c.shown, c.type), c.typed);
    }
}

// The text types are missing from the loop because spaces count as content there. For text, only a
// null input is checked to stay null.
TEST(ColumnValuesTest, BlankInputIsNullAndShowsEmpty)
{
    for (ColumnType type : {ColumnType::Integer, ColumnType::Boolean, ColumnType::Date}) {
        EXPECT_TRUE(values::fromInput(QStringLiteral("  "), type).isNull());
        // QString compares a null string and an empty one as equal, so either result passes.
        EXPECT_EQ(values::shownText(QVariant(), type), QString());
    }
    EXPECT_TRUE(values::fromInput(QVariant(), ColumnType::Text).isNull());
}

TEST(ColumnValuesTest, InputThatDoesNotFitItsTypeIsRefused)
{
    // The refused values include near misses: "1.5" is not rounded to a whole number, and
    // "2026-13-01" has the right shape but no such month.
    const std::vector<std::pair<ColumnType, QString>> cases = {
        {ColumnType::Integer, QStringLiteral("三")},      {ColumnType::Integer, QStringLiteral("1.5")},
        {ColumnType::Boolean, QStringLiteral("yes")},     {ColumnType::Date, QStringLiteral("2026-13-01")},
        {ColumnType::Date, QStringLiteral("12/12/2026")},
    };
    for (const auto& [type, text] : cases)
        EXPECT_THROW(values::fromInput(text, type), DbError) << text.toStdString();
}

TEST(ColumnValuesTest, StoredFormsFromOlderFilesAreRead)
{
    // Booleans kept as words, dates with a time after them.
    EXPECT_EQ(values::fromStored(u"True", ColumnType::Boolean), QVariant(true));
    EXPECT_EQ(values::fromStored(u"false", ColumnType::Boolean), QVariant(false));
    EXPECT_EQ(values::fromStored(u"2026-01-02 00:00:00", ColumnType::Date), QVariant(QDate(2026, 1, 2)));
    // Unreadable stored text becomes null, whereas fromInput throws for a bad date, so an odd
    // value in an old file does not stop it from being read.
    EXPECT_TRUE(values::fromStored(u"not a date", ColumnType::Date).isNull());
}

// Only the form QString::number writes counts as a plain number: two such texts are equal exactly
// when their numbers are.
TEST(ColumnValuesTest, APlainNumberIsTheDecimalFormAlone)
{
    // The two limits of a signed 64-bit number still count, and one above the maximum gives no
    // number instead of wrapping round. "02" and "-0" are refused because they equal 2 and 0 as
    // numbers but differ from "2" and "0" as texts.
    const std::vector<std::pair<const char16_t*, std::optional<qint64>>> cases = {
        {u"0", 0},
        {u"7", 7},
        {u"-12", -12},
        {u"9223372036854775807", std::numeric_limits<qint64>::max()},
        {u"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {u"9223372036854775808", std::nullopt},
        {u"02", std::nullopt},
        {u"-0", std::nullopt},
        {u"+2", std::nullopt},
        {u" 2", std::nullopt},
        {u"2.0", std::nullopt},
        {u"-", std::nullopt},
        {u"", std::nullopt},
        {u"２", std::nullopt}, // a full-width digit
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(values::plainNumber(QStringView(text)), number) << QString::fromUtf16(text).toStdString();
}

TEST(ColumnValuesTest, TextLongerThanAFieldHoldsIsRefusedWithItsUnit)
{
    // One character over the limit. The last check of the test shows that the limit itself is
    // still allowed.
    const QString tooLong(values::kMaxTextLength + 1, QLatin1Char('x'));
    try {
        values::fromInput(tooLong, ColumnType::LongText);
        // Returns from the test at once, so the check after the try block is not reached.
        FAIL() << "accepted";
    } catch (const DbError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("字符"))) << error.message().toStdString();
    }
    EXPECT_NO_THROW(values::checkTextLength(QString(values::kMaxTextLength, QLatin1Char('x'))));
}

TEST(StatementTest, TextAfterTheFirstStatementIsRefusedNotIgnored)
{
    jnh::test::TempFolder folder;
    Database db(folder.path(QStringLiteral("s.dat")), jnh::test::testKey(), Database::Mode::Create);
    // Blanks and empty statements after the first one are accepted, since they hold nothing that
    // could be lost.
    db.exec(QStringLiteral("CREATE TABLE t (x INTEGER);  ;\n"));
    // SQLite compiles one statement at a time and hands back the rest of the text, so a caller
    // that ignored the rest would drop it silently. The refusal has to come before the first
    // statement is run, as the count below proves.
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO t VALUES (1); DROP TABLE t")), DbError);
    EXPECT_TRUE(db.tableExists(QStringLiteral("t")));
    Statement count = db.prepare(QStringLiteral("SELECT count(*) FROM t"));
    // The result row can be read only after this step.
    count.step();
    EXPECT_EQ(count.integer(0), 0); // the first statement did not run either
}

} // namespace
