/*
 * Builds an encrypted data file with thousands of added memos for each test and runs
 * checkCopyIsSound on it: intact, with an index and a table dropped, or damaged in one chosen way.
 * The fixture also supplies two independent yardsticks, a row count per table and the engine's own
 * integrity check. Each entry of the damage list alters the file through the fixture. The
 * parameterised test then requires the engine to see the damage before it requires the check to
 * throw DbError.
 */
#include "store/file/CopyChecks.h"
#include "store/engine/Database.h"
#include "store/engine/DbError.h"
#include "store/engine/Schema.h"
#include "store/file/DataFile.h"
#include "support/SeedData.h"
#include "support/TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace jnh;
using namespace jnh::store;
using jnh::test::testKey;

namespace {

const QString kFlagIndex = QStringLiteral("备忘录_筛选");
const QString kFlagIndexSql = QStringLiteral(R"(CREATE INDEX "备忘录_筛选" ON "备忘录" ("筛选") WHERE "筛选")");
const QString kTitleIndexSql = QStringLiteral(R"(CREATE INDEX "标题索引" ON "备忘录" ("标题"))");

class CopyChecksTest : public ::testing::Test {
public:
    CopyChecksTest()
    {
        createDataFile(copy, testKey(), test::seedContent());
        Database db(copy, testKey());
        test::addManyMemos(db, 3000, [](int i) { return i % 7 == 0; });
        // A flag kept as a word is one the engine does not take as true: it is in no index.
        db.exec(QStringLiteral("UPDATE 备忘录 SET 筛选 = 'True' WHERE id = 10"));
    }

    std::vector<qint64> rowsOfEachTable()
    {
        Database db(copy, testKey());
        std::vector<qint64> rows;
        // The counts follow the order of fileTables(), and the tests compare them by position with
        // what checkCopyIsSound returns.
        for (const TableDef& table : fileTables())
            rows.push_back(rowCount(db, table));
        return rows;
    }

    // What the engine's own full check says of the copy.
    QString enginesCheck()
    {
        try {
            Database db(copy, testKey());
            Statement check = db.prepare(QStringLiteral("PRAGMA integrity_check"));
            // Only the first row is read: the engine answers a sound file with the single row "ok"
            // and any other with a problem.
            check.step();
            return check.text(0);
        } catch (const DbError& error) {
            // Damage can stop the check itself, so the error text stands in for an answer and
            // still differs from "ok".
            return error.message();
        }
    }

    // Runs `change` while the engine takes the index `name` for `blindSql`, then gives it back its
    // own definition: the index then disagrees with its table the way `blindSql` lets it.
    void changeBehindIndex(const QString& name, const QString& ownSql, const QString& blindSql, const QString& change)
    {
        const auto define = [&](const QString& sql) {
            // Each call opens its own connection, because an open one keeps the schema it has
            // already parsed and would go on using the old definition.
            Database db(copy, testKey());
            db.exec(QStringLiteral("PRAGMA writable_schema = ON"));
            // This rewrites only the text of the definition. The entries already in the index stay
            // as they are, whereas dropping and creating it again would rebuild them correctly.
            db.exec(QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE name = ?"), {sql, name});
        };
        define(blindSql);
        // The temporary connection closes at the end of this statement, before the own definition
        // is put back.
        Database(copy, testKey()).exec(change);
        define(ownSql);
    }

    // Must stay above copy, whose initialiser calls folder.path(): members are initialised in the
    // order of declaration.
    test::TempFolder folder;
    QString copy = folder.path(QStringLiteral("jnh.da_"));
};

TEST_F(CopyChecksTest, ASoundCopyPassesAndItsRowsAreCounted)
{
    const std::vector<qint64> rows = checkCopyIsSound(copy, testKey(), QStringLiteral("副本"));
    EXPECT_EQ(rows, rowsOfEachTable());
}

TEST_F(CopyChecksTest, ACopyWithoutAnIndexOrATableStillPassesWithTheTableMissingCounted)
{
    std::vector<qint64> expected = rowsOfEachTable();
    const auto& tables = fileTables();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].name == tables::kSiteGroups)
            expected[i] = -1;
    }
    {
        // The inner scope closes this connection before the check opens the copy.
        Database db(copy, testKey());
        db.exec(QStringLiteral(R"(DROP INDEX "备忘录_筛选")"));
        db.exec(QStringLiteral(R"(DROP TABLE "网站收藏分组")"));
    }
    EXPECT_EQ(checkCopyIsSound(copy, testKey(), QStringLiteral("副本")), expected);
}

struct Damage {
    const char* what;
    std::function<void(CopyChecksTest&)> make;
};

// Both subqueries are pasted into an UPDATE and pick their row when it runs. The row holding the
// word 'True' equals neither 1 nor 0, so neither picks it.
const QString kFirstFlagged = QStringLiteral("(SELECT min(id) FROM 备忘录 WHERE 筛选 = 1)");
const QString kFirstUnflagged = QStringLiteral("(SELECT min(id) FROM 备忘录 WHERE 筛选 = 0)");

void changeBehindFlagIndex(CopyChecksTest& test, const QString& change)
{
    // The condition becomes WHERE "筛选" AND 0, which no row meets, so the engine neither adds nor
    // removes index entries during the change.
    test.changeBehindIndex(kFlagIndex, kFlagIndexSql, kFlagIndexSql + QStringLiteral(" AND 0"), change);
}

const std::vector<Damage>& damages()
{
    // Built on the first call, so its size is available whenever the suite below is instantiated.
    static const std::vector<Damage> list{
        {"a flagged record missing from the index of flags",
         [](CopyChecksTest& t) {
             changeBehindFlagIndex(t, QStringLiteral("UPDATE 备忘录 SET 筛选 = 1 WHERE id = ") + kFirstUnflagged);
         }},
        {"the index of flags keeping a record no longer flagged",
         [](CopyChecksTest& t) {
             changeBehindFlagIndex(t, QStringLiteral("UPDATE 备忘录 SET 筛选 = 0 WHERE id = ") + kFirstFlagged);
         }},
        {"the index of flags keeping another value than its record",
         [](CopyChecksTest& t) {
             // 2 counts as true like 1, so the record still belongs in the index, but its entry
             // there goes on holding 1.
             changeBehindFlagIndex(t, QStringLiteral("UPDATE 备忘录 SET 筛选 = 2 WHERE id = ") + kFirstFlagged);
         }},
        {"an index the program does not make missing a record",
         [](CopyChecksTest& t) {
             // The index is first made properly, so that only the later title change is left out
             // of it.
             Database(t.copy, testKey()).exec(kTitleIndexSql);
             t.changeBehindIndex(QStringLiteral("标题索引"), kTitleIndexSql,
                                 kTitleIndexSql + QStringLiteral(" WHERE 0"),
                                 QStringLiteral("UPDATE 备忘录 SET 标题 = '改过' WHERE id = 3"));
         }},
        {"a damaged page",
         [](CopyChecksTest& t) {
             QFile file(t.copy);
             // A fatal assertion returns from the function it stands in, which works here because
             // the lambda returns nothing.
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(file.size() / 2);
             file.write(QByteArray(64, '\x5a'));
         }},
    };
    return list;
}

class CopyDamageTest : public CopyChecksTest, public ::testing::WithParamInterface<int> {};

TEST_P(CopyDamageTest, TheEnginesFullCheckFindsItAndSoDoesTheCopysCheck)
{
    const Damage& damage = damages()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(damage.what);
    damage.make(*this);
    ASSERT_NE(enginesCheck(), QStringLiteral("ok")); // the fixture really damages the copy
    EXPECT_THROW(checkCopyIsSound(copy, testKey(), QStringLiteral("副本")), DbError);
}

// The range excludes its end: five entries give the parameters 0 to 4, and an entry added to the
// list becomes a test by itself.
INSTANTIATE_TEST_SUITE_P(Damages, CopyDamageTest, ::testing::Range(0, static_cast<int>(damages().size())));

} // namespace
