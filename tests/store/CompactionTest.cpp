#include "store/file/Compaction.h"
#include "store/file/DataFile.h"
#include "store/engine/DbError.h"
#include "store/engine/Schema.h"
#include "support/SeedData.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

using namespace jnh;
using namespace jnh::store;
using jnh::test::readAll;
using jnh::test::testKey;

namespace {

class CompactionTest : public ::testing::Test {
protected:
    CompactionTest()
    {
        createDataFile(data, testKey(), test::seedContent());
        Database db(data, testKey());
        db.transaction([&] {
            for (int i = 0; i < 3000; ++i)
                db.exec(QStringLiteral(
                            "INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES ('2026-01-01', ?, ?, 1, 0)"),
                        {QStringLiteral("标题%1").arg(i), QString(200, QChar(0x4E00 + i % 500))});
        });
        db.exec(QStringLiteral("DELETE FROM 备忘录 WHERE id % 3 <> 0"));
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }

    qint64 count(const QString& path, const QString& table)
    {
        auto db = openDataFile(path, testKey());
        Statement statement = db->prepare(QStringLiteral("SELECT count(*) FROM %1").arg(quotedName(table)));
        statement.step();
        return statement.integer(0);
    }

    QString integrity(const QString& path)
    {
        Database db(path, testKey());
        Statement check = db.prepare(QStringLiteral("PRAGMA integrity_check"));
        check.step();
        return check.text(0);
    }

    test::TempFolder folder;
    QString data = folder.path(QStringLiteral("jnh.dat"));
    QString copy = folder.path(QStringLiteral("jnh.da_"));
};

TEST_F(CompactionTest, TheFileShrinksKeepsEveryRowItsKeyAndItsPermissions)
{
    const qint64 before = QFileInfo(data).size();
    const QFile::Permissions permissions = QFile::permissions(data);
    compactDataFile(data, copy, testKey());
    EXPECT_LT(QFileInfo(data).size(), before * 2 / 3);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(count(data, tables::kMemo), 1000);
    EXPECT_EQ(count(data, tables::kMemoGroups), 3);
    EXPECT_EQ(integrity(data), QStringLiteral("ok"));
    EXPECT_EQ(QFile::permissions(data), permissions);
    EXPECT_FALSE(readAll(data).startsWith("SQLite format 3"));
    EXPECT_THROW(openDataFile(data, QByteArray("abcdefghijklmnop")), DbError);
    EXPECT_EQ(QDir(folder.path(QString())).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("jnh.dat")});
}

TEST_F(CompactionTest, AFailureAtAnyStepLeavesTheDataFileAsItWas)
{
    for (CompactionStep failing : {CompactionStep::WriteCopy, CompactionStep::CheckCopy, CompactionStep::PutInPlace}) {
        SCOPED_TRACE(int(failing));
        const QByteArray before = readAll(data);
        try {
            compactDataFile(data, copy, testKey(), [failing](CompactionStep step) {
                if (step == failing)
                    throw DbError(QStringLiteral("磁盘已满"));
            });
            ADD_FAILURE() << "no failure";
        } catch (const DbError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("数据文件保持原样"))) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("磁盘已满")));
        }
        EXPECT_EQ(readAll(data), before);
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_EQ(count(data, tables::kMemo), 1000);
    }
}

TEST_F(CompactionTest, AFolderThatCannotBeWrittenFailsCleanly)
{
    const QByteArray before = readAll(data);
    {
        test::ReadOnlyPath readOnly(folder.path(QString()));
        if (!readOnly.holds())
            GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
        EXPECT_THROW(compactDataFile(data, copy, testKey()), DbError);
    }
    EXPECT_EQ(readAll(data), before);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(count(data, tables::kMemo), 1000);
}

TEST_F(CompactionTest, ACopyLeftByAnEarlierRunIsReplaced)
{
    test::writeAll(copy, QByteArray(100, 'x'));
    compactDataFile(data, copy, testKey());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(count(data, tables::kMemo), 1000);
}

// A compaction killed at any moment leaves a data file that opens with the key, is sound and holds
// every row: killed at each of its steps, then at random moments. Nothing here depends on timing.
TEST_F(CompactionTest, KilledAtAnyMomentTheDataFileIsAlwaysWhole)
{
    const qint64 memos = count(data, tables::kMemo);
    const auto expectWhole = [&] {
        ASSERT_TRUE(QFileInfo::exists(data));
        EXPECT_EQ(integrity(data), QStringLiteral("ok"));
        EXPECT_EQ(count(data, tables::kMemo), memos);
        EXPECT_FALSE(readAll(data).startsWith("SQLite format 3"));
    };
    for (CompactionStep step : {CompactionStep::WriteCopy, CompactionStep::CheckCopy, CompactionStep::PutInPlace}) {
        SCOPED_TRACE(int(step));
        QProcess child;
        child.start(QStringLiteral(JNH_COMPACTION_CHILD), {data, copy, QString::number(int(step))});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
        expectWhole();
    }
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        child.start(QStringLiteral(JNH_COMPACTION_CHILD), {data, copy});
        ASSERT_TRUE(child.waitForStarted());
        QThread::msleep(QRandomGenerator::global()->bounded(20, 400));
        EXPECT_EQ(child.state(), QProcess::Running) << "the child ended by itself";
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished());
        EXPECT_EQ(child.readAllStandardError(), QByteArray()) << "a compaction failed";
        expectWhole();
    }
}

} // namespace
