// Two starts on one data file: the second brings the first to the front and ends, the file untouched.
#include "session/DataFileLock.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace jnh;
using jnh::app::DataFileLock;

namespace {

// The real program, copied into a scratch folder so that its data file is made beside it there.
class SecondStartTest : public ::testing::Test {
protected:
    SecondStartTest() { EXPECT_TRUE(QFile::copy(QStringLiteral(JNH_PROGRAM), program())); }

    QString program() const { return folder.path(QStringLiteral("jnh")); }
    QString dataFile() const { return folder.path(QStringLiteral("jnh.dat")); }

    void start(QProcess& process, const QString& executable = {}, const QStringList& arguments = {}) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setProgram(executable.isEmpty() ? program() : executable);
        process.setArguments(arguments);
        process.start();
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // Waits, with the event loop running, so that a lock held here can answer.
    static bool ended(QProcess& process, int timeoutMs = 30000)
    {
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    }

    test::TempFolder folder;
};

} // namespace

TEST_F(SecondStartTest, ASecondStartAsksTheRunningCopyToShowItselfAndLeavesTheFileAlone)
{
    DataFileLock running(dataFile());
    ASSERT_EQ(running.acquire(), DataFileLock::Outcome::Owned);
    QSignalSpy asked(&running, &DataFileLock::showRequested);

    QProcess second;
    start(second);
    ASSERT_TRUE(ended(second)) << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(asked.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(dataFile())) << "the second start made or opened the data file";
}

TEST_F(SecondStartTest, ARunningProgramHoldsItsFileAndAKilledOnesLockDoesNotBlockTheNextStart)
{
    QProcess first;
    start(first);
    const QString lockFile = dataFile() + QStringLiteral(".lock");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(lockFile) && QFileInfo::exists(dataFile()); }, 30000));
    ASSERT_EQ(first.state(), QProcess::Running);

    // The real program as the second start: it ends at once, and the first runs on.
    QProcess second;
    start(second);
    ASSERT_TRUE(ended(second));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    DataFileLock here(dataFile());
    EXPECT_EQ(here.acquire(), DataFileLock::Outcome::HeldByRunningCopy);

    // Killed, it leaves its lock behind; that lock is taken over.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(lockFile));
    DataFileLock next(dataFile());
    EXPECT_EQ(next.acquire(), DataFileLock::Outcome::Owned);
}

TEST_F(SecondStartTest, AStartOnAnotherDataFileIsNotAffected)
{
    test::TempFolder other;
    DataFileLock elsewhere(other.path(QStringLiteral("jnh.dat")));
    ASSERT_EQ(elsewhere.acquire(), DataFileLock::Outcome::Owned);
    QSignalSpy asked(&elsewhere, &DataFileLock::showRequested);

    QProcess program;
    start(program);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(dataFile()); }, 30000))
        << "the start did not open its file";
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_EQ(asked.count(), 0);
    program.kill();
    program.waitForFinished(10000);
}

TEST(DataFileLockTest, OneFileByAnyOfItsPathsIsOneLock)
{
    test::TempFolder folder;
    const QString direct = folder.path(QStringLiteral("a.dat"));
    const QString roundabout = folder.path(QStringLiteral("sub/../a.dat"));
    ASSERT_TRUE(QDir().mkpath(folder.path(QStringLiteral("sub"))));
    EXPECT_EQ(DataFileLock::serverName(direct), DataFileLock::serverName(roundabout));
    EXPECT_NE(DataFileLock::serverName(direct), DataFileLock::serverName(folder.path(QStringLiteral("b.dat"))));

    DataFileLock first(direct);
    ASSERT_EQ(first.acquire(), DataFileLock::Outcome::Owned);
    DataFileLock second(roundabout);
    EXPECT_EQ(second.acquire(), DataFileLock::Outcome::HeldByRunningCopy);
    EXPECT_FALSE(second.askOwnerToShow(300)) << "no event loop runs here to answer"; // and it does not hang
}

// A symbolic link and a hard link to a running copy's file reach the same file: neither the window
// nor the command line opens it beside the running copy.
TEST_F(SecondStartTest, ALinkToTheFileIsTheSameFile)
{
    QProcess first;
    start(first);
    // Until the running copy holds the file it made, by the file's identity too.
    const auto identityLock = [this] {
        return QFileInfo::exists(dataFile())
            && QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/')
                                 + DataFileLock::serverNames(dataFile()).front() + QStringLiteral(".lock"));
    };
    ASSERT_TRUE(QTest::qWaitFor(identityLock, 30000));
    test::TempFolder elsewhere;
    const QString symbolic = elsewhere.path(QStringLiteral("via-symlink.dat"));
    const QString hard = elsewhere.path(QStringLiteral("via-hardlink.dat"));
    ASSERT_TRUE(QFile::link(dataFile(), symbolic));
    ASSERT_EQ(::link(QFile::encodeName(dataFile()).constData(), QFile::encodeName(hard).constData()), 0);
    test::TempFolder cards;
    const QString card = cards.path(QStringLiteral("a.vcf"));
    QFile file(card);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Link\r\nEND:VCARD\r\n");
    file.close();

    for (const QString& path : {symbolic, hard}) {
        SCOPED_TRACE(path.toStdString());
        QProcess line;
        start(line, {}, {QStringLiteral("--import"), QStringLiteral("txl"), card, QStringLiteral("--data"), path});
        ASSERT_TRUE(ended(line));
        EXPECT_EQ(line.exitCode(), 3) << line.readAllStandardError().toStdString();
    }
    // A second window whose data file is a hard link to the running copy's: it shows that copy and ends.
    const QString twin = elsewhere.path(QStringLiteral("via-hardlink"));
    ASSERT_TRUE(QFile::copy(program(), twin));
    QProcess second;
    start(second, twin);
    ASSERT_TRUE(ended(second));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(10000);
}

TEST(DataFileLockTest, LinksToOneFileShareItsLock)
{
    test::TempFolder folder;
    test::TempFolder other;
    const QString direct = folder.path(QStringLiteral("a.dat"));
    QFile file(direct);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString symbolic = other.path(QStringLiteral("s.dat"));
    const QString hard = other.path(QStringLiteral("h.dat"));
    ASSERT_TRUE(QFile::link(direct, symbolic));
    ASSERT_EQ(::link(QFile::encodeName(direct).constData(), QFile::encodeName(hard).constData()), 0);
    EXPECT_EQ(DataFileLock::resolvedPath(symbolic), QFileInfo(direct).canonicalFilePath());
    EXPECT_EQ(DataFileLock::serverName(symbolic), DataFileLock::serverName(direct));
    EXPECT_EQ(DataFileLock::serverNames(hard).front(), DataFileLock::serverNames(direct).front());

    DataFileLock first(direct);
    ASSERT_EQ(first.acquire(), DataFileLock::Outcome::Owned);
    for (const QString& path : {symbolic, hard}) {
        DataFileLock second(path);
        EXPECT_EQ(second.acquire(), DataFileLock::Outcome::HeldByRunningCopy) << path.toStdString();
    }
    // A refused hard link leaves no lock of its own behind that would block a later start.
    EXPECT_FALSE(QFileInfo::exists(hard + QStringLiteral(".lock")));
}
