/*
 * Starts copies of the two built executables as child processes and judges them by exit status,
 * standard output, standard error and what is left in files. The fixture prepares one temporary
 * folder per test with the executables and a data file of one contact; each test then goes through
 * run() or runAs(), which pass arguments and piped input and collect the result. Database
 * connections opened by the tests are closed again before the next child needs the file. A derived
 * fixture adds a CalDAV/CardDAV server for syncing, so a sync is checked on both sides: the
 * messages and what the server lists.
 */
#include "session/DataFileLock.h"
#include "session/DataFileSession.h"
#include "session/FirstStart.h"
#include "store/engine/Database.h"
#include "store/file/Backups.h"
#include "store/file/DataFile.h"
#include "support/RadicaleServer.h"
#include "support/SelfSignedServer.h"
#include "support/TempFolder.h"
#include "support/Text.h"
#include "sync/SyncState.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace jnh;
using jnh::test::s;

namespace {

// The real program run from the command line, as a script or cron runs it: no display at all.
class CommandLineTest : public ::testing::Test {
protected:
    // Failures are noted with EXPECT because googletest's fatal ASSERT macros return from the
    // function and cannot be used in a constructor. The contact goes in after the file is created,
    // so a test that counts contacts in this file starts from one. The connection is local and
    // ends with the constructor, before a child process opens the file.
    CommandLineTest()
    {
        EXPECT_TRUE(QFile::copy(QStringLiteral(JNH_PROGRAM), program()));
        EXPECT_TRUE(QFile::copy(QStringLiteral(JNH_CLI), cli()));
        store::createDataFile(dataFile(), test::testKey(), app::firstStartContent());
        store::Database db(dataFile(), test::testKey());
        db.exec(s(u"INSERT INTO 通讯录 (姓名, 手机, 生日, 分组, 筛选) VALUES ('张三', '139', '1990-05-17', 2, 0)"));
    }

    // The copy stands in the same folder as jnh.dat, and that is how runs without --data find
    // their file: the built program in its own folder would not see the test's data.
    QString program() const { return folder.path(QStringLiteral("jnh")); }
    // The command line's own executable, beside the program whose data file it takes.
    QString cli() const { return folder.path(QStringLiteral("jnh-cli")); }
    // Tests name this file with --data in some runs and leave the option out in others; both reach
    // the same file.
    QString dataFile() const { return folder.path(QStringLiteral("jnh.dat")); }

    // What one child process left behind. A status of -1 means that it crashed or was never
    // collected, which no expected status equals. Both texts are trimmed at the ends, so a last
    // line has no newline to match.
    struct Run {
        int status = -1;
        QString out;
        QString err;
    };
    // Input is what a user would type, one line per question; left empty, the child finds standard
    // input at its end at once.
    Run run(const QStringList& arguments, const QByteArray& input = {}) const
    {
        return runAs(program(), arguments, input);
    }
    // Starts the executable, hands over the whole input before any question is asked, waits for
    // the end and then reads both channels. A process that does not start or finish in time is
    // reported as a failure of the test, not thrown.
    Run runAs(const QString& executable, const QStringList& arguments, const QByteArray& input = {}) const
    {
        QProcess process;
        // The rest of the environment is kept, so that the child still finds its libraries.
        // QT_QPA_PLATFORM goes as well as the display variables: a value set for the test run,
        // such as offscreen, would let a child open a window unnoticed.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR")); // as under cron or ssh
        process.setProcessEnvironment(environment);
        // Relative names in the arguments, such as out.vcf or none.dat, are resolved here, so the
        // tests look for them through folder.path().
        process.setWorkingDirectory(folder.path(QString()));
        process.start(executable, arguments);
        EXPECT_TRUE(process.waitForStarted(10000));
        process.write(input);
        // QProcess closes the channel once the written input is sent. Without this a child asking
        // for one more password than the input holds would wait until the time limit instead of
        // meeting the end of input.
        process.closeWriteChannel();
        // The event loop runs, so that a lock held here can answer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
        Run result;
        // The exit code has a meaning only after a normal exit, so a crash is kept apart as -1.
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        result.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
        return result;
    }
    // Reads the file directly instead of asking the program, so a wrong message cannot hide a
    // wrong result. The key must be the one the file was created with. The statement is declared
    // after the connection and so is destroyed before it, and both are gone on return.
    static int contacts(const QString& file, const store::FileKey& key)
    {
        store::Database db(file, key);
        store::Statement count = db.prepare(s(u"SELECT count(*) FROM 通讯录"));
        count.step();
        return int(count.integer(0));
    }

    // googletest builds a new fixture for each test, so no test sees the files or contacts of
    // another.
    test::TempFolder folder;
};

// A round trip: the contact is exported from one file and imported into a second one, then
// imported again to show that a repeated import adds nothing.
TEST_F(CommandLineTest, ExportsAndImportsWithoutADisplay)
{
    const Run exported = run({QStringLiteral("--export"), QStringLiteral("txl"), QStringLiteral("out.vcf")});
    EXPECT_EQ(exported.status, 0) << exported.err.toStdString();
    EXPECT_EQ(exported.out, s(u"导出 1 条到 out.vcf"));
    EXPECT_EQ(exported.err, QString()); // nothing but its own messages, even without a runtime folder
    EXPECT_TRUE(test::readAll(folder.path(QStringLiteral("out.vcf"))).contains(s(u"FN:张三").toUtf8()));

    // A fresh file without contacts, so the first import has to add the card and the count of 1 at
    // the end can come only from it.
    const QString other = folder.path(QStringLiteral("other.dat"));
    store::createDataFile(other, test::testKey(), app::firstStartContent());
    // The book is named by its Chinese title here and by txl in the export above: both names are
    // accepted. The options may also come before the command.
    const QStringList import = {QStringLiteral("--data"), other, QStringLiteral("--import"), s(u"通讯录"),
                                QStringLiteral("out.vcf")};
    const Run first = run(import);
    EXPECT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, s(u"导入 1 条，跳过 0 条（已存在）"));
    const Run again = run(import);
    EXPECT_EQ(again.out, s(u"导入 0 条，跳过 1 条（已存在）"));
    EXPECT_EQ(contacts(other, test::testKey()), 1);
}

TEST_F(CommandLineTest, RefusalsSayWhyAndWriteNothing)
{
    test::writeAll(
        folder.path(QStringLiteral("some.vcf")),
        s(u"BEGIN:VCARD\r\nFN:李四\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:坏\r\nno colon\r\nEND:VCARD\r\n").toUtf8());
    // The statuses are what a script can branch on: 64 for a command line that makes no sense,
    // here an unknown book, 1 for a job that could not be done, and 2 for an import stopped by
    // unreadable entries.
    const struct {
        const char* what;
        QStringList arguments;
        int status;
        const char16_t* says;
    } cases[] = {
        {"no such book",
         {QStringLiteral("--import"), QStringLiteral("xyz"), QStringLiteral("some.vcf")},
         64,
         u"没有叫“xyz”的书"},
        {"no data file",
         {QStringLiteral("--export"), QStringLiteral("txl"), QStringLiteral("o.vcf"), QStringLiteral("--data"),
          QStringLiteral("none.dat")},
         1,
         u"数据文件“none.dat”不存在"},
        {"wrong format",
         {QStringLiteral("--import"), QStringLiteral("bwl"), QStringLiteral("some.vcf")},
         1,
         u"不是这本书能导入的文件"},
        {"unreadable entries",
         {QStringLiteral("--import"), QStringLiteral("txl"), QStringLiteral("some.vcf")},
         2,
         u"some.vcf 第 4 行"},
        {"no such group",
         {QStringLiteral("--import"), QStringLiteral("txl"), QStringLiteral("some.vcf"), QStringLiteral("--group"),
          QStringLiteral("无")},
         1,
         u"没有叫“无”的分组"},
    };
    // The contact count is checked after each refusal, not once at the end. For the unreadable
    // entries it also shows that an import is all or nothing: the good card before the bad one is
    // not added either.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Run result = run(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(result.err.contains(QString::fromUtf16(c.says))) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_EQ(contacts(dataFile(), test::testKey()), 1);
    }
    // Opening a database file that is not there commonly creates it; naming a missing data file
    // must not leave an empty one behind.
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("none.dat"))));
    // The same file with the option: the good card is added, the bad one is counted in the
    // message, and the status is 0 instead of 2. The contacts go from 1 to 2.
    const Run skipping = run({QStringLiteral("--import"), QStringLiteral("txl"), QStringLiteral("some.vcf"),
                              QStringLiteral("--skip-unreadable")});
    EXPECT_EQ(skipping.status, 0);
    EXPECT_EQ(skipping.out, s(u"导入 1 条，跳过 0 条（已存在），1 条无法读取"));
    EXPECT_EQ(contacts(dataFile(), test::testKey()), 2);
}

// A lock held by another process has its own status, 3, so that a script can tell "try later" from
// a failure.
TEST_F(CommandLineTest, RefusedWhileTheProgramHasTheFile)
{
    // The test process plays the running program. The lock must be owned before the child starts,
    // or the refusal would prove nothing, and it is held until the end of the test.
    app::DataFileLock running(dataFile());
    ASSERT_EQ(running.acquire(), app::DataFileLock::Outcome::Owned);
    const Run result = run({QStringLiteral("--export"), QStringLiteral("txl"), QStringLiteral("out.vcf")});
    EXPECT_EQ(result.status, 3);
    EXPECT_TRUE(result.err.contains(s(u"正由运行中的锦囊盒使用"))) << result.err.toStdString();
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("out.vcf"))));
}

// A file under a password asks for it (from standard input here, hidden on a terminal).
TEST_F(CommandLineTest, AFileUnderAPasswordAsksForIt)
{
    // A second file beside the usual one, with its key derived from a password. It has no
    // contacts, hence the 0 in the export's message; the point is that the file opened.
    const QString locked = folder.path(QStringLiteral("locked.dat"));
    store::createDataFile(locked, app::DataFileSession::passwordKey(QStringLiteral("pw")), app::firstStartContent());
    const QStringList exportAll = {QStringLiteral("--export"), QStringLiteral("txl"), QStringLiteral("x.csv"),
                                   QStringLiteral("--data"), locked};
    const Run right = run(exportAll, "pw\n");
    EXPECT_EQ(right.status, 0) << right.err.toStdString();
    EXPECT_EQ(right.out, s(u"导出 0 条到 x.csv"));
    // Three wrong answers end the run. The message followed by a newline is found twice, after the
    // first and the second answer; the captured text is trimmed, so one standing at the very end
    // would not be counted.
    const Run wrong = run(exportAll, "a\nb\nc\n");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_TRUE(wrong.err.contains(s(u"密码错误"))) << wrong.err.toStdString();
    // Said before the password is asked again, each on a line of its own: a script reads no prompt.
    EXPECT_EQ(wrong.err.count(s(u"密码错误。\n")), 2) << wrong.err.toStdString();
    EXPECT_FALSE(wrong.err.contains(s(u"的密码："))) << wrong.err.toStdString();
}

// Without any display: the usage and the version at once; a wrong command line is refused with the
// usage and never opens the window.
TEST_F(CommandLineTest, HelpVersionAndWrongOptionsNeedNoDisplay)
{
    // A null text means that the channel is not checked for that case. A lone --data with a file
    // is refused too, since it names no job, and so are two jobs in one command.
    const struct {
        QStringList arguments;
        int status;
        const char16_t* out;
        const char16_t* err;
    } cases[] = {
        {{QStringLiteral("--help")}, 0, u"用法：", nullptr},
        {{QStringLiteral("-h")}, 0, u"用法：", nullptr},
        {{QStringLiteral("--version")}, 0, u"锦囊盒 ", nullptr},
        {{QStringLiteral("--frobnicate")}, 64, nullptr, u"不认识的选项“--frobnicate”"},
        {{QStringLiteral("--data")}, 64, nullptr, u"“--data”后面缺少内容"},
        {{QStringLiteral("--data"), QStringLiteral("jnh.dat")}, 64, nullptr, u"用法："},
        {{QStringLiteral("--export"), QStringLiteral("txl"), QStringLiteral("o.vcf"), QStringLiteral("--group"),
          s(u"家人")},
         64,
         nullptr,
         u"--group 只用于导入"},
        {{QStringLiteral("--sync"), QStringLiteral("--user"), QStringLiteral("a")},
         64,
         nullptr,
         u"只用于 --sync-account"},
        {{QStringLiteral("--sync-account"), QStringLiteral("https://dav.example.com")}, 64, nullptr, u"需要 --user"},
        {{QStringLiteral("--sync"), QStringLiteral("--export"), QStringLiteral("txl"), QStringLiteral("o.vcf")},
         64,
         nullptr,
         u"一次只能做一件事"},
    };
    for (const auto& c : cases) {
        // Both executables must answer alike, so each case runs twice, once through each.
        for (const QString& executable : {program(), cli()}) {
            SCOPED_TRACE((executable + QLatin1Char(' ') + c.arguments.join(QLatin1Char(' '))).toStdString());
            const Run result = runAs(executable, c.arguments);
            EXPECT_EQ(result.status, c.status) << result.err.toStdString();
            if (c.out) {
                EXPECT_TRUE(result.out.startsWith(QString::fromUtf16(c.out))) << result.out.toStdString();
            }
            if (c.err) {
                // A refusal has to give its own reason as well as the usage; the usage alone would
                // not tell a user what was wrong.
                EXPECT_TRUE(result.err.contains(QString::fromUtf16(c.err))) << result.err.toStdString();
                EXPECT_TRUE(result.err.contains(s(u"用法："))) << result.err.toStdString();
            }
        }
    }
    // Two of the refused commands name o.vcf as their output: a command line is checked before any
    // work starts.
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("o.vcf"))));
}

// The command line's own executable works on the program's data file as the program does.
TEST_F(CommandLineTest, TheCommandLinesOwnExecutableTakesTheProgramsFile)
{
    const QStringList exportAll = {QStringLiteral("--export"), QStringLiteral("txl"), QStringLiteral("x.vcf")};
    const Run byProgram = run(exportAll);
    ASSERT_EQ(byProgram.status, 0) << byProgram.err.toStdString();
    // Moves the first result aside. Both runs write x.vcf, and without this the second would
    // replace it and leave nothing to compare.
    QFile::rename(folder.path(QStringLiteral("x.vcf")), folder.path(QStringLiteral("program.vcf")));
    const Run byCli = runAs(cli(), exportAll);
    ASSERT_EQ(byCli.status, 0) << byCli.err.toStdString();
    EXPECT_EQ(byCli.out, byProgram.out);
    QFile a(folder.path(QStringLiteral("program.vcf")));
    QFile b(folder.path(QStringLiteral("x.vcf")));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Compared byte for byte, so a difference in order or line ends counts as well.
    EXPECT_EQ(a.readAll(), b.readAll());
}

// A file whose first page is damaged refuses every key; a copy made under the same password opens
// with it, so the password was right and the file is said to be damaged, not the password wrong.
TEST_F(CommandLineTest, ADamagedFileIsToldFromAWrongPassword)
{
    const QString locked = folder.path(QStringLiteral("locked.dat"));
    const store::FileKey key = app::DataFileSession::passwordKey(QStringLiteral("pw"));
    store::createDataFile(locked, key, app::firstStartContent());
    // The copy has to be made before the damage: it is the intact witness that lets the program
    // test the password.
    store::backups::makeCopy(locked, key, QDateTime::currentDateTime());
    {
        // The block closes the file, which writes out the buffered bytes before the child reads
        // it.
        QFile file(locked);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(64)); // past the salt, which the copy shares
        // Overwrites bytes 64 to 575. The size of the file does not change, so only its content
        // can give the damage away.
        file.write(QByteArray(512, '\x5a'));
    }
    const QStringList exportAll = {QStringLiteral("--export"), QStringLiteral("txl"), QStringLiteral("x.csv"),
                                   QStringLiteral("--data"), locked};
    // The password fails on the file but opens the copy, so the file is to blame.
    const Run right = runAs(cli(), exportAll, "pw\n");
    EXPECT_EQ(right.status, 1);
    EXPECT_TRUE(right.err.contains(s(u"已损坏"))) << right.err.toStdString();
    // These open neither the file nor the copy, so the damage stays unmentioned and the answer is
    // a wrong password, although the file is in fact damaged.
    const Run wrong = runAs(cli(), exportAll, "a\nb\nc\n");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_TRUE(wrong.err.contains(s(u"密码错误"))) << wrong.err.toStdString();
    EXPECT_FALSE(wrong.err.contains(s(u"已损坏"))) << wrong.err.toStdString();
}

} // namespace

namespace {

// The sync from the command line, against a real server.
class SyncCommandLineTest : public CommandLineTest {
protected:
    // Done here and not in a constructor because ASSERT may be used: if the server did not start
    // or has no collections, the test body is skipped instead of failing at each step.
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        ASSERT_TRUE(server.makeCollections());
    }
    // Names only the server, not its collections, so the program has to find the address book and
    // the task list itself.
    QStringList setAccount(const QString& file) const
    {
        return {QStringLiteral("--sync-account"), server.url().toString(),  QStringLiteral("--user"),
                test::RadicaleServer::user(),     QStringLiteral("--data"), file};
    }
    // With Depth 1 the answer lists the collection and its direct members. Counting ".vcf<", a
    // name directly before a closing tag, leaves out the collection's own entry.
    int itemsOnServer() const
    {
        const auto answer = server.request("PROPFIND", QStringLiteral("/alice/contacts/"), {}, {{"Depth", "1"}});
        return int(QString::fromUtf8(answer.body).count(QStringLiteral(".vcf<")));
    }

    // Constructed after the base fixture, so the data file exists by then, and destroyed before
    // the folder.
    test::RadicaleServer server;
};

// One account goes through its life in order: set up, first sync, a sync with nothing to do,
// refused passwords, and a server that is gone. Later steps rely on the account and the sync state
// stored by the earlier ones.
TEST_F(SyncCommandLineTest, SetsTheAccountByDiscoveryAndSyncs)
{
    const Run account = run(setAccount(dataFile()), "secret\n");
    ASSERT_EQ(account.status, 0) << account.err.toStdString();
    EXPECT_TRUE(
        account.out.contains(s(u"通讯录：通讯录（") + server.url(QStringLiteral("/alice/contacts/")).toString()))
        << account.out.toStdString();
    EXPECT_TRUE(account.out.contains(s(u"备忘录：任务（"))) << account.out.toStdString();
    // No secret store answers here, and the file has no password: it is asked each time.
    EXPECT_TRUE(account.out.contains(s(u"每次同步时输入"))) << account.out.toStdString();

    const QStringList syncIt = {QStringLiteral("--sync"), QStringLiteral("--data"), dataFile()};
    // The one contact of the fixture is what is sent. The same command again sends 0, which shows
    // that the file remembers what the server already has.
    const Run first = run(syncIt, "secret\n");
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, s(u"同步：收到 0 条，发出 1 条，冲突 0 条"));
    EXPECT_EQ(itemsOnServer(), 1);
    EXPECT_EQ(run(syncIt, "secret\n").out, s(u"同步：收到 0 条，发出 0 条，冲突 0 条"));

    // A wrong password is asked again once, then the sync fails naming the server.
    const Run wrong = run(syncIt, "a\nb\nc\n");
    // Three passwords are offered but the refusal is printed once: the second refusal ends the run
    // with the error that names the server, and the third line is not needed.
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.err.count(s(u"服务器拒绝了密码。")), 1) << wrong.err.toStdString();
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("127.0.0.1"))) << wrong.err.toStdString();
    EXPECT_FALSE(wrong.err.contains(s(u"的密码："))) << wrong.err.toStdString();
    EXPECT_TRUE(wrong.err.startsWith(s(u"服务器拒绝了密码。\n"))) << wrong.err.toStdString();
    // Standard input at its end is an empty password, which this server refuses; then there is none.
    const Run none = run(syncIt);
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.err.startsWith(s(u"服务器拒绝了密码。\n"))) << none.err.toStdString();
    EXPECT_TRUE(none.err.contains(s(u"没有输入密码"))) << none.err.toStdString();
    EXPECT_FALSE(none.err.contains(s(u"的密码："))) << none.err.toStdString();

    // With the server stopped the same command must report the connection, not the password,
    // though both end with status 1.
    server.kill();
    const Run down = run(syncIt, "secret\n");
    EXPECT_EQ(down.status, 1);
    EXPECT_TRUE(down.err.contains(s(u"连不上服务器 127.0.0.1"))) << down.err.toStdString();
}

// A home server that asks for no password: a script syncs with standard input at its end.
TEST_F(CommandLineTest, AServerWithoutAPasswordSyncsWithNothingOnStandardInput)
{
    // Neither run below is given input, so a question the program insisted on would end it with an
    // error.
    test::RadicaleServer open{test::RadicaleServer::WithoutPasswords{}};
    ASSERT_TRUE(open.isRunning()) << open.error().toStdString();
    ASSERT_TRUE(open.makeCollections());
    const Run account = run({QStringLiteral("--sync-account"), open.url().toString(), QStringLiteral("--user"),
                             test::RadicaleServer::user(), QStringLiteral("--data"), dataFile()});
    ASSERT_EQ(account.status, 0) << account.err.toStdString();
    const Run synced = run({QStringLiteral("--sync"), QStringLiteral("--data"), dataFile()});
    ASSERT_EQ(synced.status, 0) << synced.err.toStdString();
    EXPECT_EQ(synced.out, s(u"同步：收到 0 条，发出 1 条，冲突 0 条"));
    EXPECT_EQ(synced.err, QString()); // no prompt where no one reads it
}

// A home server with a certificate of its own (which refuses the password): trusted only by its
// fingerprint, given on the command line.
TEST_F(CommandLineTest, TheCertificateOfOnesOwnServerIsTrustedByItsFingerprint)
{
    test::SelfSignedServer home;
    ASSERT_TRUE(home.isListening());
    const QString fingerprint = home.fingerprint();
    const QStringList setAccount = {QStringLiteral("--sync-account"), home.url().toString(),
                                    QStringLiteral("--user"),         QStringLiteral("alice"),
                                    QStringLiteral("--data"),         dataFile()};

    // The refusal contains the complete option with the fingerprint, ready to be added to the same
    // command once the user has compared it.
    const Run refused = run(setAccount, "pw\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--trust-certificate ") + fingerprint))
        << refused.err.toStdString();
    // The colons are taken out to show that the plain digits are accepted too. The run still ends
    // with 1, but the 401 comes from the server itself: the connection got past the certificate
    // and failed at the password.
    const Run trusted = run(
        setAccount + QStringList{QStringLiteral("--trust-certificate"), QString(fingerprint).remove(QLatin1Char(':'))},
        "pw\n");
    EXPECT_EQ(trusted.status, 1);
    EXPECT_TRUE(trusted.err.contains(QStringLiteral("401"))) << trusted.err.toStdString();
    EXPECT_FALSE(trusted.err.contains(s(u"证书"))) << trusted.err.toStdString();
    // One value is too short, the other has the right length but a G, which is no hexadecimal
    // digit. Both are faults of the command line, hence 64 and not 1, and no password is supplied.
    for (const QString& notOne : {QStringLiteral("AB:CD"), QString(fingerprint).replace(0, 1, QLatin1Char('G'))}) {
        const Run wrong = run(setAccount + QStringList{QStringLiteral("--trust-certificate"), notOne});
        EXPECT_EQ(wrong.status, 64) << notOne.toStdString();
        EXPECT_TRUE(wrong.err.contains(s(u"64 个十六进制数字"))) << wrong.err.toStdString();
    }
}

// Two passwords are in play and are read in a fixed order: the data file's first, since the
// account is inside it, then the server's.
TEST_F(SyncCommandLineTest, AFileUnderAPasswordKeepsTheSyncPasswordAndAnAccountIsNeeded)
{
    const QString locked = folder.path(QStringLiteral("locked.dat"));
    store::createDataFile(locked, app::DataFileSession::passwordKey(QStringLiteral("pw")), app::firstStartContent());
    const QStringList syncIt = {QStringLiteral("--sync"), QStringLiteral("--data"), locked};
    const Run noAccount = run(syncIt, "pw\n");
    EXPECT_EQ(noAccount.status, 1);
    EXPECT_TRUE(noAccount.err.contains(s(u"没有同步账户"))) << noAccount.err.toStdString();

    // Both collections are given by address this time, so the account does not depend on
    // discovery.
    QStringList named = setAccount(locked);
    named << QStringLiteral("--addressbook") << server.url(QStringLiteral("/alice/contacts/")).toString()
          << QStringLiteral("--tasks") << server.url(QStringLiteral("/alice/tasks/")).toString();
    const Run account = run(named, "pw\nsecret\n");
    ASSERT_EQ(account.status, 0) << account.err.toStdString();
    EXPECT_TRUE(account.out.contains(s(u"密码保存在数据文件里"))) << account.out.toStdString();
    // The one line opens the file. The server's password has to come out of the file, or the sync
    // would find the input at its end and fail.
    const Run synced = run(syncIt, "pw\n"); // the file's password only
    EXPECT_EQ(synced.status, 0) << synced.err.toStdString();
    EXPECT_EQ(synced.out, s(u"同步：收到 0 条，发出 0 条，冲突 0 条"));

    // Without encryption the password would cross the network readable, so an http address of this
    // kind is refused with a hint at https. The command line itself is well formed, hence 1 and
    // not 64.
    const Run plain = run({QStringLiteral("--sync-account"), QStringLiteral("http://dav.example.com/"),
                           QStringLiteral("--user"), QStringLiteral("a"), QStringLiteral("--data"), locked},
                          "pw\nsecret\n");
    EXPECT_EQ(plain.status, 1);
    EXPECT_TRUE(plain.err.contains(QStringLiteral("https"))) << plain.err.toStdString();
}

} // namespace

namespace {

// A password typed into the server's address is never kept or shown; a sync that would empty a
// book refuses until the user allows it.
TEST_F(SyncCommandLineTest, APasswordInTheAddressIsDroppedAndAnEmptiedBookNeedsTheOption)
{
    // The address becomes user:password@host. There is no --user below, so the user name has to
    // come from the address, while the password that counts is the one on standard input.
    QUrl withPassword = server.url();
    withPassword.setUserName(test::RadicaleServer::user());
    withPassword.setPassword(QStringLiteral("pass-in-url"));
    const Run account = run(
        {QStringLiteral("--sync-account"), withPassword.toString(), QStringLiteral("--data"), dataFile()}, "secret\n");
    ASSERT_EQ(account.status, 0) << account.err.toStdString();
    EXPECT_FALSE((account.out + account.err).contains(QStringLiteral("pass-in-url")));
    EXPECT_TRUE(account.err.contains(s(u"服务器地址里的密码没有用"))) << account.err.toStdString();
    {
        // Looks at what was stored: the user in its own field and the server address without name
        // or password. The block also closes the connection before the next run.
        store::Database db(dataFile(), test::testKey());
        const std::optional<sync::Account> kept = sync::readAccount(db);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->user, test::RadicaleServer::user());
        EXPECT_EQ(kept->server, server.url().toString());
        // Seven more contacts beside the fixture's one make the 8 that the messages and counts
        // below refer to.
        for (int i = 0; i < 7; ++i)
            db.exec(QStringLiteral("INSERT INTO 通讯录 (姓名, 分组, 筛选) VALUES ('甲%1', 2, 0)").arg(i));
    }
    const QStringList syncIt = {QStringLiteral("--sync"), QStringLiteral("--data"), dataFile()};
    ASSERT_EQ(run(syncIt, "secret\n").status, 0);
    ASSERT_EQ(itemsOnServer(), 8);

    const auto listing = server.request("PROPFIND", QStringLiteral("/alice/contacts/"), {}, {{"Depth", "1"}});
    // Takes the path out of each href, with or without a namespace prefix on the tag, if it ends
    // in .vcf, so the collection itself is not deleted. The paths are percent-encoded in the
    // listing and decoded for the request.
    static const QRegularExpression href(QStringLiteral("<(?:\\w+:)?href>([^<]*\\.vcf)</"));
    for (const QRegularExpressionMatch& m : href.globalMatch(QString::fromUtf8(listing.body)))
        ASSERT_EQ(server.request("DELETE", QUrl::fromPercentEncoding(m.captured(1).toUtf8())).status, 200);

    // All 8 entries known from the last sync are missing on the server. Taken literally that would
    // delete 8 contacts here, so the sync stops, names the numbers and the option, and leaves the
    // file's 8 contacts alone.
    const Run refused = run(syncIt, "secret\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(s(u"服务器上的通讯录里 8 条中的 8 条不见了"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--allow-mass-delete"))) << refused.err.toStdString();
    EXPECT_EQ(contacts(dataFile(), test::testKey()), 8);

    // With the option the deletion is carried out. That the count drops from 8 to 0 also shows
    // that the refused run did not forget what had been synced; otherwise the contacts would look
    // new and be sent again.
    QStringList allowed = syncIt;
    allowed << QStringLiteral("--allow-mass-delete");
    const Run deleted = run(allowed, "secret\n");
    EXPECT_EQ(deleted.status, 0) << deleted.err.toStdString();
    EXPECT_EQ(contacts(dataFile(), test::testKey()), 0);
}

} // namespace
