/*
 * Checks that rewriting the data file, either to compact it or to change its key, ends with a
 * whole file or leaves the old one in place. The fixture builds a file with many deleted rows, and
 * each rewrite goes through a second file next to it. Failures are provoked in two ways: a
 * checkpoint callback throws at a chosen step inside this process, or a child process doing the
 * rewrite is killed. After each of these the tests open the data file again, count its rows and,
 * in the crash tests, run SQLite's integrity check.
 */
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
    // Deleting two rows in three leaves 1000 of the 3000 memos, while the file keeps the freed
    // pages, which gives compaction something to remove. Group read access is added so that a
    // rewritten file with plain owner-only permissions would be noticed.
    CompactionTest()
    {
        createDataFile(data, testKey(), test::seedContent());
        Database db(data, testKey());
        test::addManyMemos(db, 3000);
        db.exec(QStringLiteral("DELETE FROM 备忘录 WHERE id % 3 <> 0"));
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }

    // The table name is quoted into the SQL because SQLite cannot bind a name as a parameter. The
    // statement is declared after the database and so is destroyed before it, and the file is
    // closed again on return.
    qint64 count(const QString& path, const QString& table, const FileKey& key = testKey())
    {
        auto db = openDataFile(path, key);
        Statement statement = db->prepare(QStringLiteral("SELECT count(*) FROM %1").arg(quotedName(table)));
        statement.step();
        return statement.integer(0);
    }

    // A sound database gives the single row "ok". Otherwise the rows describe problems, and the
    // first of them is returned, which shows up in the failed comparison.
    QString integrity(const QString& path, const FileKey& key = testKey())
    {
        Database db(path, key);
        Statement check = db.prepare(QStringLiteral("PRAGMA integrity_check"));
        check.step();
        return check.text(0);
    }

    // Tells a key that does not fit from other trouble. A cause other than NotADatabase is
    // recorded as a test failure, but false is still returned and the calling test goes on.
    static bool opensWith(const QString& path, const FileKey& key)
    {
        try {
            openDataFile(path, key);
            return true;
        } catch (const DbError& error) {
            EXPECT_EQ(error.cause(), DbError::Cause::NotADatabase) << error.message().toStdString();
            return false;
        }
    }

    // Declared first because the two paths below are taken from it.
    test::TempFolder folder;
    QString data = folder.path(QStringLiteral("jnh.dat"));
    QString copy = folder.path(QStringLiteral("jnh.da_"));
};

TEST_F(CompactionTest, TheFileShrinksKeepsEveryRowItsKeyAndItsPermissions)
{
    const qint64 before = QFileInfo(data).size();
    const QFile::Permissions permissions = QFile::permissions(data);
    compactDataFile(data, copy, testKey());
    // About a third of the rows remain, so a limit of two thirds leaves room for pages that are
    // not quite full.
    EXPECT_LT(QFileInfo(data).size(), before * 2 / 3);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(count(data, tables::kMemo), 1000);
    EXPECT_EQ(count(data, tables::kMemoGroups), 3);
    EXPECT_EQ(integrity(data), QStringLiteral("ok"));
    EXPECT_EQ(QFile::permissions(data), permissions);
    EXPECT_FALSE(readAll(data).startsWith("SQLite format 3"));
    EXPECT_THROW(openDataFile(data, FileKey("abcdefghijklmnop", FileKey::kProgramKeyIterations)), DbError);
    // The listing includes hidden files, so a leftover journal or copy would be seen.
    EXPECT_EQ(QDir(folder.path(QString())).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("jnh.dat")});
}

// The same data file serves for all three steps, which works because each failed run must leave it
// unchanged. The message has to carry both the assurance that the file is as it was and the cause
// thrown by the callback.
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
            // Records the failure without leaving the loop, so the remaining steps are still
            // tried.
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
        // The guard covers the whole folder, so the copy cannot be created there. It goes out of
        // scope before the checks below open the data file.
        test::ReadOnlyPath readOnly(folder.path(QString()));
        if (!readOnly.holds())
            GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
        EXPECT_THROW(compactDataFile(data, copy, testKey()), DbError);
    }
    EXPECT_EQ(readAll(data), before);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(count(data, tables::kMemo), 1000);
}

// A change of key rewrites the file under the new key alone, every row kept: from the program's
// key to a password, from one password to another, and back to the program's key.
TEST_F(CompactionTest, ANewKeyAloneOpensTheRewrittenFile)
{
    const FileKey first(QStringLiteral("第一个密码").toUtf8(), FileKey::kPasswordKeyIterations);
    const FileKey second("second", FileKey::kPasswordKeyIterations);
    // Pointers avoid copying the keys. They stay valid because `first` and `second` outlive the
    // loop and testKey returns a reference.
    const std::vector<std::pair<const FileKey*, const FileKey*>> changes = {
        {&testKey(), &first}, {&first, &second}, {&second, &testKey()}};
    for (const auto& [from, to] : changes) {
        SCOPED_TRACE(to->iterations());
        // The salt is the first kSaltSize bytes of the file. A rewrite has to draw a new one, so
        // these bytes must differ after each change.
        const QByteArray saltBefore = readAll(data).left(FileKey::kSaltSize);
        rekeyDataFile(data, copy, *from, *to);
        EXPECT_NE(readAll(data).left(FileKey::kSaltSize), saltBefore);
        EXPECT_TRUE(opensWith(data, *to));
        EXPECT_FALSE(opensWith(data, *from));
        EXPECT_EQ(count(data, tables::kMemo, *to), 1000);
        EXPECT_EQ(integrity(data, *to), QStringLiteral("ok"));
        EXPECT_FALSE(QFileInfo::exists(copy));
    }
    // The loop tries only the key just replaced, which in the last round is `second`. This makes
    // sure the earlier password has not come back either.
    EXPECT_FALSE(opensWith(data, first));
}

TEST_F(CompactionTest, AChangeOfKeyThatFailsLeavesTheFileUnderTheOldKey)
{
    const FileKey password("secret", FileKey::kPasswordKeyIterations);
    for (CompactionStep failing : {CompactionStep::WriteCopy, CompactionStep::CheckCopy, CompactionStep::PutInPlace}) {
        SCOPED_TRACE(int(failing));
        const QByteArray before = readAll(data);
        try {
            rekeyDataFile(data, copy, testKey(), password, [failing](CompactionStep step) {
                if (step == failing)
                    throw DbError(QStringLiteral("磁盘已满"));
            });
            ADD_FAILURE() << "no failure";
        } catch (const DbError& error) {
            // Looks for a shorter phrase than the compaction test does, without the words for the
            // data file before it.
            EXPECT_TRUE(error.message().contains(QStringLiteral("保持原样"))) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("磁盘已满")));
        }
        EXPECT_EQ(readAll(data), before);
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_TRUE(opensWith(data, testKey()));
    }
}

// Compaction keeps the key in force: a file under a password stays under it.
TEST_F(CompactionTest, CompactionKeepsAPasswordKey)
{
    const FileKey password("secret", FileKey::kPasswordKeyIterations);
    rekeyDataFile(data, copy, testKey(), password);
    compactDataFile(data, copy, password);
    // A key built afresh from the same password must open the file, so access does not hang on the
    // object used for the rewrite.
    EXPECT_TRUE(opensWith(data, FileKey("secret", FileKey::kPasswordKeyIterations)));
    EXPECT_FALSE(opensWith(data, testKey()));
    EXPECT_EQ(count(data, tables::kMemo, password), 1000);
}

TEST_F(CompactionTest, ACopyLeftByAnEarlierRunIsReplaced)
{
    // These bytes are no database, so a rewrite that tried to open or continue the old copy would
    // fail.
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
    // An ASSERT inside a lambda returns from the lambda alone, so the test itself goes on after a
    // missing file.
    const auto expectWhole = [&] {
        ASSERT_TRUE(QFileInfo::exists(data));
        EXPECT_EQ(integrity(data), QStringLiteral("ok"));
        EXPECT_EQ(count(data, tables::kMemo), memos);
        EXPECT_FALSE(readAll(data).startsWith("SQLite format 3"));
    };
    for (CompactionStep step : {CompactionStep::WriteCopy, CompactionStep::CheckCopy, CompactionStep::PutInPlace}) {
        SCOPED_TRACE(int(step));
        QProcess child;
        // The child uses the program's key from the build settings, so testKey has to be the same
        // key for the checks here to open the file.
        child.start(QStringLiteral(JNH_COMPACTION_CHILD), {data, copy, QString::number(int(step))});
        ASSERT_TRUE(child.waitForFinished(60000));
        // Being killed by the signal counts as a crash. A child that never reached the step
        // returns 3 and one with wrong arguments returns 2, both normal exits that fail here.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
        expectWhole();
    }
    // A copy left by one kill is not removed between rounds, so the next child also has to cope
    // with it.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        child.start(QStringLiteral(JNH_COMPACTION_CHILD), {data, copy});
        ASSERT_TRUE(child.waitForStarted());
        // Waits 20 to 399 ms, as the upper bound is not included. The child keeps rewriting in a
        // loop, so the kill can fall in any part of a rewrite.
        QThread::msleep(QRandomGenerator::global()->bounded(20, 400));
        EXPECT_EQ(child.state(), QProcess::Running) << "the child ended by itself";
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished());
        // The child reports a failed rewrite on its error output and carries on, so the fact that
        // it is still running does not prove that its rewrites worked.
        EXPECT_EQ(child.readAllStandardError(), QByteArray()) << "a compaction failed";
        expectWhole();
    }
}

// A change of key killed at any moment leaves a data file that opens with exactly one of the two
// keys, sound and whole: killed at each step, then at random moments while the child changes the
// key back and forth.
TEST_F(CompactionTest, KilledAtAnyMomentAChangedKeyLeavesTheFileWholeUnderOneKey)
{
    // Built from the same macro and iteration count as in the child, so both programs mean the
    // same password.
    const FileKey password(QByteArray(JNH_CHILD_PASSWORD), FileKey::kPasswordKeyIterations);
    const qint64 memos = count(data, tables::kMemo);
    const auto expectWholeUnderOneKey = [&] {
        ASSERT_TRUE(QFileInfo::exists(data));
        const bool program = opensWith(data, testKey());
        const bool user = opensWith(data, password);
        // Equal answers are wrong either way: if neither key opens the file it is lost, and if
        // both do the keys are not being told apart.
        ASSERT_NE(program, user);
        const FileKey& key = program ? testKey() : password;
        EXPECT_EQ(integrity(data, key), QStringLiteral("ok"));
        EXPECT_EQ(count(data, tables::kMemo, key), memos);
    };
    for (CompactionStep step : {CompactionStep::WriteCopy, CompactionStep::CheckCopy, CompactionStep::PutInPlace}) {
        SCOPED_TRACE(int(step));
        QProcess child;
        // The option has to come first, because the child looks for it only in its first argument.
        child.start(QStringLiteral(JNH_COMPACTION_CHILD),
                    {QStringLiteral("--rekey"), data, copy, QString::number(int(step))});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
        expectWholeUnderOneKey();
    }
    // A round may begin under either key, depending on where the last kill fell. The child tries
    // the program's key first and changes to the other one from there.
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        child.start(QStringLiteral(JNH_COMPACTION_CHILD), {QStringLiteral("--rekey"), data, copy});
        ASSERT_TRUE(child.waitForStarted());
        QThread::msleep(QRandomGenerator::global()->bounded(20, 600));
        EXPECT_EQ(child.state(), QProcess::Running) << "the child ended by itself";
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished());
        EXPECT_EQ(child.readAllStandardError(), QByteArray()) << "a change of key failed";
        expectWholeUnderOneKey();
    }
}

} // namespace
