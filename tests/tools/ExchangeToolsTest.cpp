/*
 * Drives import and export through the main window on a database file, then checks the dialogs,
 * the exported files and the book. A test puts rows and settings in through db, calls start(),
 * queues in effects the file names that the file dialogs will return, and uses runWithDialog to
 * trigger a menu item and answer the dialog it brings up. Results are read after the start through
 * data and window. Tips and error boxes are collected in effects, where the tests look for them.
 */
#include "support/ProgramFixture.h"
#include "support/Text.h"
#include "tools/ExchangeTools.h"
#include "books/Book.h"
#include "store/file/RecycleBin.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace jnh;
using jnh::test::s;

namespace {

// Import and export through the real window's grid menus; the file dialogs answered by the seam,
// the program's own dialogs by pressing their buttons.
class ExchangeToolsTest : public test::ProgramFixture {
protected:
    ExchangeToolsTest()
    {
        // The common starting point is one contact in group 2, with that group chosen and page 1
        // open. The address book therefore shows 张三, and an imported card with the same name and
        // number is one that already exists.
        db->exec(s(u"INSERT INTO 通讯录 (姓名, 手机, 分组, 筛选) VALUES ('张三', '139', 2, 0)"));
        setting(s(u"通讯录分组"), 2);
        setting(s(u"活动窗口"), 1);
    }

    // Runs a menu item, and `answer` on the dialog of that name once it is up.
    void runWithDialog(const char* item, const char* dialogName, const std::function<void(QDialog*)>& answer)
    {
        // Set before `answer` runs, because the answer may let the event loop turn, and another
        // tick of the timer would then answer the same dialog twice.
        bool answered = false;
        QTimer poll;
        poll.callOnTimeout([&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!answered && dialog && dialog->objectName() == QLatin1String(dialogName)) {
                answered = true;
                answer(dialog);
            }
        });
        // Started before the trigger: if the dialog runs its own event loop inside trigger(), that
        // call returns only after the dialog has closed, and the timer has to fire meanwhile.
        poll.start(10);
        QAction* action = nullptr;
        // The menus of the different grids use the same object names, so a name alone can find
        // several actions. The right one has the current grid as its parent's parent.
        for (QAction* a : window->findChildren<QAction*>(QString::fromLatin1(item))) {
            if (a->parent() && a->parent()->parent() == currentGrid())
                action = a;
        }
        ASSERT_TRUE(action) << item;
        action->trigger();
        // The files are read, and the records written out, behind the window.
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered && !exchangeUnderWay(); }, 20000)) << dialogName;
    }
    bool exchangeUnderWay() const
    {
        // One busy ExchangeTools is enough for the wait in runWithDialog to go on; with none in
        // the window the answer is false.
        const QList<tools::ExchangeTools*> all = window->findChildren<tools::ExchangeTools*>();
        return std::any_of(all.begin(), all.end(), [](const tools::ExchangeTools* t) { return t->isBusy(); });
    }
    QWidget* currentGrid() const
    {
        // The page index picks the name, so the array must keep the order of the pages: 1 gives
        // the address book's grid and 3 the site book's.
        const int tab = window->findChild<QTabWidget*>(QStringLiteral("Page"))->currentIndex();
        static const char* grids[] = {"DBGrid_bwl_bg", "DBGrid_txl_bg", "DBGrid_khbd_bg", "DBGrid_sites_bg"};
        return window->findChild<QWidget*>(QString::fromLatin1(grids[tab]));
    }
    static void press(QDialog* dialog, const char* button)
    {
        // click() does nothing on a disabled button, so the button has to be enabled by the time
        // the answer runs.
        dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }
    store::TableCursor& contacts() { return data.book(1).records; }
};

TEST_F(ExchangeToolsTest, TheImportIsShownThenWrittenAndTheFirstOneShown)
{
    const QString file = folder.path(QStringLiteral("phone.vcf"));
    // 张三 with 139 is the seeded contact and will be skipped, 李四 and 王五 are new, and the last card
    // has a line without a colon and cannot be read. That makes the 2, 1 and 1 of the dialog's
    // summary.
    test::writeAll(file,
                   s(u"BEGIN:VCARD\r\nFN:张三\r\nTEL;CELL:139\r\nEND:VCARD\r\n"
                     "BEGIN:VCARD\r\nFN:李四\r\nTEL;CELL:138\r\nEND:VCARD\r\n"
                     "BEGIN:VCARD\r\nFN:王五\r\nTEL;CELL:137\r\nEND:VCARD\r\n"
                     "BEGIN:VCARD\r\nFN:坏\r\nbroken\r\nEND:VCARD\r\n")
                       .toUtf8());
    start();
    effects.openFileAnswers = {{file}};
    // Read before the dialog opens, since the dialog is expected to start with the group chosen in
    // the window.
    const QString chosenGroup = window->findChild<QComboBox*>(QStringLiteral("DBLookupComboBox_txlfz"))->currentText();
    runWithDialog("menu_dr", "Form_dr", [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), s(u"导入"));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Label_drsm"))->text(),
                  s(u"导入到“通讯录”：将增加 2 条；已存在、将跳过 1 条；无法读取 1 条。"));
        EXPECT_EQ(dialog->findChild<QPlainTextEdit*>(QStringLiteral("Memo_drcw"))->toPlainText(),
                  s(u"phone.vcf 第 13 行：第 15 行不是“名称:值”的形式"));
        EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("ComboBox_drfz"))->currentText(), chosenGroup);
        // The records to add by the grid's columns and the group they go to, and those skipped.
        const auto cells = [dialog](const char* name) {
            // A table that is not found gives an empty list, so the size checks below fail cleanly
            // instead of a null pointer being used. A cell without an item counts as empty text,
            // which keeps the columns in place.
            const auto* table = dialog->findChild<QTableWidget*>(QString::fromLatin1(name));
            QStringList rows;
            for (int row = 0; table && row < table->rowCount(); ++row) {
                QStringList values;
                for (int column = 0; column < table->columnCount(); ++column)
                    values << (table->item(row, column) ? table->item(row, column)->text() : QString());
                rows << values.join(QLatin1Char('|'));
            }
            return rows;
        };
        const QStringList added = cells("TableWidget_drzj");
        ASSERT_EQ(added.size(), 2);
        EXPECT_TRUE(added[0].startsWith(s(u"李四|"))) << added[0].toStdString();
        // The group is the last column, so the row's text has to end in its name.
        EXPECT_TRUE(added[0].endsWith(QLatin1Char('|') + chosenGroup)) << added[0].toStdString();
        EXPECT_TRUE(added[1].startsWith(s(u"王五|"))) << added[1].toStdString();
        const QStringList skipped = cells("TableWidget_drtg");
        ASSERT_EQ(skipped.size(), 1);
        EXPECT_TRUE(skipped[0].startsWith(s(u"张三|"))) << skipped[0].toStdString();
        auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("TabWidget_dr"));
        EXPECT_EQ(tabs->tabText(0), s(u"将增加 2 条"));
        EXPECT_EQ(tabs->tabText(1), s(u"将跳过 1 条"));
        EXPECT_EQ(tabs->tabText(2), s(u"无法读取 1 条"));
        // Each list has a name a screen reader can say.
        for (const char* list : {"TableWidget_drzj", "TableWidget_drtg", "Memo_drcw"})
            EXPECT_FALSE(dialog->findChild<QWidget*>(QString::fromLatin1(list))->accessibleName().isEmpty()) << list;
        // Another group chosen: the list says so.
        auto* group = dialog->findChild<QComboBox*>(QStringLiteral("ComboBox_drfz"));
        // The remainder wraps from the last group to the first: with 3 groups, index 2 goes to 0.
        group->setCurrentIndex((group->currentIndex() + 1) % group->count());
        EXPECT_TRUE(cells("TableWidget_drzj")[0].endsWith(QLatin1Char('|') + group->currentText()));
        // Put back before importing. The window still shows this group, and recordCount() below
        // counts the records shown: 1 from before and 2 added.
        group->setCurrentIndex(group->findText(chosenGroup));
        press(dialog, "Button_dr");
    });
    EXPECT_EQ(effects.fileDialogCaptions, QStringList{s(u"导入到“通讯录”")});
    EXPECT_EQ(effects.fileDialogFilters, QStringList{s(u"通讯录能导入的文件 (*.vcf *.csv)")});
    EXPECT_EQ(contacts().recordCount(), 3);
    EXPECT_EQ(contacts().text(s(u"姓名")), s(u"李四")); // the first one written is current
    EXPECT_TRUE(effects.tips.contains(s(u"已导入 2 条")));
    // The unreadable card was reported in the dialog and must not raise an error box as well.
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(u'\n').toStdString();
}

TEST_F(ExchangeToolsTest, CancelledOrRefusedImportsWriteNothing)
{
    const QString file = folder.path(QStringLiteral("in.csv"));
    // The row refused later stands between two good ones, so 甲 comes before the failure and 乙
    // after it.
    test::writeAll(file, s(u"姓名,手机\r\n甲,1\r\n坏,2\r\n乙,3\r\n").toUtf8());
    start();
    effects.openFileAnswers = {{file}};
    runWithDialog("menu_dr", "Form_dr", [](QDialog* dialog) { press(dialog, "Button_qx"); });
    EXPECT_EQ(contacts().recordCount(), 1);

    // A write refused in the middle: the error box, and the book as it was.
    stopAndReopenFile();
    // RAISE(ABORT) undoes the failing INSERT but leaves earlier ones of the same transaction in
    // place. 甲 is gone afterwards only if the import takes back everything it wrote, which the
    // stored count of 1 shows.
    db->exec(s(u"CREATE TRIGGER refuse BEFORE INSERT ON 通讯录 WHEN NEW.姓名='坏' BEGIN SELECT RAISE(ABORT, "
               u"'拒绝写入'); END"));
    start();
    effects.openFileAnswers = {{file}};
    runWithDialog("menu_dr", "Form_dr", [](QDialog* dialog) { press(dialog, "Button_dr"); });
    ASSERT_EQ(effects.errors.size(), 1);
    EXPECT_TRUE(effects.errors.front().contains(s(u"拒绝写入"))) << effects.errors.front().toStdString();
    // Reread first, so that the count does not rest on what the cursor held before the refused
    // import.
    contacts().reread();
    EXPECT_EQ(contacts().storedRecordCount(), 1);
}

// Both files of one import are one change: taken back into the bin together, and done again.
TEST_F(ExchangeToolsTest, AnImportOfSeveralFilesIsTakenBackAndDoneAgainAsOneChange)
{
    const QString cards = folder.path(QStringLiteral("a.vcf"));
    const QString table = folder.path(QStringLiteral("b.csv"));
    test::writeAll(cards,
                   s(u"BEGIN:VCARD\r\nFN:李四\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:王五\r\nEND:VCARD\r\n").toUtf8());
    test::writeAll(table, s(u"姓名,手机\r\n赵六,1\r\n").toUtf8());
    start();
    // Both names stand in one inner list: they are the files chosen in a single file dialog.
    effects.openFileAnswers = {{cards, table}};
    runWithDialog("menu_dr", "Form_dr", [](QDialog* dialog) { press(dialog, "Button_dr"); });
    // The seeded contact, two cards and one CSV row make 4.
    ASSERT_EQ(contacts().storedRecordCount(), 4);
    books::RecordHistory& history = window->book(1).history();
    EXPECT_EQ(history.undoName(), s(u"导入（3 条）"));
    window->activateWindow(); // the import's dialog had the focus
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    currentGrid()->setFocus();
    // The shortcut is sent to the grid, which is why it was given the focus. One undo takes 3 of
    // the 4 records away, and the bin then holds those 3.
    QTest::keyClick(currentGrid(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(contacts().storedRecordCount(), 1);
    EXPECT_EQ(store::bin::count(*data.database(), store::tableDef(s(u"通讯录"))), 3);
    // Redo has to bring the records back out of the bin. Inserting them anew would also give 4 in
    // the book but leave 3 in the bin.
    QTest::keyClick(currentGrid(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(contacts().storedRecordCount(), 4);
    EXPECT_EQ(store::bin::count(*data.database(), store::tableDef(s(u"通讯录"))), 0);
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(u'\n').toStdString();
}

// The records shown (group and search as they are) or the whole book.
TEST_F(ExchangeToolsTest, ExportsTheRecordsShownOrTheWholeBook)
{
    // 李四 joins the group shown and 王五 goes into another one, so the window shows 2 of the 3
    // contacts and the two exports must differ.
    db->exec(s(u"INSERT INTO 通讯录 (姓名, 手机, 分组, 筛选) VALUES ('李四', '138', 2, 0)"));
    db->exec(s(u"INSERT INTO 通讯录 (姓名, 手机, 分组, 筛选) VALUES ('王五', '137', 3, 0)"));
    start();
    ASSERT_EQ(contacts().recordCount(), 2);
    // Given without an extension, unlike the second name, to see that the export adds one where
    // there is none.
    const QString shown = folder.path(QStringLiteral("shown"));
    const QString whole = folder.path(QStringLiteral("whole.csv"));
    // One answer for each export, used in this order.
    effects.saveFileAnswers = {shown, whole};
    runWithDialog("menu_dc", "Form_dc", [](QDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QRadioButton*>(QStringLiteral("RadioButton_dcxs"))->text(),
                  s(u"当前显示的记录（2 条）"));
        auto* format = dialog->findChild<QComboBox*>(QStringLiteral("ComboBox_dcgs"));
        format->setCurrentIndex(1); // CSV
        press(dialog, "Button_dc");
    });
    runWithDialog("menu_dc", "Form_dc", [](QDialog* dialog) {
        dialog->findChild<QRadioButton*>(QStringLiteral("RadioButton_dczb"))->setChecked(true);
        dialog->findChild<QComboBox*>(QStringLiteral("ComboBox_dcgs"))->setCurrentIndex(1);
        press(dialog, "Button_dc");
    });
    const QByteArray shownBytes = test::readAll(shown + QStringLiteral(".csv")); // the extension added
    // The CSV opens with the UTF-8 byte order mark.
    EXPECT_TRUE(shownBytes.startsWith("\xEF\xBB\xBF"));
    // The header and each record end in CRLF: 1 + 2 gives 3 for the records shown, and 1 + 3 gives
    // 4 for the whole book.
    EXPECT_EQ(QString::fromUtf8(shownBytes).count(QStringLiteral("\r\n")), 3);
    EXPECT_EQ(QString::fromUtf8(test::readAll(whole)).count(QStringLiteral("\r\n")), 4);
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(u'\n').toStdString();
}

// Bookmark folders become the site book's groups, and its group list shows them at once.
TEST_F(ExchangeToolsTest, BookmarkFoldersBecomeGroups)
{
    // Replaces the 1 set by the constructor, so the window opens on the site book and
    // currentGrid() leads to that book's menu.
    setting(s(u"活动窗口"), 3);
    const QString file = folder.path(QStringLiteral("bookmarks.html"));
    test::writeAll(file,
                   s(u"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>书签栏</H3>\n<DL><p>\n"
                     "<DT><A HREF=\"https://news.cn\">新闻</A>\n</DL><p>\n</DL>\n")
                       .toUtf8());
    start();
    effects.openFileAnswers = {{file}};
    runWithDialog("menu_dr", "Form_dr", [](QDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("ComboBox_drfz"))->currentText(),
                  s(u"按书签文件夹分组（没有的分组会新建）"));
        const auto* added = dialog->findChild<QTableWidget*>(QStringLiteral("TableWidget_drzj"));
        ASSERT_EQ(added->rowCount(), 1);
        EXPECT_EQ(added->item(0, 0)->text(), s(u"新闻"));
        // The last column names the group taken from the folder before the import has written
        // anything.
        EXPECT_EQ(added->item(0, added->columnCount() - 1)->text(), s(u"书签栏"));
        press(dialog, "Button_dr");
    });
    auto* groups = window->findChild<QComboBox*>(QStringLiteral("DBLookupComboBox_sitesfz"));
    // findText returns -1 for a text that is not in the list, so 0 or more means the new group is
    // already offered.
    EXPECT_GE(groups->findText(s(u"书签栏")), 0);
    // Read without moving the cursor, so the imported site must be the current record.
    EXPECT_EQ(data.book(3).records.text(s(u"网址")), QStringLiteral("https://news.cn"));
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(u'\n').toStdString();
}

} // namespace
