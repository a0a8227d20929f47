#include "store/engine/Database.h"
#include "store/engine/WritesBehind.h"
#include "store/file/DataFile.h"
#include "support/SeedData.h"
#include "support/TempFolder.h"
#include "support/Text.h"

#include <QStringList>

#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

using namespace jnh;
using namespace jnh::store;
using jnh::test::s;

namespace {

// One memo whose title the writes behind change.
class WritesBehindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createDataFile(path, test::testKey(), test::seedContent());
        db = openDataFile(path, test::testKey());
        db->exec(
            s(u"INSERT INTO 备忘录 (id, 日期, 标题, 内容, 分组, 筛选) VALUES (1, '2026-01-01', '原题', '', 1, 0)"));
    }

    static std::function<void(Database&)> setTitle(const QString& title)
    {
        return [title](Database& file) { file.exec(s(u"UPDATE 备忘录 SET 标题=? WHERE id=1"), {title}); };
    }

    // The title as a connection of the caller's own reads it.
    QString title(Database& connection)
    {
        Statement read = connection.prepare(s(u"SELECT 标题 FROM 备忘录 WHERE id=1"));
        read.step();
        return read.text(0);
    }

    test::TempFolder folder;
    const QString path = folder.path(QStringLiteral("notes.dat"));
    std::unique_ptr<Database> db;
    QStringList failures;
    std::mutex failuresMutex;
    std::function<void(const QString&)> noteFailure = [this](const QString& why) {
        std::lock_guard lock(failuresMutex);
        failures << why;
    };
};

// A statement of the connection starts only after every write handed over has run, in the order
// given, even while the first of them is held up.
TEST_F(WritesBehindTest, StatementsOfTheConnectionWaitForTheWritesInTheirOrder)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    db->writeBehind(
        [released](Database& file) {
            released.wait();
            file.exec(s(u"UPDATE 备忘录 SET 标题='第一' WHERE id=1"));
        },
        noteFailure);
    db->writeBehind(setTitle(s(u"第二")), noteFailure);
    // Another connection is not held back: the writes have not run yet.
    Database outside(path, test::testKey());
    EXPECT_EQ(title(outside), s(u"原题"));
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release.set_value();
    });
    EXPECT_EQ(title(*db), s(u"第二"));
    releaser.join();
    EXPECT_EQ(title(outside), s(u"第二"));
    EXPECT_TRUE(failures.isEmpty());
}

// A write that fails leaves the file as it was, is handed to its own failure handler, and the
// writes after it still run.
TEST_F(WritesBehindTest, AFailedWriteChangesNothingAndTheNextStillRuns)
{
    db->writeBehind(
        [](Database& file) {
            file.transaction([&] {
                file.exec(s(u"UPDATE 备忘录 SET 标题='半途' WHERE id=1"));
                file.exec(s(u"UPDATE 没有的表 SET x=1"));
            });
        },
        noteFailure);
    db->writeBehind(setTitle(s(u"之后")), noteFailure);
    db->waitForWritesBehind();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(s(u"没有的表"))) << failures[0].toStdString();
    EXPECT_EQ(title(*db), s(u"之后"));
}

// Closing the connection waits for what was handed over.
TEST_F(WritesBehindTest, ClosingWaitsForTheWrites)
{
    for (int i = 0; i < 5; ++i)
        db->writeBehind(setTitle(QStringLiteral("第%1").arg(i)), noteFailure);
    db.reset();
    Database reopened(path, test::testKey());
    EXPECT_EQ(title(reopened), s(u"第4"));
    EXPECT_TRUE(failures.isEmpty());
}

// Writes wait for a quiet moment before they start, however long it is set to be, but whoever waits
// for them, and closing, has them run at once.
TEST_F(WritesBehindTest, WritesWaitForQuietUntilSomeoneNeedsThem)
{
    const auto anHour = std::chrono::hours(1);
    Database outside(path, test::testKey());
    {
        WritesBehind writes(path, test::testKey(), anHour);
        writes.post(setTitle(s(u"等人")), noteFailure);
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // room for a writer that would not wait
        EXPECT_TRUE(writes.pending());
        EXPECT_EQ(title(outside), s(u"原题"));
        writes.wait();
        EXPECT_FALSE(writes.pending());
        EXPECT_EQ(title(outside), s(u"等人"));

        writes.post(setTitle(s(u"关闭")), noteFailure);
        writes.postpone();
    }
    EXPECT_EQ(title(outside), s(u"关闭"));
    EXPECT_TRUE(failures.isEmpty());
}

} // namespace
