/*
 * Checks how copies of an encrypted data file are made, thinned out, inspected and put back. The
 * rotation rule is tested by itself on plain lists of times, while the other tests work on real
 * files in a temporary folder. There the fixture creates a data file holding one memo, and the
 * tests pass in a fixed time so that file names can be predicted. A copy made by makeCopy is found
 * again through copiesOf, newest first, and then judged by problemOf or by its memo count. The
 * restoring tests go the other way and use putInPlace to set a copy where the data file was.
 */
#include "store/file/Backups.h"
#include "store/file/DataFile.h"
#include "store/engine/DbError.h"
#include "store/engine/Schema.h"
#include "support/SeedData.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using namespace jnh;
using namespace jnh::store;
using jnh::test::readAll;
using jnh::test::testKey;

namespace {

// Text in another form gives an invalid QDateTime instead of an error, so a mistyped time in a
// case would not be reported here.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// `kept` answers `newestFirst` index by index, so both lists need the same length and the times
// must run from newest to oldest.
struct RotationCase {
    const char* name;
    std::vector<const char*> newestFirst;
    const char* today;
    std::vector<bool> kept;
};

class RotationTest : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotationTest, KeepsTheNewestTenAndTheNewestOfEachOfTwelveMonths)
{
    const RotationCase& c = GetParam();
    std::vector<QDateTime> times;
    for (const char* t : c.newestFirst)
        times.push_back(at(t));
    // The day comes from the case and not from the clock, so the month limits do not shift with
    // the date of the test run.
    EXPECT_EQ(backups::copiesToKeep(times, at(c.today).date()), c.kept);
}

// In the first case 2025-01-01 is almost two years old but stays, because three copies are fewer
// than ten. In the last case the ten newest reach back to 2025-06-01, the month rule adds 2025-05
// and 2025-04, and 2025-03 drops out as the twelfth month before March 2026.
INSTANTIATE_TEST_SUITE_P(
    Cases, RotationTest,
    ::testing::Values(
        RotationCase{"FewCopiesAllKept",
                     {"2026-12-12 10:00", "2026-12-11 10:00", "2025-01-01 10:00"},
                     "2026-12-13 00:00",
                     {true, true, true}},
        // Twelve in one day: the two oldest go, the day's month keeps its newest anyway.
        RotationCase{"EleventhAndTwelfthOfOneDayGo",
                     {"2026-12-12 12:00", "2026-12-12 11:00", "2026-12-12 10:00", "2026-12-12 09:00",
                      "2026-12-12 08:00", "2026-12-12 07:00", "2026-12-12 06:00", "2026-12-12 05:00",
                      "2026-12-12 04:00", "2026-12-12 03:00", "2026-12-12 02:00", "2026-12-12 01:00"},
                     "2026-12-13 00:00",
                     {true, true, true, true, true, true, true, true, true, true, false, false}},
        // Beyond the ten, the newest of each month is kept for this month and the eleven before;
        // 2025-12 is the thirteenth month back and goes.
        RotationCase{"NewestOfEachMonthForAYear",
                     {"2026-12-10 00:00", "2026-12-09 00:00", "2026-12-08 00:00", "2026-12-07 00:00",
                      "2026-12-06 00:00", "2026-12-05 00:00", "2026-12-04 00:00", "2026-12-03 00:00",
                      "2026-12-02 00:00", "2026-12-01 00:00", "2026-11-30 00:00", "2026-11-02 00:00",
                      "2026-01-31 00:00", "2026-01-01 00:00", "2025-12-31 00:00"},
                     "2026-12-13 00:00",
                     {true, true, true, true, true, true, true, true, true, true, true, false, true, false, false}},
        RotationCase{"MonthsCountFromToday",
                     {"2026-03-01 00:00", "2026-02-01 00:00", "2026-01-01 00:00", "2025-12-01 00:00",
                      "2025-11-01 00:00", "2025-10-01 00:00", "2025-09-01 00:00", "2025-08-01 00:00",
                      "2025-07-01 00:00", "2025-06-01 00:00", "2025-05-01 00:00", "2025-04-01 00:00",
                      "2025-03-31 00:00", "2025-03-01 00:00", "2025-02-28 00:00"},
                     "2026-03-02 00:00",
                     {true, true, true, true, true, true, true, true, true, true, true, true, false, false, false}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

class BackupsTest : public ::testing::Test {
protected:
    // Member initialisers run before this body, so `data` already holds its path. The single memo
    // added here is the 1 that later counts expect.
    BackupsTest()
    {
        createDataFile(data, testKey(), test::seedContent());
        addMemo(QStringLiteral("第一条"));
    }

    // Each memo has a body of 3000 characters, at least 6000 bytes in UTF-8 or UTF-16, which helps
    // the file grow past the 3 * 4096 bytes that the damage test requires. The database closes
    // when the method returns, before a test copies or reads the file.
    void addMemo(const QString& title)
    {
        Database db(data, testKey());
        db.exec(QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES ('2026-01-01', ?, ?, 1, 0)"),
                {title, QString(3000, QChar(0x4E00))});
    }

    // Takes the first entry of the record counts as the memo table, so it depends on the order in
    // which recordCounts lists the tables.
    qint64 memos(const QString& path) { return backups::recordCounts(path, testKey()).front().records; }

    // Must stay declared before `data`, whose initialiser asks it for a path.
    test::TempFolder folder;
    QString data = folder.path(QStringLiteral("jnh.dat"));
    QDateTime now = at("2026-12-13 09:30");
};

TEST_F(BackupsTest, ACopyIsEncryptedOwnerOnlyWholeAndMadeOnlyAfterAChange)
{
    EXPECT_TRUE(backups::savedSinceNewestCopy(data)); // no copy yet
    const backups::Copy copy = backups::makeCopy(data, testKey(), now);
    EXPECT_EQ(QFileInfo(copy.path).fileName(), QStringLiteral("2026-12-13_09-30-00.dat"));
    EXPECT_EQ(QFileInfo(copy.path).absolutePath(), QFileInfo(data).absoluteFilePath() + QStringLiteral(".backups"));
    // The masks below leave out the separate flags Qt has for the current user, such as ReadUser,
    // which may be set as well and would upset an exact comparison.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(backups::folderOf(data))
                  & (others | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(QFile::permissions(copy.path) & (others | QFile::ReadOwner | QFile::WriteOwner),
              QFile::ReadOwner | QFile::WriteOwner);
    // An unencrypted SQLite database begins with this text.
    EXPECT_FALSE(readAll(copy.path).startsWith("SQLite format 3"));
    EXPECT_THROW(openDataFile(copy.path, FileKey("abcdefghijklmnop", FileKey::kProgramKeyIterations)), DbError);
    EXPECT_TRUE(backups::problemOf(copy.path, testKey()).isEmpty());
    EXPECT_EQ(memos(copy.path), 1);
    // Hidden files are listed too, so a temporary file left beside the copy would fail the test.
    EXPECT_EQ(QDir(backups::folderOf(data)).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("2026-12-13_09-30-00.dat")});

    EXPECT_FALSE(backups::savedSinceNewestCopy(data));
    // Lets the clock move on, so that the change gets a later time than the copy.
    QThread::msleep(20);
    addMemo(QStringLiteral("第二条"));
    EXPECT_TRUE(backups::savedSinceNewestCopy(data));

    // A second copy within the same second gets a name of its own and counts as the newest.
    const backups::Copy second = backups::makeCopy(data, testKey(), now);
    EXPECT_EQ(QFileInfo(second.path).fileName(), QStringLiteral("2026-12-13_09-30-00-2.dat"));
    const QList<backups::Copy> copies = backups::copiesOf(data);
    ASSERT_EQ(copies.size(), 2);
    // Sorting by plain file name would get this wrong: '-' comes before '.' in character order, so
    // "09-30-00-2.dat" would rank as older than "09-30-00.dat".
    EXPECT_EQ(copies.front().path, second.path);
    EXPECT_EQ(memos(copies.front().path), 2);
}

// The leftover carries another time than the new copy, so it has to be removed on purpose and
// cannot vanish just by being overwritten.
TEST_F(BackupsTest, WhatAnInterruptedCopyLeftIsRemovedAndNeverListed)
{
    QDir().mkpath(backups::folderOf(data));
    const QString left = backups::folderOf(data) + QStringLiteral("/2026-12-01_08-00-00.dat.partial");
    test::writeAll(left, QByteArray(4096, '\x01'));
    EXPECT_TRUE(backups::copiesOf(data).isEmpty());
    backups::makeCopy(data, testKey(), now);
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_EQ(backups::copiesOf(data).size(), 1);
}

// Fourteen copies are made and ten stay: the December one and the nine from 13 back to 5 November.
// Thinning happens inside makeCopy, as the test never asks for it.
TEST_F(BackupsTest, OldCopiesAreThinnedOutAsEachNewOneIsMade)
{
    for (int day = 1; day <= 13; ++day)
        backups::makeCopy(data, testKey(), QDateTime(QDate(2026, 11, day), QTime(8, 0)));
    backups::makeCopy(data, testKey(), now);
    QStringList names;
    for (const backups::Copy& copy : backups::copiesOf(data))
        names << QFileInfo(copy.path).fileName();
    // The newest ten, and November's newest is among them.
    EXPECT_EQ(names.size(), 10);
    EXPECT_EQ(names.front(), QStringLiteral("2026-12-13_09-30-00.dat"));
    EXPECT_EQ(names.back(), QStringLiteral("2026-11-05_08-00-00.dat"));
}

TEST_F(BackupsTest, ADamagedFileIsFoundAndReplacedByACopyWithTheDamagedOneKeptAside)
{
    const backups::Copy copy = backups::makeCopy(data, testKey(), now);
    QByteArray bytes = readAll(data);
    ASSERT_GT(bytes.size(), 3 * 4096);
    // Overwrites the middle with as many bytes as it removes, so the size and the start of the
    // file stay the same and the damage shows only in the content.
    bytes.replace(bytes.size() / 2, 4096, QByteArray(4096, '\x5a'));
    test::writeAll(data, bytes);
    const QString problem = backups::problemOf(data, testKey());
    EXPECT_FALSE(problem.isEmpty());

    const QString aside = backups::asidePathFor(data, now);
    EXPECT_EQ(QFileInfo(aside).fileName(), QStringLiteral("jnh.dat.damaged-2026-12-13_09-30-00"));
    backups::putInPlace(copy.path, data, testKey(), aside);
    EXPECT_TRUE(backups::problemOf(data, testKey()).isEmpty());
    EXPECT_EQ(memos(data), 1);
    // The damaged file is kept byte for byte, not repaired or rewritten.
    EXPECT_EQ(readAll(aside), bytes);
    EXPECT_TRUE(QFileInfo::exists(copy.path)); // the copy stays a copy
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral(".restoring")));
}

// The refusal has to come before the data file is touched: its bytes are unchanged, nothing was
// set aside and no ".restoring" file remains.
TEST_F(BackupsTest, AFileThatIsNoCopyIsNeverPutInPlace)
{
    const QByteArray before = readAll(data);
    const QString garbage = folder.path(QStringLiteral("garbage.dat"));
    test::writeAll(garbage, QByteArray(8192, '\x01'));
    EXPECT_THROW(backups::putInPlace(garbage, data, testKey(), backups::asidePathFor(data, now)), DbError);
    EXPECT_EQ(readAll(data), before);
    EXPECT_FALSE(QFileInfo::exists(backups::asidePathFor(data, now)));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral(".restoring")));
}

TEST_F(BackupsTest, AFolderThatCannotBeWrittenFailsWithoutLeavingAnything)
{
    // With the folder already there, the failure comes from writing into it and not from creating
    // it.
    QDir().mkpath(backups::folderOf(data));
    {
        test::ReadOnlyPath readOnly(backups::folderOf(data));
        // Permission bits do not stop some users, root for one, and then the failure cannot be
        // provoked. The skip returns from the whole test.
        if (!readOnly.holds())
            GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
        EXPECT_THROW(backups::makeCopy(data, testKey(), now), DbError);
    }
    EXPECT_TRUE(QDir(backups::folderOf(data)).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
