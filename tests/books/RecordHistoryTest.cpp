/*
 * Starts the program's real window on a seeded data file and checks that deleted records wait in
 * the recycle bin and that saved changes can be undone and redone. Records are seeded first and
 * the window started on their book after that; a test then makes one record current and acts
 * through buttons, keys and menu items. Results are judged mainly by comparing snapshots of the
 * book's table taken before and after, along with the bin's count and the errors that the
 * fixture's `effects` collects. Two tables of cases, one of ways to delete and one of kinds of
 * change, feed the parameterized tests.
 */
#include "books/Book.h"
#include "session/BinKeeping.h"
#include "store/file/Backups.h"
#include "store/file/BookRows.h"
#include "store/file/RecycleBin.h"
#include "support/ProgramFixture.h"
#include "support/Text.h"
#include "tools/RecycleBinDialog.h"
#include "ui/DBControls.h"
#include "ui/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace jnh;
using jnh::test::s;

namespace {

// The bins and the undo of saved changes, through the real window: its buttons, keys and menus.
class RecordHistoryTest : public test::ProgramFixture {
public:
    using test::ProgramFixture::effects;

    // The book number used throughout is an index into bookSpecs(): 0 the memos, 1 the contacts, 2
    // the notes, 3 the sites.
    static const books::BookSpec& spec(int book) { return books::bookSpecs()[std::size_t(book)]; }
    static const store::TableDef& table(int book) { return store::tableDef(spec(book).recordTable); }
    store::TableCursor& records(int book) { return data.book(book).records; }
    books::RecordHistory& history(int book) { return window->book(book).history(); }
    ui::DBGrid* grid(int book)
    {
        return window->findChild<ui::DBGrid*>(QStringLiteral("DBGrid_%1_bg").arg(spec(book).stem));
    }

    // The program started on the book's tab, showing its group 乙组 (2).
    void startOn(int book)
    {
        // Both settings have to be stored before start(), which opens the window by them. Group 2
        // is the one seedFull() puts its records in, so the seeded records are in the list shown.
        setting(s(u"活动窗口"), book);
        setting(spec(book).caption + s(u"分组"), 2);
        start();
        grid(book)->setFocus();
    }
    // The suffix picks the button of that book: "shch" deletes the current record, "zj" adds one,
    // "bc" saves the pending edit.
    void click(int book, const char* button)
    {
        QTest::mouseClick(
            window->findChild<QPushButton*>(QStringLiteral("Button_%1%2").arg(spec(book).stem, QLatin1String(button))),
            Qt::LeftButton);
    }
    // A menu item of the book's grid menu.
    QAction* item(int book, const char* name)
    {
        // The books' menus use the same action names, so the name alone does not decide. The
        // action's parent is the menu and the menu's parent the grid, which tells whose item it
        // is.
        for (QAction* action : window->findChildren<QAction*>(QString::fromLatin1(name))) {
            if (action->parent() && action->parent()->parent() == grid(book))
                return action;
        }
        ADD_FAILURE() << name;
        return nullptr;
    }
    // Undo and redo are sent as keys to the grid, so the shortcut is tested together with the
    // history behind it.
    void undo(int book) { QTest::keyClick(grid(book), Qt::Key_Z, Qt::ControlModifier); }
    void redo(int book) { QTest::keyClick(grid(book), Qt::Key_Y, Qt::ControlModifier); }
    // Changes the current record, so a test moves to its key first. The value stays pending in the
    // cursor until the save button is clicked, and one call makes one step of the history.
    void saveEdit(int book, const QString& column, const QVariant& value)
    {
        records(book).edit();
        records(book).setValue(column, value);
        click(book, "bc");
    }

    // Every record of a book as the file holds it, by key; the search's flag, no part of a record's
    // content, left out.
    store::StoredRecords file(int book)
    {
        // Writes may still be queued behind the window; a snapshot taken before they are done
        // could miss the very change a test is about.
        data.database()->waitForWritesBehind();
        std::vector<qint64> keys;
        store::Statement all = data.database()->prepare(
            QStringLiteral("SELECT id FROM %1").arg(store::quotedName(spec(book).recordTable)));
        while (all.step())
            keys.push_back(all.integer(0));
        store::StoredRecords stored = store::readRecords(*data.database(), table(book), keys);
        // The flag is set to the same invalid QVariant in each record, so two snapshots stay equal
        // even when a search has changed it in between.
        const int flag = table(book).columnIndex(store::kFilterFlagColumn);
        for (auto& entry : stored)
            entry.second[flag] = QVariant();
        return stored;
    }
    int binCount(int book) { return store::bin::count(*data.database(), table(book)); }
    QString groupName(int book, int key)
    {
        for (const store::GroupRow& group : store::groupsOf(*data.database(), spec(book).recordTable)) {
            if (group.key == key)
                return group.name;
        }
        // A key that belongs to no group gives an empty name.
        return {};
    }

    // A record with a value in every column, in 乙组, seeded before the start.
    qint64 seedFull(int book, const QString& name)
    {
        // The three lists grow together, one entry per column, so that the nth value is bound to
        // the nth question mark.
        QStringList columns;
        QStringList marks;
        QVariantList values;
        for (const store::ColumnDef& column : table(book).columns) {
            columns << store::quotedName(column.storedName());
            marks << QStringLiteral("?");
            // The name and the group are recognised by column name before the types are looked at,
            // or they would get a general value such as 7. Text columns get a value that names its
            // record and column: 备注 of 张三 holds "张三·备注", which a later test relies on. Flags are
            // true except the search's own.
            if (column.name == spec(book).nameColumn)
                values << name;
            else if (column.name == store::kGroupColumn)
                values << 2;
            else if (column.type == store::ColumnType::Boolean)
                values << (column.name != store::kFilterFlagColumn);
            else if (column.type == store::ColumnType::Date)
                values << QStringLiteral("2026-03-04");
            else if (column.type == store::ColumnType::Integer)
                values << 7;
            else
                values << name + QStringLiteral("·") + column.name;
        }
        db->exec(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(store::quotedName(table(book).name), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            values);
        return db->lastInsertRowId();
    }

    // Opens the bin by its menu item, as a user does. It must not be modal, since tests go on
    // deleting and undoing in the main window while it is open and expect its list to follow.
    tools::RecycleBinDialog* openBin(int book)
    {
        item(book, "menu_hsz")->trigger();
        auto* bin = window->findChild<tools::RecycleBinDialog*>(QStringLiteral("Form_hsz"));
        EXPECT_TRUE(bin && bin->isVisible() && !bin->isModal());
        return bin;
    }
    static QTableView* list(tools::RecycleBinDialog* bin)
    {
        return bin->findChild<QTableView*>(QStringLiteral("DBGrid_hsz"));
    }
    // The texts of one column in the order shown, the newest deletion first. Column 0 is the
    // record's name or title; the last two columns are the group and the time of deletion.
    static QStringList listed(tools::RecycleBinDialog* bin, int column = 0)
    {
        QStringList values;
        const QAbstractItemModel* model = list(bin)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            values << model->index(row, column).data().toString();
        return values;
    }
    static void press(tools::RecycleBinDialog* bin, const char* button)
    {
        QTest::mouseClick(bin->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }
};

// One way to delete the current record. `what` becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct DeletionPath {
    const char* what;
    int book;
    std::function<void(RecordHistoryTest&, int book)> remove;
};

// The list is built on the first call, so it is complete whenever the instantiation below asks for
// its size.
const std::vector<DeletionPath>& deletionPaths()
{
    static const std::vector<DeletionPath> paths = {
        {"DeleteButtonOfTheMemos", 0, [](RecordHistoryTest& t, int b) { t.click(b, "shch"); }},
        {"DeleteButtonOfTheContacts", 1, [](RecordHistoryTest& t, int b) { t.click(b, "shch"); }},
        {"DeleteButtonOfTheNotes", 2, [](RecordHistoryTest& t, int b) { t.click(b, "shch"); }},
        {"DeleteButtonOfTheSites", 3, [](RecordHistoryTest& t, int b) { t.click(b, "shch"); }},
        {"CtrlDeleteAfterItsQuestion", 1,
         [](RecordHistoryTest& t, int b) {
             // With no answer queued in `effects` the question is answered yes, so the record does
             // go; the count shows that one box was put up.
             QTest::keyClick(t.grid(b), Qt::Key_Delete, Qt::ControlModifier);
             EXPECT_EQ(t.effects.boxesThatTookTheFocus, 1);
         }},
        {"RedoOfTheDeletion", 2,
         [](RecordHistoryTest& t, int b) {
             // The undo takes the first entry out of the bin and the redo must put one in again,
             // so the bin ends with one entry, neither none nor two.
             t.click(b, "shch");
             t.undo(b);
             t.redo(b);
         }},
    };
    return paths;
}

// The parameter is an index into deletionPaths(), not the path itself.
class EveryDeletionPath : public RecordHistoryTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryDeletionPath, TheRecordWaitsWholeInTheBinAndRestoreBringsItBackExactly)
{
    const DeletionPath& path = deletionPaths()[std::size_t(GetParam())];
    const int book = path.book;
    // A second record that is not deleted: the whole table is compared at the end, so damage to a
    // neighbour would show as well.
    seedFull(book, s(u"李四"));
    const qint64 key = seedFull(book, s(u"张三"));
    startOn(book);
    // The deletion works on the current record, which after the start need not be the one meant.
    ASSERT_TRUE(records(book).moveToKey(key));
    const store::StoredRecords before = file(book);
    path.remove(*this, book);
    EXPECT_EQ(file(book).count(key), 0U);
    ASSERT_EQ(binCount(book), 1);

    tools::RecycleBinDialog* bin = openBin(book);
    EXPECT_EQ(bin->windowTitle(), s(u"回收站 - ") + spec(book).caption);
    EXPECT_EQ(listed(bin), QStringList{s(u"张三")});
    // The number of columns differs by book, so the group is counted from the right: the memos
    // show title, date, group and time, giving column 4 - 2 = 2; the contacts have no date, giving
    // 3 - 2 = 1.
    EXPECT_EQ(listed(bin, list(bin)->model()->columnCount() - 2), QStringList{groupName(book, 2)}); // before the time
    list(bin)->selectRow(0);
    press(bin, "Button_hsz_hy");
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(u'\n').toStdString();
    EXPECT_EQ(file(book), before); // the same key, group and every column
    EXPECT_EQ(binCount(book), 0);
    EXPECT_TRUE(listed(bin).isEmpty());
    // Restoring also makes the record current in the main window.
    EXPECT_EQ(records(book).currentKey(), key);
}

// The end of Range is exclusive, so six paths give the indices 0 to 5.
INSTANTIATE_TEST_SUITE_P(RecordHistory, EveryDeletionPath, ::testing::Range(0, int(deletionPaths().size())),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(deletionPaths()[std::size_t(param.param)].what);
                         });

// One kind of change: what it does to a started window, and the name its undo is given.
struct ChangeKind {
    const char* what;
    int book;
    std::function<void(RecordHistoryTest&, int book)> change;
    // The whole text of the undo item. The redo item's text is derived from it by exchanging the
    // first word.
    const char16_t* undoName;
    // Runs in the started window before the first snapshot, so what it adds counts as part of the
    // state that undo must return to.
    std::function<void(RecordHistoryTest&, int book)> prepare = {};
};

const std::vector<ChangeKind>& changeKinds()
{
    // The names show how a change is classed: a save that alters nothing but 分组 is a move (移动),
    // not a modification (修改), and filling several titles is one step that gives the number of
    // records.
    static const std::vector<ChangeKind> kinds = {
        {"Save", 1, [](RecordHistoryTest& t, int b) { t.saveEdit(b, s(u"手机"), QStringLiteral("13900000000")); },
         u"撤消 修改“张三”"},
        {"Add", 0, [](RecordHistoryTest& t, int b) { t.click(b, "zj"); }, u"撤消 增加“标题”"},
        {"Delete", 3, [](RecordHistoryTest& t, int b) { t.click(b, "shch"); }, u"撤消 删除“张三”"},
        {"MoveToAnotherGroup", 1, [](RecordHistoryTest& t, int b) { t.saveEdit(b, s(u"分组"), 1); },
         u"撤消 移动“张三”"},
        {"FillEmptyTitles", 2, [](RecordHistoryTest& t, int b) { t.item(b, "khbdshchbt")->trigger(); },
         u"撤消 生成标题（2 条）",
         [](RecordHistoryTest& t, int b) {
             // Two notes with a text but no title, in the group shown. The seeded notes have
             // titles already, hence "2 条" in the expected name and not 4.
             for (int i = 0; i < 2; ++i) {
                 t.records(b).append();
                 t.records(b).setValue(s(u"内容"), QStringLiteral("第%1条\n正文").arg(i));
                 t.records(b).setValue(s(u"分组"), 2);
                 t.records(b).post();
             }
         }},
    };
    return kinds;
}

class EveryChangeKind : public RecordHistoryTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryChangeKind, IsTakenBackByCtrlZAndDoneAgainByCtrlY)
{
    const ChangeKind& kind = changeKinds()[std::size_t(GetParam())];
    const int book = kind.book;
    seedFull(book, s(u"李四"));
    const qint64 key = seedFull(book, s(u"张三"));
    startOn(book);
    if (kind.prepare)
        kind.prepare(*this, book);
    // Must come after `prepare`, whose appended records would otherwise leave another record
    // current.
    ASSERT_TRUE(records(book).moveToKey(key));
    const store::StoredRecords before = file(book);
    // Only the difference is checked, because `prepare` may have left steps in the history.
    const int changes = history(book).undoCount();
    kind.change(*this, book);
    // One step whatever the kind, even where the change touched two records.
    ASSERT_EQ(history(book).undoCount(), changes + 1);
    QAction* undoItem = item(book, "menu_chx");
    EXPECT_EQ(undoItem->text(), QString::fromUtf16(kind.undoName));
    EXPECT_EQ(undoItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));

    // Kept for the redo, which has to reproduce this state in every column and not merely undo the
    // undo's visible effect.
    const store::StoredRecords after = file(book);
    undo(book);
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(u'\n').toStdString();
    EXPECT_EQ(history(book).undoCount(), changes);
    EXPECT_EQ(file(book), before);
    // For the save, "撤消 修改“张三”" becomes "重做 修改“张三”".
    EXPECT_EQ(item(book, "menu_chz")->text(), QString::fromUtf16(kind.undoName).replace(s(u"撤消"), s(u"重做")));
    redo(book);
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(u'\n').toStdString();
    EXPECT_EQ(file(book), after);
    // And back once more, with Ctrl+Shift+Z doing it again.
    undo(book);
    // Undoing a redone change must work like undoing the original one, so redo has to put the step
    // back whole.
    EXPECT_EQ(file(book), before);
    QTest::keyClick(grid(book), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(file(book), after);
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(RecordHistory, EveryChangeKind, ::testing::Range(0, int(changeKinds().size())),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(changeKinds()[std::size_t(param.param)].what);
                         });

TEST_F(RecordHistoryTest, UndoTakesBackExactlyWhatTheChangeDidToTheFile)
{
    const qint64 key = seedFull(1, s(u"张三"));
    startOn(1);
    ASSERT_TRUE(records(1).moveToKey(key));
    // Three steps on one record follow. They are taken back newest first: the deletion, then 备注,
    // then 手机, which leads to this state again.
    const store::StoredRecords start = file(1);
    saveEdit(1, s(u"手机"), QStringLiteral("13900000000"));
    saveEdit(1, s(u"备注"), s(u"新的备注"));
    click(1, "shch");
    EXPECT_EQ(binCount(1), 1);
    undo(1); // the deletion: the record is out of the bin again
    EXPECT_EQ(binCount(1), 0);
    EXPECT_EQ(records(1).currentKey(), key);
    undo(1);
    undo(1);
    EXPECT_EQ(file(1), start);
    EXPECT_FALSE(history(1).canUndo());
    undo(1); // nothing left: nothing happens
    EXPECT_EQ(file(1), start);
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(u'\n').toStdString();
}

// A value kept in another text than the program writes (a true flag as "True", from an older file)
// is the same value: no newer change is seen where there is none.
TEST_F(RecordHistoryTest, AValueKeptInAnotherTextIsNoChange)
{
    const qint64 key = seedFull(3, s(u"张三"));
    // Written into the file before the start, past the program. Compared as raw text, this flag
    // would look changed by someone else since the save, and the undo below would be refused.
    db->exec(s(u"UPDATE 网站收藏 SET 是否生成收藏夹='True' WHERE id=?"), {key});
    startOn(3);
    ASSERT_TRUE(records(3).moveToKey(key));
    saveEdit(3, s(u"备注"), s(u"新的"));
    undo(3);
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(u'\n').toStdString();
    // The seeded value is back, so the undo really ran and was not just silent.
    EXPECT_EQ(records(3).text(s(u"备注")), s(u"张三·备注"));
}

TEST_F(RecordHistoryTest, UndoNeverOverwritesANewerChange)
{
    const qint64 key = seedFull(1, s(u"张三"));
    startOn(1);
    ASSERT_TRUE(records(1).moveToKey(key));
    saveEdit(1, s(u"手机"), QStringLiteral("13900000000"));
    // Changed since, beside this window (as a sync does).
    data.database()->exec(s(u"UPDATE 通讯录 SET 备注='别处改的' WHERE id=?"), {key});
    // Holds both the saved 手机 and the 备注 changed from outside; the refused undo must leave both,
    // not take back its own column alone.
    const store::StoredRecords changed = file(1);
    undo(1);
    EXPECT_EQ(effects.errors, QStringList{s(u"这条记录在此后又被修改过，无法撤消")});
    EXPECT_EQ(file(1), changed);
    EXPECT_FALSE(history(1).canUndo()); // a change that can never be taken back leaves the history

    // A deletion whose record was put back by hand from the bin: refused, and the change before it
    // is reached by the next Ctrl+Z.
    effects.errors.clear();
    // The row was changed by plain SQL past the cursor, so the cursor reads it again before it is
    // edited.
    records(1).refreshRecords({key});
    ASSERT_TRUE(records(1).moveToKey(key));
    // Two new steps: 手机 from 13900000000 to 13800000000, then the deletion. The restore by hand in
    // the bin is what makes the second one impossible to undo.
    saveEdit(1, s(u"手机"), QStringLiteral("13800000000"));
    click(1, "shch");
    tools::RecycleBinDialog* bin = openBin(1);
    list(bin)->selectRow(0);
    press(bin, "Button_hsz_hy");
    const store::StoredRecords restored = file(1);
    grid(1)->setFocus();
    undo(1);
    EXPECT_EQ(effects.errors, QStringList{s(u"这条记录在此后又被修改过，无法撤消")});
    EXPECT_EQ(file(1), restored);
    // The refused deletion has left the history, so this reaches the save before it. That one
    // still fits, as the bin gave the record back exactly as the save had left it.
    undo(1);
    EXPECT_EQ(records(1).text(s(u"手机")), QStringLiteral("13900000000")); // as the first save left it
    EXPECT_EQ(effects.errors.size(), 1);
}

TEST_F(RecordHistoryTest, ACellEditorAndATextBoxKeepCtrlZForTheirOwnTyping)
{
    const qint64 key = seedFull(0, s(u"张三"));
    startOn(0);
    ASSERT_TRUE(records(0).moveToKey(key));
    saveEdit(0, s(u"标题"), s(u"已保存的标题"));
    const store::StoredRecords saved = file(0);

    // The grid's cell editor.
    ui::DBGrid* memoGrid = grid(0);
    const QModelIndex title = memoGrid->model()->index(memoGrid->currentIndex().row(), 1);
    memoGrid->setCurrentIndex(title);
    memoGrid->setFocus();
    // The key that opens the editor is typed into it too, so the text is "abc" after the next two.
    QTest::keyClick(memoGrid, Qt::Key_A); // the first key opens the cell's editor
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("bc"));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    // How much one Ctrl+Z takes back is QLineEdit's own affair, so the check asks only that the
    // text is no longer "abc".
    EXPECT_NE(editor->text(), QStringLiteral("abc")); // the editor took its own typing back
    // Still the one saved title: the key did not reach the book's history.
    EXPECT_EQ(history(0).undoCount(), 1);
    // Escape drops the typing; otherwise it could be saved and the file would differ from `saved`
    // at the end.
    QTest::keyClick(editor, Qt::Key_Escape);

    // The memo's text box.
    auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("DBMemo_bwl_nr"));
    ASSERT_TRUE(text);
    text->setFocus();
    const QString was = text->toPlainText();
    // Typed at one place in one go, the three letters are a single step for the text box, so one
    // Ctrl+Z brings back the whole former text.
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral("xyz"));
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text->toPlainText(), was);
    EXPECT_EQ(history(0).undoCount(), 1);
    EXPECT_EQ(file(0), saved);
}

TEST_F(RecordHistoryTest, EachBookKeepsItsLastHundredChanges)
{
    const qint64 key = seedFull(2, s(u"张三"));
    startOn(2);
    ASSERT_TRUE(records(2).moveToKey(key));
    for (int i = 0; i < 105; ++i)
        saveEdit(2, s(u"标题"), QStringLiteral("第%1版").arg(i));
    EXPECT_EQ(history(2).undoCount(), books::RecordHistory::kKept);
    for (int i = 0; i < books::RecordHistory::kKept; ++i)
        undo(2);
    // The saves wrote 第0版 to 第104版. The hundred kept are those of 第5版 to 第104版, and undoing the
    // oldest of them brings back what stood before it, 第4版.
    EXPECT_EQ(records(2).text(s(u"标题")), s(u"第4版")); // the five oldest are no longer kept
    EXPECT_FALSE(history(2).canUndo());
    EXPECT_FALSE(history(0).canUndo()); // another book's history is its own
}

TEST_F(RecordHistoryTest, TheBinIsSearchedAsTheBookAndErasedOnlyAfterAQuestion)
{
    for (const char16_t* name : {u"张三", u"李四", u"王五"})
        seedFull(1, QString::fromUtf16(name));
    startOn(1);
    // No record is chosen between the clicks: after each deletion another record of the group
    // becomes current, until none is left.
    for (int i = 0; i < 3; ++i)
        click(1, "shch");
    tools::RecycleBinDialog* bin = openBin(1);
    EXPECT_EQ(listed(bin).size(), 3);
    // The open bin follows an undo and a redo of the last deletion, entry by entry.
    const QString last = listed(bin).front();
    // Called on the history directly, since the bin is open in front; the list must follow without
    // being opened again.
    history(1).undo();
    EXPECT_EQ(listed(bin).size(), 2);
    EXPECT_FALSE(listed(bin).contains(last));
    history(1).redo();
    EXPECT_EQ(listed(bin).size(), 3);
    EXPECT_EQ(listed(bin).front(), last);
    EXPECT_EQ(listed(bin, 2).front().size(), 19);                                             // yyyy-MM-dd HH:mm:ss
    EXPECT_FALSE(bin->findChild<QPushButton*>(QStringLiteral("Button_hsz_hy"))->isEnabled()); // none chosen
    auto* search = bin->findChild<QLineEdit*>(QStringLiteral("Edit_hsz_ss"));
    // The initials of zhang san; 李四 would be "ls" and 王五 "ww", so one entry is left.
    search->setText(QStringLiteral("zs")); // pinyin, as in the book
    EXPECT_EQ(listed(bin), QStringList{s(u"张三")});
    search->clear();

    // Double-click: the record as text, read-only.
    const QPoint firstLine = list(bin)->visualRect(list(bin)->model()->index(0, 0)).center();
    QTest::mouseClick(list(bin)->viewport(), Qt::LeftButton, {}, firstLine);
    QTest::mouseDClick(list(bin)->viewport(), Qt::LeftButton, {}, firstLine);
    auto* shown = bin->findChild<QPlainTextEdit*>(QStringLiteral("Memo_hsz_jl"));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isReadOnly());
    // Each line of the text is the field's name, a full-width colon and the value.
    EXPECT_TRUE(shown->toPlainText().contains(s(u"姓名：") + listed(bin).front()));
    EXPECT_TRUE(shown->toPlainText().contains(s(u"分组：") + groupName(1, 2)));
    shown->window()->close();

    // One "no" is queued and used up by the next question. The press after it finds the queue
    // empty and is answered yes, with the same row still chosen: 3 entries stay 3, then become 2.
    effects.confirmAnswers = {false};
    list(bin)->selectRow(0);
    press(bin, "Button_hsz_chdsc");
    EXPECT_EQ(binCount(1), 3); // "取消"
    press(bin, "Button_hsz_chdsc");
    EXPECT_EQ(binCount(1), 2);
    effects.confirmAnswers = {false};
    press(bin, "Button_hsz_qk");
    EXPECT_EQ(binCount(1), 2);
    press(bin, "Button_hsz_qk");
    EXPECT_EQ(binCount(1), 0);
    // The question names what is still in the bin, 2 after the single erasure, while the first
    // question named the one row chosen.
    EXPECT_EQ(effects.confirmations.back(), s(u"清空回收站？其中的 2 条记录将被彻底删除，不能再还原。"));
    EXPECT_EQ(effects.confirmations.front(), s(u"彻底删除选中的 1 条记录？删除后不能再还原。"));
    // Erasing and emptying must not bring anything back into the book, from which all three
    // records had been deleted.
    EXPECT_TRUE(file(1).empty());

    // Kept 30 days unless set otherwise. Zero means for ever and is shown as a word; the new value
    // is stored at once, without a button to confirm it.
    auto* days = bin->findChild<QSpinBox*>(QStringLiteral("SpinEdit_hsz_blts"));
    EXPECT_EQ(days->value(), 30);
    days->setValue(0);
    EXPECT_EQ(days->text(), s(u"永久"));
    EXPECT_EQ(app::binKeepingDays(), 0);
}

TEST_F(RecordHistoryTest, TheMemoBinShowsTheMemosDateAndOnlyWhatARecordHolds)
{
    // Only four columns are filled, so the record's text below must leave out the empty ones, and
    // the search's flag 筛选 as well.
    db->exec(s(u"INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2026-03-04', '开会', 2, 0)"));
    startOn(0);
    tools::RecycleBinDialog* bin = openBin(0);
    const auto button = [bin](const char* name) { return bin->findChild<QPushButton*>(QString::fromLatin1(name)); };
    // Nothing in the bin: nothing to restore, erase or empty.
    for (const char* name : {"Button_hsz_hy", "Button_hsz_chdsc", "Button_hsz_qk"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    // Deleted while the bin is already open, so the list has to take up the entry by itself.
    click(0, "shch");
    ASSERT_EQ(listed(bin).size(), 1);
    const QAbstractItemModel* model = list(bin)->model();
    QStringList titles;
    for (int column = 0; column < model->columnCount(); ++column)
        titles << model->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{s(u"标题"), s(u"日期"), s(u"分组"), s(u"删除时间")}));
    EXPECT_EQ(listed(bin, 1), QStringList{QStringLiteral("2026-03-04")});
    EXPECT_TRUE(button("Button_hsz_qk")->isEnabled());
    EXPECT_FALSE(button("Button_hsz_hy")->isEnabled()); // none chosen yet
    list(bin)->selectRow(0);
    EXPECT_TRUE(button("Button_hsz_hy")->isEnabled());
    EXPECT_TRUE(button("Button_hsz_chdsc")->isEnabled());

    bin->showEntry(0);
    auto* shown = bin->findChild<QPlainTextEdit*>(QStringLiteral("Memo_hsz_jl"));
    ASSERT_TRUE(shown);
    // The exact text, so a line too many would fail here.
    EXPECT_EQ(shown->toPlainText(), s(u"日期：2026-03-04\n标题：开会\n分组：") + groupName(0, 2));
    QWidget* view = shown->window();
    auto* close = view->findChild<QPushButton*>(QStringLiteral("Button_hsz_jl_gb"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(view->isVisible());

    press(bin, "Button_hsz_hy");
    EXPECT_EQ(binCount(0), 0);
    // The restore emptied the bin, so the buttons must go back to the state they had at the
    // beginning.
    for (const char* name : {"Button_hsz_hy", "Button_hsz_chdsc", "Button_hsz_qk"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
}

TEST_F(RecordHistoryTest, OldEntriesArePurgedBehindTheWindowAtStartAndByTheCompaction)
{
    const qint64 old = seedFull(0, s(u"旧的"));
    const qint64 recent = seedFull(0, s(u"近的"));
    const qint64 fresh = seedFull(0, s(u"新的"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The deletion times are set by hand, in UTC, before the start: 40 days, 10 days and one hour
    // ago. With 30 days kept, the start removes the first alone; with 1 day, the compaction
    // removes the second.
    store::bin::moveIn(*db, table(0), {old}, now.addDays(-40));
    store::bin::moveIn(*db, table(0), {recent}, now.addDays(-10));
    store::bin::moveIn(*db, table(0), {fresh}, now.addSecs(-3600));
    startOn(0);
    // The purge runs behind the window, so the bin is counted only once those writes are done.
    data.database()->waitForWritesBehind();
    EXPECT_EQ(binCount(0), 2); // kept 30 days
    tools::RecycleBinDialog* bin = openBin(0);
    EXPECT_EQ(listed(bin), (QStringList{s(u"新的"), s(u"近的")}));
    app::setBinKeepingDays(1);
    session.compact();
    EXPECT_EQ(binCount(0), 1);                       // a record deleted within the day stays, whatever the setting
    EXPECT_EQ(listed(bin), QStringList{s(u"新的")}); // the open bin follows the file compacted
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(u'\n').toStdString();
}

TEST_F(RecordHistoryTest, ARestoredCopyBringsItsBinAsItWasAndEndsTheHistory)
{
    const qint64 first = seedFull(3, s(u"第一"));
    seedFull(3, s(u"第二"));
    startOn(3);
    // Makes a copy and returns the one whose path was not in the list before, which does not
    // depend on the order of the list or the form of the names.
    const auto newCopy = [&] {
        const QList<store::backups::Copy> before = store::backups::copiesOf(dataFile());
        session.backUpNow();
        for (const store::backups::Copy& copy : store::backups::copiesOf(dataFile())) {
            if (std::none_of(before.begin(), before.end(), [&](const auto& c) { return c.path == copy.path; }))
                return copy;
        }
        ADD_FAILURE() << "no new copy";
        return store::backups::Copy{};
    };
    // A little over a second, so that the next copy cannot get the name of an earlier one and be
    // missed by newCopy().
    QTest::qWait(1100); // copies are named by the second
    const store::backups::Copy beforeDeletion = newCopy();
    ASSERT_TRUE(records(3).moveToKey(first));
    click(3, "shch");
    QTest::qWait(1100);
    const store::backups::Copy afterDeletion = newCopy();
    // Makes the later check meaningful: the history is ended by the restore and was not empty
    // before it.
    ASSERT_TRUE(history(3).canUndo());

    // The copy from before the deletion brings the record back to its book and an empty bin. The
    // deletion's step belonged to the file replaced, so it can no longer be undone.
    session.restore(beforeDeletion);
    EXPECT_EQ(binCount(3), 0);
    EXPECT_EQ(file(3).count(first), 1U);
    EXPECT_FALSE(history(3).canUndo());
    // The other direction: the later copy has the record in its bin and not in the book, and
    // restoring the earlier one has not changed that copy.
    session.restore(afterDeletion);
    EXPECT_EQ(binCount(3), 1);
    EXPECT_EQ(file(3).count(first), 0U);
}

} // namespace
