/*
 * Runs the program from start-up to closing against real data files, good and bad, and ends with
 * the settings made for the application as a whole. A test shapes the file or adds a trigger
 * first, then starts the program, since start-up is what reads the file. Errors and questions are
 * collected in the recording effects instead of being shown, and answers to questions are queued
 * there beforehand. Where a test asks what was saved, it destroys the window first and reads the
 * file over a new connection.
 */
#include "window/Application.h"
#include "window/MainWindow.h"
#include "support/ProgramFixture.h"
#include "store/file/DataFile.h"
#include "store/engine/Schema.h"
#include "support/RecordingEffects.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include "support/Text.h"

using namespace jnh;

using jnh::test::s;

namespace {

// The real program started as the entry starts it; each test makes or seeds the data file it needs.
class MainWindowTest : public test::ProgramFixture {
protected:
    // Counts over its own connection, so an edit that is merely pending in a cursor is not
    // counted. The title is bound as a parameter and needs no quoting.
    int storedMemos(const QString& title)
    {
        store::Database check(dataFile(), test::testKey());
        store::Statement count = check.prepare(QStringLiteral("SELECT count(*) FROM 备忘录 WHERE 标题=?"));
        count.bind(1, title);
        count.step();
        return int(count.integer(0));
    }
};

TEST_F(MainWindowTest, FirstStartMakesTheDataFileAndShowsTheBooksAndTheTopRow)
{
    // The fixture provides a data file, which has to go for this to be a first start.
    removeDataFile();
    ASSERT_TRUE(startUp());
    window->show(); // not yet painted: the caption is still the plain one
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(dataFile()));
    EXPECT_EQ(window->windowTitle(), s(u"锦囊盒"));

    auto* page = window->findChild<QTabWidget*>(QStringLiteral("Page"));
    ASSERT_TRUE(page);
    const QStringList names{QStringLiteral("TabSheet_bwl"), QStringLiteral("TabSheet_txl"),
                            QStringLiteral("TabSheet_khbd"), QStringLiteral("TabSheet_wzhshc")};
    const QStringList captions{s(u"备忘录"), s(u"通讯录"), s(u"葵花宝典"), s(u"网站收藏")};
    ASSERT_EQ(page->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(page->widget(i)->objectName(), names[i]);
        EXPECT_EQ(page->tabText(i), captions[i]);
    }
    // Clicking a tab must not take the keyboard focus.
    EXPECT_EQ(page->tabBar()->focusPolicy(), Qt::NoFocus);

    struct Control {
        const char16_t* name;
        const char16_t* caption;
        const char16_t* hint;
    };
    const std::vector<Control> row = {
        {u"CheckBox_zdhh", u"自动换行", u""},     {u"CheckBox_qm", u"最前面", u"使窗口保持在最前面"},
        {u"Button_fz", u"分组", u"设置分组"},     {u"Button_zt", u"字体", u"设置字体"},
        {u"Button_ys", u"压缩", u"压缩数据文件"}, {u"Button_yh", u"用户", u"修改用户名"},
        {u"Button_mm", u"密码", u"修改密码"},     {u"Button_lk", u"离开", u"马上回来"},
        {u"Button_gy", u"关于", u"关于锦囊盒"},   {u"Button_tch", u"退出", u"退出系统"},
    };
    QWidget* previous = nullptr;
    for (const Control& c : row) {
        auto* control = window->findChild<QAbstractButton*>(s(c.name));
        ASSERT_TRUE(control) << s(c.name).toStdString();
        EXPECT_EQ(control->text(), s(c.caption));
        EXPECT_EQ(control->toolTip(), s(c.hint));
        EXPECT_TRUE(control->isVisible());
        if (previous) { // keyboard focus goes left to right along the row
            // The neighbour must be the very next widget in Qt's focus chain, so another widget
            // slipped in between would fail even if it were hidden.
            EXPECT_EQ(previous->nextInFocusChain(), control) << s(c.name).toStdString();
        }
        previous = control;
    }
    // The last button ends 3 pixels from the client edge.
    auto* quit = window->findChild<QPushButton*>(QStringLiteral("Button_tch"));
    // right() is the last pixel inside the button, so 1 is added to get its edge.
    EXPECT_EQ(quit->geometry().right() + 1, window->width() - 3);
}

TEST_F(MainWindowTest, StartUpActivatesTheFifteenCursorsInOrderAndCanRunAgain)
{
    QStringList order;
    // The listeners are connected before start-up, because the cursors open during it. They hold a
    // reference to order, which is why the list is emptied later instead of being replaced.
    for (store::TableCursor* cursor : data.cursorsInActivationOrder())
        QObject::connect(cursor, &store::TableCursor::opened, [&order, cursor] { order << cursor->objectName(); });
    ASSERT_TRUE(startUp());
    const QStringList expected = {
        QStringLiteral("ADOTable_yhb"),   QStringLiteral("ADOTable_chshh"),   QStringLiteral("ADOTable_fz"),
        QStringLiteral("ADOTable_bwl"),   QStringLiteral("ADOTable_bwlfz"),   QStringLiteral("ADOTable_bwlzhdfz"),
        QStringLiteral("ADOTable_txl"),   QStringLiteral("ADOTable_txlfz"),   QStringLiteral("ADOTable_txlzhdfz"),
        QStringLiteral("ADOTable_khbd"),  QStringLiteral("ADOTable_khbdfz"),  QStringLiteral("ADOTable_khbdzhdfz"),
        QStringLiteral("ADOTable_sites"), QStringLiteral("ADOTable_sitesfz"), QStringLiteral("ADOTable_siteszhdfz"),
    };
    EXPECT_EQ(order, expected);
    EXPECT_EQ(data.groupDialogTable().tableName(), store::tables::kMemoGroups);
    // The record-group list leaves out "全部".
    store::TableCursor& recordGroups = data.book(1).recordGroups;
    EXPECT_EQ(recordGroups.filterText(), s(u"分组<>'全部'"));
    // Exactly one row fewer than the full group list, so the filter drops that entry and nothing
    // else.
    EXPECT_EQ(recordGroups.recordCount(), data.book(1).groups.recordCount() - 1);

    // A second run reopens everything and sees what the first one saved.
    store::TableCursor& memo = data.book(0).records;
    memo.insert();
    memo.setValue(s(u"标题"), s(u"保留"));
    memo.setValue(s(u"分组"), 1); // the group a new data file shows
    memo.post();
    order.clear();
    // Calls the window's own start-up on the program already running, so every cursor has to open
    // a second time in the same order.
    window->startUp();
    EXPECT_EQ(order, expected);
    EXPECT_EQ(memo.recordCount(), 1);
    EXPECT_EQ(memo.text(s(u"标题")), s(u"保留"));
}

TEST_F(MainWindowTest, ClosingSavesPendingEditsOfEveryBook)
{
    start();
    // One new record is left unposted in book 0 and another in book 3, each with only a text
    // column filled in, so closing has to save more than the book in front.
    for (const auto& [book, column] : {std::pair{0, s(u"标题")}, std::pair{3, s(u"网站")}}) {
        store::TableCursor& records = data.book(book).records;
        records.insert();
        records.setValue(column, s(u"未保存的文字"));
    }
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Button_tch")), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(effects.errors.isEmpty());
    // The window is destroyed before the file is read, so what is counted below was saved by
    // closing and does not depend on a window still being alive.
    window.reset();
    EXPECT_EQ(storedMemos(s(u"未保存的文字")), 1);
    store::Database check(dataFile(), test::testKey());
    store::Statement sites = check.prepare(QStringLiteral("SELECT 网站 FROM 网站收藏"));
    // Without a row there is no text to read, so a missing record stops the test here.
    ASSERT_TRUE(sites.step());
    EXPECT_EQ(sites.text(0), s(u"未保存的文字"));
}

TEST_F(MainWindowTest, RefusedSaveKeepsTheWindowOpenWithItsData)
{
    // Only an insert with this one title is refused, so the same record can be saved later under
    // another title.
    db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON 备忘录 WHEN NEW.标题='坏' "
                            "BEGIN SELECT RAISE(ABORT, '拒绝保存'); END"));
    start();
    store::TableCursor& memo = data.book(0).records;
    memo.insert();
    memo.setValue(s(u"标题"), s(u"坏"));
    // The error offers to close without saving; "取消" keeps the window and what was typed.
    effects.confirmAnswers = {false};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(effects.confirmations.size(), 1);
    const QString question = effects.confirmations.front();
    EXPECT_TRUE(question.startsWith(s(u"拒绝保存"))) << question.toStdString();
    EXPECT_TRUE(question.contains(s(u"“备忘录”中正在编辑、尚未保存的记录"))) << question.toStdString();
    // Only books with unsaved records are named in the question, and the address book has none.
    EXPECT_FALSE(question.contains(s(u"“通讯录”")));
    // The cursor is still inserting, so the typed record survived the refused save and can be
    // corrected.
    EXPECT_EQ(memo.state(), store::TableCursor::State::Insert);

    memo.setValue(s(u"标题"), s(u"好"));
    EXPECT_TRUE(window->close());
    window.reset();
    EXPECT_EQ(storedMemos(s(u"好")), 1);
    // The second close saved without trouble, so no further question was asked.
    EXPECT_EQ(effects.confirmations.size(), 1);
}

TEST_F(MainWindowTest, ARefusedSaveCanCloseWithoutSavingWhenTheUserSaysSo)
{
    // This trigger has no condition: no memo can be inserted at all, so closing can succeed only
    // by giving the record up.
    db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON 备忘录 "
                            "BEGIN SELECT RAISE(ABORT, '磁盘已满'); END"));
    start();
    store::TableCursor& memo = data.book(0).records;
    memo.insert();
    memo.setValue(s(u"标题"), s(u"丢弃"));
    effects.confirmAnswers = {true};
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    window.reset();
    // The window closed although the save failed, and the record must not have reached the file.
    EXPECT_EQ(storedMemos(s(u"丢弃")), 0);
}

TEST_F(MainWindowTest, FailedStartUpShowsTheErrorAndLeavesTheFileAsItWas)
{
    removeDataFile();
    // Builds a file that opens with the right key and has the other tables in order, so the
    // missing memo column is the only thing start-up can object to.
    const auto missingColumn = [this] {
        store::Database made(dataFile(), test::testKey(), store::Database::Mode::Create);
        for (const store::TableDef& table : store::schemaTables()) {
            if (table.name != store::tables::kMemo)
                made.exec(store::createTableSql(table));
        }
        made.exec(QStringLiteral(
            "CREATE TABLE 备忘录 (id INTEGER PRIMARY KEY, 日期 DATE, 标题 TEXT, 分组 INTEGER, 筛选 BOOLEAN)"));
    };
    // A plain SQLite file, and pages of one byte over and over, are no data file under any key: no
    // login is offered for them.
    const auto plainSqlite = [this] {
        // The plain file is made by attaching it to a scratch database. Detaching lets go of it
        // before the program tries to open it.
        store::Database scratch(folder.path(QStringLiteral("scratch.dat")), test::testKey(),
                                store::Database::Mode::Create);
        scratch.exec(QStringLiteral("ATTACH DATABASE ? AS plain KEY ''"), {dataFile()});
        scratch.exec(QStringLiteral("CREATE TABLE plain.t (x)"));
        scratch.exec(QStringLiteral("DETACH DATABASE plain"));
    };
    // Each case pairs a way of making the file with a piece of the error it must lead to.
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[this] { test::writeAll(dataFile(), QByteArray(3000, '\x5a')); }, QStringLiteral("not a database")},
        {[this] { test::writeAll(dataFile(), QByteArray(8192, '\x5a')); }, QStringLiteral("not a database")},
        {plainSqlite, QStringLiteral("not a database")},
        {missingColumn, s(u"缺少列“内容”")},
    };
    for (const auto& [makeFile, message] : cases) {
        // The previous case's file is removed first, since the creators expect to start from
        // nothing.
        QFile::remove(dataFile());
        effects.errors.clear();
        makeFile();
        // The creators close their connections on returning, so these are the bytes of the
        // finished file. Comparing them after the failure shows that start-up neither repaired nor
        // rewrote anything.
        const QByteArray before = test::readAll(dataFile());
        EXPECT_FALSE(startUp());
        ASSERT_EQ(effects.errors.size(), 1);
        EXPECT_TRUE(effects.errors.front().contains(message)) << effects.errors.front().toStdString();
        EXPECT_EQ(test::readAll(dataFile()), before);
        EXPECT_TRUE(loginNamesShown.isEmpty());
    }
}

// A named pipe where the data file should be is refused without anything reading from it (which would
// block for ever and keep the program from ending); a link to nothing is said in Chinese.
TEST_F(MainWindowTest, APipeOrADanglingLinkIsRefusedAndNothingHangs)
{
    removeDataFile();
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dataFile()).constData(), 0600), 0);
    EXPECT_FALSE(startUp());
    ASSERT_EQ(effects.errors.size(), 1);
    EXPECT_TRUE(effects.errors.front().contains(s(u"不是文件"))) << effects.errors.front().toStdString();
    // waitForDone returns false if a pool thread is still busy after 5 seconds, which is how a
    // blocked read would show.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(5000)) << "a thread still reads the pipe";

    QFile::remove(dataFile());
    effects.errors.clear();
    // A symbolic link can be made to a target that does not exist.
    ASSERT_TRUE(QFile::link(folder.path(QStringLiteral("nowhere.dat")), dataFile()));
    EXPECT_FALSE(startUp());
    ASSERT_EQ(effects.errors.size(), 1);
    EXPECT_TRUE(effects.errors.front().contains(s(u"指向的"))) << effects.errors.front().toStdString();
    EXPECT_FALSE(effects.errors.front().contains(QStringLiteral("File exists")));
    // The file must not have been created through the link either.
    EXPECT_FALSE(QFileInfo::exists(folder.path(QStringLiteral("nowhere.dat"))));
}

TEST_F(MainWindowTest, StartUpWhereNoDataFileCanBeMadeFails)
{
    // plain is an ordinary file, so no path below it can be created. That rules out both the
    // program's folder and the user's data folder.
    test::writeAll(folder.path(QStringLiteral("plain")), "x");
    // Nor in the user's data folder, which cannot be made either.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path(QStringLiteral("plain/share"))));
    EXPECT_FALSE(startUp(folder.path(QStringLiteral("plain/jnh.exe"))));
    // The environment belongs to the whole process, so the old value is put back for the tests
    // that follow.
    qputenv("XDG_DATA_HOME", dataHome);
    EXPECT_EQ(effects.errors.size(), 1);
}

} // namespace

namespace {

// X11 window managers and task bars show _NET_WM_NAME, which Qt makes from the caption followed by
// " — " and the application display name whenever one was set. None may be set, so that what the
// window system is given is the caption alone.
TEST(ApplicationTest, NoDisplayNameIsAddedToTheCaptions)
{
    app::setUpApplication();
    // Qt answers with the application name when no display name was set, so equality shows that
    // none was.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
    EXPECT_EQ(QGuiApplication::applicationName(), QStringLiteral("jinnanghe"));
    EXPECT_EQ(QApplication::font().pointSize(), 9);
    // The window carries the program's icon, in the desktop's sizes.
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    // QIcon does not enlarge a pixmap beyond its source, so getting the full 32 pixels means the
    // icon has an image at least that big.
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).size(), QSize(32, 32));
    EXPECT_EQ(icon.availableSizes().size(), 7);
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.jinnanghe.Jinnanghe"));
}

} // namespace
