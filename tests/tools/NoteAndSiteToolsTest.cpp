/*
 * Runs the tools of the knowledge and site books in the real main window: filling titles, saving
 * and copying notes, switching a site's flag, opening sites and exporting flagged ones as shortcut
 * files. Tests insert rows with note() and site(), choose the tab and group with setting(), call
 * start(), and then use choose(), which triggers a named item and waits for its work to end.
 * Outcomes are read from the cursors, a second database connection, the files written and the
 * recorded effects. The final test checks the text of shortcut files alone, without a window.
 */
#include "store/engine/Schema.h"
#include "support/ProgramFixture.h"
#include "support/Text.h"
#include "tools/Favorites.h"
#include "ui/WorkProgress.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTableView>
#include <QContextMenuEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace jnh;
using jnh::test::s;

namespace {

// The encoding expected of saved notes and shortcut files; comparing bytes also catches a changed
// line ending.
QByteArray gb(const QString& text)
{
    return QStringEncoder("GB18030").encode(text);
}

// The knowledge and site books' tools in the real main window, driven by their named items.
class NoteAndSiteToolsTest : public test::ProgramFixture {
protected:
    // Moves the working directory of the whole process into the test folder, so that a file
    // written under a relative name lands where the tests look for it.
    NoteAndSiteToolsTest() { QDir::setCurrent(folder.path(QString())); }

    // Title and content are variants so that a test can store a real NULL with QVariant() as well
    // as an empty text.
    void note(const QVariant& title, const QVariant& content, int group = 1)
    {
        db->exec(QStringLiteral("INSERT INTO 葵花宝典 (标题, 内容, 分组, 筛选) VALUES (?, ?, ?, 0)"),
                 {title, content, group});
    }
    void site(const QString& name, const QString& address, bool flagged, int group)
    {
        db->exec(QStringLiteral("INSERT INTO 网站收藏 (网站, 网址, 是否生成收藏夹, 分组, 筛选) VALUES (?, ?, ?, ?, 0)"),
                 {name, address, flagged ? 1 : 0, group});
    }

    template <class T = QWidget> T* find(const char* name)
    {
        T* control = window->findChild<T*>(QString::fromLatin1(name));
        // An EXPECT, because ASSERT can only be used in functions that return void. The name is
        // printed, which tells which control was missing.
        EXPECT_TRUE(control) << name;
        return control;
    }
    // The item's work done, also what it runs behind the window.
    void choose(const char* item)
    {
        find<QAction>(item)->trigger();
        // Its box over the window goes once the work has ended and its ending has run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->findChild<ui::WorkProgress*>(); }, 20000));
    }
    void showTab(int index) { find<QTabWidget>("Page")->setCurrentIndex(index); }
    void chooseGroup(const char* combo, const QString& name)
    {
        auto* box = find<QComboBox>(combo);
        box->setCurrentIndex(box->findText(name));
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so it is sent by hand to let the window react to the new group.
        Q_EMIT box->activated(box->currentIndex());
    }
    store::TableCursor& notes() { return data.book(books::KnowledgeBook).records; }
    store::TableCursor& sites() { return data.book(books::SiteBook).records; }

    QStringList storedTitles()
    {
        // Reads through a connection of its own, so the titles come from the data file and not
        // from what the window's cursor holds. A title that is still NULL shows up as '<null>' and
        // cannot pass for an empty one.
        store::Database check(dataFile(), test::testKey());
        store::Statement select = check.prepare(
            QStringLiteral("SELECT ifnull(标题, '<null>') FROM 葵花宝典 ORDER BY id"));
        QStringList titles;
        while (select.step())
            titles << select.text(0);
        return titles;
    }
};

TEST_F(NoteAndSiteToolsTest, TitlesAreFilledOnlyWhereEmptyFromTheFirstLine)
{
    // The five rows cover an empty title, a single space, NULL, an empty title without content,
    // and a title already set. The space counts as a title and stays. The NULL row's content
    // begins with a line break, so its first line, and with it the title, is empty.
    note(QString(), s(u"第一行\r\n第二行"));
    note(QStringLiteral(" "), s(u"有标题"));
    note(QVariant(), s(u"\r\n换行开头"));
    note(QString(), QString());
    note(s(u"已有"), s(u"不动"));
    setting(s(u"活动窗口"), 2);
    start();
    notes().first();
    // Puts the cursor on the third row, away from both ends, so that the check of recNo() shows
    // that the tool returns to where it started.
    notes().moveBy(2);
    const int before = notes().recNo();
    choose("khbdshchbt");
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(storedTitles(), (QStringList{s(u"第一行"), QStringLiteral(" "), QString(), QString(), s(u"已有")}));
    EXPECT_EQ(notes().recNo(), before);
}

TEST_F(NoteAndSiteToolsTest, OnAnEmptyViewTheToolsDoNothing)
{
    setting(s(u"活动窗口"), 2);
    start();
    choose("khbdshchbt");
    choose("khbd_fzhdjqb");
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(notes().recordCount(), 0);
}

TEST_F(NoteAndSiteToolsTest, WithWordWrapTheTitleIsTheFirstShownLine)
{
    // 200 equal characters without a line break: with wrapping off they are a single line, and the
    // title becomes the whole paragraph.
    const QString paragraph = QString(200, QChar(0x5B57));
    note(QString(), paragraph);
    setting(s(u"活动窗口"), 2);
    setting(s(u"自动换行"), false);
    start();
    choose("khbdshchbt");
    EXPECT_EQ(storedTitles().first(), paragraph);

    // Empties the title directly in the file, since the tool would leave a filled one alone. The
    // connection is then closed again, and reread() below brings the change into the window's
    // cursor.
    db = std::make_unique<store::Database>(dataFile(), test::testKey());
    db->exec(QStringLiteral("UPDATE 葵花宝典 SET 标题=''"));
    db.reset();
    QTest::mouseClick(find<QCheckBox>("CheckBox_zdhh"), Qt::LeftButton); // wrap on
    notes().reread();
    choose("khbdshchbt");
    const QString wrapped = storedTitles().first();
    // Where the first line breaks depends on the font and the width of the box, so the title is
    // only required to be a shorter, non-empty beginning of the paragraph.
    EXPECT_FALSE(wrapped.isEmpty());
    EXPECT_LT(wrapped.size(), paragraph.size());
    EXPECT_TRUE(paragraph.startsWith(wrapped));
}

TEST_F(NoteAndSiteToolsTest, ANoteBecomesATextFileNamedAfterItsTitle)
{
    note(s(u"笔记"), s(u"一\r\n二"));
    setting(s(u"活动窗口"), 2);
    start();
    choose("shchtxt");
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(test::readAll(folder.path(s(u"笔记.txt"))), gb(s(u"一\r\n二")));
    // Where it went, with the full path, beside the grid; no box to dismiss.
    EXPECT_EQ(effects.tips, QStringList{s(u"已保存为 ") + QDir::toNativeSeparators(folder.path(s(u"笔记.txt")))});
    EXPECT_EQ(effects.tipPlaces, QStringList{QStringLiteral("DBGrid_khbd_bg")});
    EXPECT_TRUE(effects.informations.isEmpty());

    // A title that cannot be a file name writes nothing anywhere.
    for (const char16_t* title : {u"a/b", u"a\\b", u"a:b", u"a*b", u"a?b", u"a\"b", u"a<b", u"a>b", u"a|b", u"../up"}) {
        SCOPED_TRACE(QString::fromUtf16(title).toStdString());
        // Errors are cleared in each round so that exactly one is expected. The tips are not, so
        // their count stays at the one from the successful save above.
        effects.errors.clear();
        notes().edit();
        notes().setValue(s(u"标题"), QString::fromUtf16(title));
        notes().post();
        // Listed after the post, so that only what the tool itself does can make a difference to
        // the folder.
        const QStringList before = QDir(folder.path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        choose("shchtxt");
        ASSERT_EQ(effects.errors.size(), 1);
        EXPECT_EQ(effects.tips.size(), 1); // a failure says nothing was saved, and nothing else
        EXPECT_TRUE(effects.errors.front().startsWith(QStringLiteral("Cannot create file \"")));
        EXPECT_TRUE(effects.errors.front().contains(QString::fromUtf16(title) + QStringLiteral(".txt\". ")));
        // An equal listing shows that not even an empty or partly named file is left, such as an
        // “a” from “a:b”.
        EXPECT_EQ(QDir(folder.path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
}

TEST_F(NoteAndSiteToolsTest, CopyPutsTheWholeContentOnTheClipboard)
{
    QString content;
    for (int i = 0; i < 200; ++i)
        content += QStringLiteral("line %1\n").arg(i);
    note(s(u"长"), content);
    setting(s(u"活动窗口"), 2);
    start();
    choose("khbd_fzhdjqb");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), content);
    // After copying, the content box has the focus with its cursor at the start and nothing
    // selected, so the copy leaves no marked text behind.
    auto* box = find<QPlainTextEdit>("DBMemo_khbd_nr");
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->textCursor().position(), 0);
    EXPECT_FALSE(box->textCursor().hasSelection());
}

TEST_F(NoteAndSiteToolsTest, ARightClickIntoTheCurrentCellsEditorOpensTheColumnsMenu)
{
    note(s(u"甲"), s(u"内容"));
    site(s(u"新闻"), QStringLiteral("news.cn"), true, 1);
    // Group 1 is chosen in both books, the group of the two rows above, so that each grid has a
    // cell to edit.
    setting(s(u"葵花宝典分组"), 1);
    setting(s(u"网站收藏分组"), 1);
    start();
    for (const auto& [tab, gridName, menuName] : {std::tuple{2, "DBGrid_khbd_bg", "PopupMenu_khbdshchbt"},
                                                  std::tuple{3, "DBGrid_sites_bg", "PopupMenu_wzhshc"}}) {
        SCOPED_TRACE(gridName);
        showTab(tab);
        auto* grid = find<QTableView>(gridName);
        grid->setFocus();
        grid->edit(grid->model()->index(0, 0));
        // Opening the editor moves the focus into it, which is how it is found here; the check on
        // the viewport below makes sure that it belongs to this grid.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor) << "no cell editor opened";
        ASSERT_TRUE(grid->viewport()->isAncestorOf(editor));
        auto* menu = find<QMenu>(menuName);
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(3, 3), editor->mapToGlobal(QPoint(3, 3)));
        // The event goes to the editor, not to the grid, since a line edit would otherwise answer
        // it with its own menu. sendEvent() returns after the event is handled, so the grid's menu
        // can be checked at once.
        QApplication::sendEvent(editor, &rightClick);
        EXPECT_TRUE(menu->isVisible());
        menu->hide();
        // Menus are top-level widgets, so a second one opened by the editor would be found in this
        // list.
        const QWidgetList windows = QApplication::topLevelWidgets();
        EXPECT_FALSE(std::any_of(windows.cbegin(), windows.cend(), [menu](QWidget* w) {
            return w != menu && qobject_cast<QMenu*>(w) && w->isVisible();
        })) << "the editor's own menu opened";
    }
}

TEST_F(NoteAndSiteToolsTest, TheFlagItemShowsAndSwitchesTheFlagAndTheSiteOpens)
{
    site(s(u"新闻"), QStringLiteral("news.cn"), true, 1);
    setting(s(u"活动窗口"), 3);
    start();
    auto* menu = find<QMenu>("PopupMenu_wzhshc");
    // The check mark is brought up to date when the menu is about to show. Emitting the signal
    // does that without opening the menu, and it has to be repeated after each switch.
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(find<QAction>("menuitem_shcj")->isChecked());
    choose("menuitem_shcj");
    EXPECT_FALSE(sites().boolean(s(u"是否生成收藏夹")));
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(find<QAction>("menuitem_shcj")->isChecked());
    choose("menuitem_shcj");
    EXPECT_TRUE(sites().boolean(s(u"是否生成收藏夹")));

    choose("wzhshc_dakai");
    QTest::mouseClick(find<QLabel>("Label_sites_wzh"), Qt::LeftButton);
    EXPECT_EQ(effects.openedUrls,
              (QList<QUrl>{QUrl(QStringLiteral("http://news.cn")), QUrl(QStringLiteral("http://news.cn"))}));
}

TEST_F(NoteAndSiteToolsTest, TheFavoritesExportWritesTheFlaggedSitesOfTheView)
{
    // Four flagged sites in groups 3, 1, 2 and 1, and 不要 without the flag, which must not be
    // exported. The group's number becomes the name of the folder under Favorites.
    site(s(u"新闻"), QStringLiteral("news.cn"), true, 3);
    site(s(u"工具"), QStringLiteral("https://tool.cn"), true, 1);
    site(s(u"不要"), QStringLiteral("no.cn"), false, 1);
    site(s(u"另一个"), QStringLiteral("other.cn"), true, 2);
    site(s(u"阿里"), QStringLiteral("ali.cn"), true, 1);
    setting(s(u"活动窗口"), 3);
    setting(s(u"网站收藏分组"), 0); // 全部
    const QString home = folder.path(QStringLiteral("home"));
    QDir().mkpath(home);
    effects.favoritesFolder = home;
    start();
    // An existing shortcut keeps its other lines.
    QDir().mkpath(home + QStringLiteral("/Favorites/1"));
    test::writeAll(home + s(u"/Favorites/1/工具.url"),
                   gb(s(u"[DEFAULT]\r\nBASEURL=x\r\n[InternetShortcut]\r\nURL=old\r\nIconIndex=0\r\n")));
    sites().first();
    sites().moveBy(1);
    const int before = sites().recNo();
    choose("wzhshc_tjshcj");
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(test::readAll(home + s(u"/Favorites/3/新闻.url")),
              gb(QStringLiteral("[InternetShortcut]\r\nURL=news.cn\r\n")));
    EXPECT_EQ(
        test::readAll(home + s(u"/Favorites/1/工具.url")),
        gb(QStringLiteral("[DEFAULT]\r\nBASEURL=x\r\n[InternetShortcut]\r\nURL=https://tool.cn\r\nIconIndex=0\r\n")));
    EXPECT_FALSE(QFile::exists(home + s(u"/Favorites/1/不要.url")));
    EXPECT_TRUE(QFile::exists(home + s(u"/Favorites/2/另一个.url")));
    EXPECT_EQ(sites().recNo(), before);

    // A group chosen: only its flagged sites; a name that is no file name stops the export there.
    QDir(home + QStringLiteral("/Favorites")).removeRecursively();
    chooseGroup("DBLookupComboBox_sitesfz", s(u"常用")); // key 1
    sites().first();
    // Searches by name because the order of the view is not that of insertion: 阿里 was inserted
    // after 工具 but is exported before it. The loop relies on the row being in the chosen group.
    while (sites().text(s(u"网站")) != s(u"工具"))
        sites().next();
    sites().edit();
    sites().setValue(s(u"网站"), QStringLiteral("../escape"));
    sites().post();
    choose("wzhshc_tjshcj");
    ASSERT_EQ(effects.errors.size(), 1);
    EXPECT_TRUE(effects.errors.front().startsWith(QStringLiteral("Unable to write to ")));
    // Both places where “../escape” could have ended up are checked, one and two levels above the
    // group's folder.
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/Favorites/escape.url")));
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/escape.url")));
    EXPECT_FALSE(QFile::exists(home + s(u"/Favorites/3/新闻.url")));
    EXPECT_TRUE(QFile::exists(home + s(u"/Favorites/1/阿里.url")));   // written before the refused row stays
    EXPECT_EQ(sites().text(s(u"网站")), QStringLiteral("../escape")); // the failing row stays current
}

TEST_F(NoteAndSiteToolsTest, NoReadableHomeIsAClearErrorAndNothingIsWritten)
{
    site(s(u"新闻"), QStringLiteral("news.cn"), true, 1);
    setting(s(u"活动窗口"), 3);
    effects.favoritesFolder = folder.path(QStringLiteral("no-such-home"));
    start();
    choose("wzhshc_tjshcj");
    ASSERT_EQ(effects.errors.size(), 1);
    EXPECT_TRUE(effects.errors.front().contains(s(u"收藏夹没有导出")));
    // The missing home folder is not created on the way to the error.
    EXPECT_FALSE(QFileInfo::exists(folder.path(QStringLiteral("no-such-home"))));
}

TEST(FavoritesTest, ShortcutTexts)
{
    // Three starting points: no text gives a new section, a text without the section gets it at
    // the end, and a section without an address gets the URL line straight after its heading,
    // before IconFile.
    EXPECT_EQ(tools::shortcutWithAddress({}, QStringLiteral("a.cn")), QByteArray("[InternetShortcut]\r\nURL=a.cn\r\n"));
    EXPECT_EQ(tools::shortcutWithAddress("[Other]\r\nk=v\r\n", QStringLiteral("a.cn")),
              QByteArray("[Other]\r\nk=v\r\n[InternetShortcut]\r\nURL=a.cn\r\n"));
    EXPECT_EQ(tools::shortcutWithAddress("[InternetShortcut]\r\nIconFile=i\r\n", QStringLiteral("a.cn")),
              QByteArray("[InternetShortcut]\r\nURL=a.cn\r\nIconFile=i\r\n"));
}

} // namespace
