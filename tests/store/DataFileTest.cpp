/*
 * Creates data files in a temporary folder, opens them again, and checks both the stored content
 * and the messages given for files that are turned away. The fixture builds a complete file or one
 * with a single table altered, and its refusal check compares the file's bytes before and after
 * the attempt. Content is read back through cursors or statements on the opened Database, which
 * has to outlive them. The last tests run SQL on a working connection, for the matching functions
 * and for the wording of errors met there.
 */
#include "support/SeedData.h"
#include "store/file/DataFile.h"
#include "store/engine/Schema.h"
#include "store/cursor/TableCursor.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

using namespace jnh;
using namespace jnh::store;
using jnh::test::readAll;
using jnh::test::testKey;
using jnh::test::writeAll;

namespace {

class DataFileTest : public ::testing::Test {
protected:
    QString makeNewFile(const QString& name = QStringLiteral("notes.dat"))
    {
        const QString path = folder.path(name);
        createDataFile(path, testKey(), test::seedContent());
        return path;
    }

    // A file with the key and every table, but one table made by the given SQL instead.
    QString makeFileWith(const QString& table, const QString& createSql)
    {
        const QString path = folder.path(QStringLiteral("odd.dat"));
        // Closes when the function returns, so the caller opens the path with a connection of its
        // own.
        Database db(path, testKey(), Database::Mode::Create);
        for (const TableDef& def : schemaTables()) {
            if (def.name == table) {
                // An empty createSql leaves the table out altogether; otherwise the given SQL
                // takes the table's turn in the schema's order.
                if (!createSql.isEmpty())
                    db.exec(createSql);
            } else {
                db.exec(createTableSql(def));
            }
        }
        return path;
    }

    // Passes only if opening with the test key throws a DbError whose message contains
    // messagePart. An exception of another type is not caught here and fails the test itself.
    void expectRefused(const QString& path, const QString& messagePart)
    {
        const QByteArray before = readAll(path);
        try {
            openDataFile(path, testKey());
            // This failure is not fatal, so the checks after the try block still run and show
            // whether the file was touched.
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const DbError& error) {
            EXPECT_TRUE(error.message().contains(messagePart))
                << error.message().toStdString() << " lacks " << messagePart.toStdString();
        }
        EXPECT_EQ(readAll(path), before) << "the refused file was changed";
        // SQLite names its rollback journal after the database with -journal added, so one left
        // here would be the trace of a begun write.
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
    }

    // GoogleTest makes a new fixture object for each test, so file names need to be distinct only
    // within one test.
    test::TempFolder folder;
};

TEST_F(DataFileTest, NewFileIsEncryptedOwnerOnlyAndComplete)
{
    const QString path = makeNewFile();
    const QByteArray bytes = readAll(path);
    // The header of a plain SQLite file is 16 bytes long, the text below and a closing zero byte,
    // so a shorter file would prove nothing.
    ASSERT_GT(bytes.size(), 16);
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    // Only the read and write bits of group and others are compared, and none may be set; the
    // owner's bits are masked out.
    EXPECT_EQ(QFileInfo(path).permissions()
                  & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    // Hidden files count too, so a scratch file with a leading dot would be noticed. The one entry
    // is the data file itself.
    EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden).size(), 1) << "scratch file left behind";

    auto db = openDataFile(path, testKey()); // checks every table and column
    TableCursor user(tables::kUser);
    user.setDatabase(db.get());
    user.open();
    EXPECT_EQ(user.text(QStringLiteral("密码")), test::seedContent().passwordDigest);

    TableCursor groups(tables::kContactGroups);
    groups.setDatabase(db.get());
    groups.open();
    // The last check of this test needs a second row, a real group besides 全部.
    ASSERT_GE(groups.recordCount(), 2);
    EXPECT_EQ(groups.text(QStringLiteral("分组")), kAllGroups);
    EXPECT_EQ(groups.integer(QStringLiteral("fz")), 0);

    TableCursor settings(tables::kSettings);
    settings.setDatabase(db.get());
    settings.open();
    EXPECT_EQ(settings.integer(QStringLiteral("width")), 965);
    EXPECT_EQ(settings.integer(QStringLiteral("height")), 736);
    // The names height and Height give different values, 736 and -12, so a lookup by name has to
    // respect letter case.
    EXPECT_EQ(settings.integer(QStringLiteral("Height")), -12);
    EXPECT_EQ(settings.integer(QStringLiteral("活动窗口")), 0);
    EXPECT_EQ(settings.text(QStringLiteral("通讯录搜索字段")), QStringLiteral("综合"));
    // The chosen group is a real group other than "全部", so adding works at once.
    groups.moveBy(settings.integer(QStringLiteral("通讯录分组")));
    // The cursor stood on 全部, the first row, before the move, so a stored 0 would have left it
    // there and failed this check.
    EXPECT_NE(groups.text(QStringLiteral("分组")), kAllGroups);
}

TEST_F(DataFileTest, ABareNewFileStillHasItsSettingsRow)
{
    // Content that sets nothing (the benchmarks' own files): the settings row with its defaults.
    const QString path = folder.path(QStringLiteral("bare.dat"));
    createDataFile(path, testKey(), NewDataFileContent{});
    const std::unique_ptr<Database> db = openDataFile(path, testKey());
    // A count gives one row even for an empty table, so the step succeeds either way and the
    // number itself has to be checked.
    Statement count = db->prepare(QStringLiteral("SELECT count(*) FROM 初始化"));
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 1);
}

TEST_F(DataFileTest, NewFileNeverReplacesAnExistingOne)
{
    const QString path = folder.path(QStringLiteral("notes.dat"));
    writeAll(path, "precious");
    // The eight bytes are no database, so it is the mere presence of a file that has to stop the
    // creation.
    EXPECT_THROW(createDataFile(path, testKey(), test::seedContent()), DbError);
    EXPECT_EQ(readAll(path), QByteArray("precious"));
}

TEST_F(DataFileTest, NewFileInAFolderThatCannotHoldOneFails)
{
    writeAll(folder.path(QStringLiteral("plain")), "x");
    // The parent is a file, so no folder of that name can hold notes.dat.
    const QString path = folder.path(QStringLiteral("plain/notes.dat"));
    try {
        createDataFile(path, testKey(), test::seedContent());
        ADD_FAILURE() << "created a file under a plain file";
    } catch (const DbError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("无法"))) << error.message().toStdString();
    }
}

// Each refusal names the file and the cause in Chinese, keeps the engine's text after it for
// support, and leaves the file as it was.
TEST_F(DataFileTest, RefusesFilesItCannotUseAndLeavesThemAlone)
{
    const QString good = makeNewFile();
    const QString plain = folder.path(QStringLiteral("plain.dat"));
    {
        // Another program's file: plain SQLite, written through an attachment with an empty key.
        Database scratch(folder.path(QStringLiteral("scratch.dat")), testKey(), Database::Mode::Create);
        scratch.exec(QStringLiteral("ATTACH DATABASE ? AS plain KEY ''"), {plain});
        scratch.exec(QStringLiteral("CREATE TABLE plain.t (x)"));
        // Detaching, and then closing scratch at the end of the block, finishes the writing before
        // the file's bytes are read.
        scratch.exec(QStringLiteral("DETACH DATABASE plain"));
    }
    // Without this header the foreign.dat case would not be testing a plain SQLite file.
    ASSERT_TRUE(readAll(plain).startsWith("SQLite format 3"));
    // One refusal: make puts something at the path it is given, or nothing, and the two texts are
    // parts the error message must contain.
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        QString cause;
        QString engineText; // empty: the cause is ours alone
    };
    // Garbage, another key and a plain SQLite file all fail decryption alike, so one wording
    // covers the three.
    const QString notOurs = QStringLiteral("不是本程序的数据文件，或是用另一个密钥建立的");
    const QString engineNotADatabase = QStringLiteral("file is encrypted or is not a database");
    // The truncated file is the first 5000 bytes of one made with the right key, so it is reported
    // as damaged, not as foreign. A file of 0 bytes, a folder and a missing path each have a cause
    // of their own.
    const std::vector<Case> cases = {
        {"garbage.dat", [](const QString& p) { writeAll(p, QByteArray(5000, 'x')); }, notOurs, engineNotADatabase},
        {"other-key.dat",
         [](const QString& p) {
             createDataFile(p, FileKey("abcdefghijklmnop", FileKey::kProgramKeyIterations), test::seedContent());
         },
         notOurs, engineNotADatabase},
        {"foreign.dat", [&](const QString& p) { writeAll(p, readAll(plain)); }, notOurs, engineNotADatabase},
        {"truncated.dat", [&](const QString& p) { writeAll(p, readAll(good).left(5000)); }, QStringLiteral("已损坏"),
         QString()},
        {"empty.dat", [](const QString& p) { writeAll(p, QByteArray()); }, QStringLiteral("是空的（0 字节）"),
         QString()},
        {"folder.dat", [](const QString& p) { QDir().mkdir(p); }, QStringLiteral("不是文件"), QString()},
        {"missing.dat", [](const QString&) {}, QStringLiteral("找不到数据文件"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.path(QString::fromLatin1(c.name));
        c.make(path);
        // Each call opens the path anew and compares the bytes again, so the refusal also has to
        // be repeatable.
        expectRefused(path, QDir::toNativeSeparators(path));
        expectRefused(path, c.cause);
        if (!c.engineText.isEmpty())
            expectRefused(path, c.engineText);
    }
}

TEST_F(DataFileTest, NamesTheMissingTableOrColumn)
{
    expectRefused(makeFileWith(tables::kSite, QString()), QStringLiteral("缺少表“网站收藏”"));
    // The helper uses the same file name every time, so the first file is removed to let the
    // second start from nothing.
    QFile::remove(folder.path(QStringLiteral("odd.dat")));
    // Here the table exists, so the check has to go on to its columns; 备注 is not among the four
    // given.
    expectRefused(
        makeFileWith(
            tables::kContact,
            QStringLiteral("CREATE TABLE 通讯录 (id INTEGER PRIMARY KEY, 姓名 TEXT, 分组 INTEGER, 筛选 BOOLEAN)")),
        QStringLiteral("表“通讯录”缺少列“备注”"));
}

TEST_F(DataFileTest, MatchingFunctionsWorkInStatements)
{
    const QString path = makeNewFile();
    auto db = openDataFile(path, testKey());
    db->exec(QStringLiteral("INSERT INTO 备忘录 (标题, 分组, 筛选) VALUES (?, 1, 0)"), {QStringLiteral("It's 100%")});
    db->exec(QStringLiteral("INSERT INTO 备忘录 (标题, 分组, 筛选) VALUES (?, 1, 0)"), {QStringLiteral("其它")});
    // The bound text holds a quote and a capital S, and still has to be found inside "It's 100%":
    // the match ignores case.
    db->exec(QStringLiteral("UPDATE 备忘录 SET 筛选=1 WHERE jnh_contains(标题, ?)"), {QStringLiteral("'S 1")});
    Statement count = db->prepare(QStringLiteral("SELECT count(*) FROM 备忘录 WHERE 筛选 AND jnh_equals(标题, ?)"));
    // Parameters are numbered from 1, result columns from 0.
    count.bind(1, QStringLiteral("it's 100%"));
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 1);
}

} // namespace

TEST_F(DataFileTest, TheEnginesEnglishIsExplainedInChineseForFailuresMetWhileWorking)
{
    Database db(makeNewFile(), testKey());
    // Makes SQLite refuse writes on this connection alone, while the file itself stays writable.
    db.exec(QStringLiteral("PRAGMA query_only=1"));
    try {
        db.exec(QStringLiteral("UPDATE 用户表 SET 用户='x'"));
        ADD_FAILURE() << "the write went through";
    } catch (const DbError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("数据文件不能写入"))) << error.message().toStdString();
        // The engine's own English is kept at the end of the message, after the Chinese
        // explanation.
        EXPECT_TRUE(error.message().endsWith(QStringLiteral("attempt to write a readonly database")));
    }
    // A refusal worded by the file itself is shown as it stands.
    db.exec(QStringLiteral("PRAGMA query_only=0"));
    // Creating a trigger is itself a write, so query_only had to be switched off first. The
    // trigger fires for each updated row, so it needs the row that a new file has in 用户表.
    db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON 用户表 BEGIN SELECT RAISE(ABORT, '拒绝'); END"));
    try {
        db.exec(QStringLiteral("UPDATE 用户表 SET 用户='x'"));
        ADD_FAILURE() << "the write went through";
    } catch (const DbError& error) {
        // Compared as a whole: neither an explanation nor engine text may be added.
        EXPECT_EQ(error.message(), QStringLiteral("拒绝"));
    }
}
