// The end of the desktop session: a signal or a logout runs the closing save; what a refused save
// cannot keep is written beside the data file and told of at the next start.
#include "session/FirstStart.h"
#include "store/engine/Database.h"
#include "store/file/DataFile.h"
#include "support/ProgramFixture.h"
#include "support/Text.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace jnh;
using jnh::test::s;

namespace {

// Runs the window in a child process, since a real signal sent to the test's own process would hit
// the test runner. The child takes the executable's path and puts its data file beside it, so both
// paths lie in one scratch folder; no program needs to exist at executable().
class SessionEndChildTest : public ::testing::Test {
protected:
    QString executable() const { return folder.path(QStringLiteral("jnh")); }
    QString dataFile() const { return folder.path(QStringLiteral("jnh.dat")); }

    // Starts the child, has it type `text` into a new memo, then sends it `signalNumber`.
    void typeThenSignal(const QString& text, int signalNumber)
    {
        QProcess child;
        child.start(QStringLiteral(JNH_SESSION_END_CHILD), {executable(), text});
        ASSERT_TRUE(child.waitForStarted(10000));
        QDeadlineTimer deadline(30000);
        // Output may arrive in pieces, so this waits until a whole line is there. The time left is
        // kept at 1 ms or more because a negative timeout would wait without end; once the
        // deadline has passed, the wait fails and the loop ends.
        while (!child.canReadLine() && child.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
        }
        ASSERT_TRUE(child.canReadLine()) << child.readAllStandardError().toStdString();
        ASSERT_EQ(child.readLine(), QByteArray("typed\n"));
        ::kill(pid_t(child.processId()), signalNumber);
        ASSERT_TRUE(child.waitForFinished(30000));
        // A process killed by the signal's default action would be reported as CrashExit, so a
        // normal exit shows that the signal was handled.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitCode(), 0);
    }

    // Counts memos with exactly this content over a connection of its own, opened after the child
    // has ended, so it sees what really reached the file.
    int storedMemos(const QString& content) const
    {
        store::Database db(dataFile(), test::testKey());
        store::Statement count = db.prepare(QStringLiteral("SELECT count(*) FROM 备忘录 WHERE 内容=?"));
        count.bind(1, content);
        count.step();
        return int(count.integer(0));
    }

    QStringList recoveryFiles() const
    {
        return QDir(folder.path(QStringLiteral(".")))
            .entryList({QStringLiteral("jnh.dat.recovered-*.txt")}, QDir::Files);
    }

    test::TempFolder folder;
};

TEST_F(SessionEndChildTest, ATerminationSignalRunsTheClosingSave)
{
    // The three rounds share one folder and one data file. The signal's number in the text, such
    // as 15 for SIGTERM, keeps a memo saved in an earlier round from being counted for a later
    // one.
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        const QString text = s(u"退出前输入的内容 ") + QString::number(signalNumber);
        typeThenSignal(text, signalNumber);
        EXPECT_EQ(storedMemos(text), 1);
    }
    // Saves that succeeded must leave no recovery file.
    EXPECT_TRUE(recoveryFiles().isEmpty());
}

TEST_F(SessionEndChildTest, ARefusedSaveKeepsTheTextBesideTheFile)
{
    // The file is made here rather than by the child, because the trigger has to be in place
    // before the child types.
    store::createDataFile(dataFile(), test::testKey(), app::firstStartContent());
    {
        store::Database db(dataFile(), test::testKey());
        // The new memo is written at "增加"; what is typed into it afterwards is refused.
        db.exec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON 备忘录 BEGIN SELECT RAISE(ABORT, '磁盘已满'); END"));
    }
    const QString text = s(u"满盘时输入的内容");
    typeThenSignal(text, SIGTERM);
    EXPECT_EQ(storedMemos(text), 0);
    const QStringList kept = recoveryFiles();
    ASSERT_EQ(kept.size(), 1);
    QFile file(folder.path(kept.front()));
    // Qt reports the current user's rights as well as the owner's. With the user bits masked out,
    // exactly owner read and write must remain, so group and others get nothing.
    EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    // The recovery file holds the text under its field's name as well as the reason the save was
    // refused.
    EXPECT_TRUE(written.contains(s(u"内容：") + text)) << written.toStdString();
    EXPECT_TRUE(written.contains(s(u"磁盘已满"))) << written.toStdString();
}

class RecoveryFileTest : public test::ProgramFixture {};

TEST_F(RecoveryFileTest, TheNextStartTellsOfItOnce)
{
    const QString kept = dataFile() + QStringLiteral(".recovered-20261214-120000.txt");
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    start();
    // The message may come after start() has returned, once the event loop runs, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !effects.informations.isEmpty(); }, 5000));
    ASSERT_EQ(effects.informations.size(), 1);
    EXPECT_TRUE(effects.informations.front().contains(QDir::toNativeSeparators(kept)));

    stopAndReopenFile();
    effects.informations.clear();
    start();
    // Gives a late message time to appear, as an empty list checked straight away would prove
    // little.
    QTest::qWait(50);
    EXPECT_TRUE(effects.informations.isEmpty());
}

} // namespace
