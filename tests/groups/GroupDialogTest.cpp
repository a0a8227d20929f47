/*
 * Drives the group dialog through the main window and compares three views of the groups: the
 * dialog's cursor, the rows stored in the data file, and the combo boxes of the main window. A
 * test first changes the database through db if it needs special rows, then calls start, opens the
 * dialog and presses its buttons by object name. Buttons act on the cursor's current row, so tests
 * move the cursor to choose a row. Edited names reach the file only when saved, and the combos are
 * checked after the dialog is closed.
 */
#include "groups/GroupDialog.h"
#include "store/engine/Schema.h"
#include "support/ProgramFixture.h"
#include "support/Text.h"
#include "ui/DBGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace jnh;
using jnh::test::s;

namespace {

// The group dialog opened from the real main window with "分组", driven by its named controls.
class GroupDialogTest : public test::ProgramFixture {
protected:
    // Gives null if no dialog appeared. The checks are EXPECT because gtest's ASSERT macros need a
    // function that returns void. The click returns while the dialog is still up, which lets the
    // test go on driving it.
    QDialog* openDialog(int tab = 0)
    {
        // The tab must be chosen before the click, as it decides which table of groups the dialog
        // edits: 0 gives the memo groups, 1 the contact groups, 3 the site groups.
        window->findChild<QTabWidget*>(QStringLiteral("Page"))->setCurrentIndex(tab);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Button_fz")), Qt::LeftButton);
        auto* dialog = window->findChild<QDialog*>(QStringLiteral("Form_fz"));
        EXPECT_TRUE(dialog && dialog->isVisible());
        // The desktop gives a new dialog the focus; the offscreen platform is told to.
        if (dialog)
            dialog->activateWindow();
        EXPECT_TRUE(dialog && QTest::qWaitForWindowActive(dialog));
        return dialog;
    }

    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void press(QDialog* dialog, const char* button)
    {
        auto* control = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_TRUE(control) << button;
        QTest::mouseClick(control, Qt::LeftButton);
    }

    // The dialog is deleted on return, so the caller's pointer must not be used again.
    void closeDialog(QDialog* dialog)
    {
        press(dialog, "Button_fh");
        // Deferred deletion normally waits for the event loop, which a test does not return to.
        // Without this the lookup below could still find the closed dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window->findChild<QDialog*>(QStringLiteral("Form_fz")));
    }

    // The cursor behind the dialog's grid. Moving it selects the row for the next button press.
    store::TableCursor& groups() { return data.groupDialogTable(); }

    // The dialog's rows as "name:key".
    QStringList rows()
    {
        QStringList result;
        const int key = groups().columnIndex(store::kGroupKeyColumn);
        const int name = groups().columnIndex(store::kGroupColumn);
        for (int row = 0; row < groups().rowCount(); ++row)
            result << QStringLiteral("%1:%2")
                          .arg(groups().rowValue(row, name).toString())
                          .arg(groups().rowValue(row, key).toInt());
        return result;
    }

    // Reads through a connection of its own, so it shows what has been written and not what is
    // still pending in the dialog. Ordering by id gives the stored order, which a move changes by
    // rewriting the contents of rows. The format is that of rows(), so the two can be compared
    // directly.
    QStringList storedRows(const QString& table)
    {
        store::Database check(dataFile(), test::testKey());
        // A table name cannot be bound as a parameter, so it is quoted into the text.
        store::Statement select = check.prepare(
            QStringLiteral("SELECT 分组, fz FROM %1 ORDER BY id").arg(store::quotedName(table)));
        QStringList result;
        while (select.step())
            result << QStringLiteral("%1:%2").arg(select.text(0)).arg(select.integer(1));
        return result;
    }

    // Lists the texts of a main window combo in the order shown.
    QStringList entries(const char* combo)
    {
        auto* box = window->findChild<QComboBox*>(QString::fromLatin1(combo));
        QStringList result;
        for (int i = 0; i < box->count(); ++i)
            result << box->itemText(i);
        return result;
    }

    // Types a name into the current row's cell as a user does: a key opens the cell's editor, the
    // text replaces what it holds, Return hands it to the row.
    void typeName(QDialog* dialog, const QString& name)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // an earlier editor
        auto* grid = dialog->findChild<ui::DBGrid*>(QStringLiteral("DBGrid_fz"));
        // The grid is set to the cursor's own row, so the edit lands on the row the test has
        // chosen.
        grid->setCurrentIndex(grid->model()->index(groups().currentRow(), 0));
        QTest::keyClick(grid, Qt::Key_A);
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        // The key that opened the editor may have left its letter there; with everything selected,
        // the commit replaces it too.
        editor->selectAll();
        // Chinese arrives as an input method's commit, as from a real input method.
        QInputMethodEvent commit;
        commit.setCommitString(name);
        QCoreApplication::sendEvent(editor, &commit);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
};

TEST_F(GroupDialogTest, TheDialogAndItsControls)
{
    start();
    QDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), s(u"分组"));
    EXPECT_EQ(dialog->size(), QSize(205, 323));
    EXPECT_TRUE(dialog->isModal());
    auto* grid = dialog->findChild<ui::DBGrid*>(QStringLiteral("DBGrid_fz"));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->model()->columnCount(), 1);
    EXPECT_EQ(grid->columnWidth(0), 78);
    EXPECT_EQ(groups().tableName(), store::tables::kMemoGroups);
    // Walks the focus chain from the grid through the buttons, so the order of this list is also
    // the expected Tab order.
    QWidget* previous = grid;
    for (const auto& [name, caption] :
         {std::pair{"Button_zj", u"增加"}, std::pair{"Button_shch", u"删除"}, std::pair{"Button_sy", u"上移"},
          std::pair{"Button_xy", u"下移"}, std::pair{"Button_bc", u"保存"}, std::pair{"Button_fh", u"返回"}}) {
        auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(button->text(), QString::fromUtf16(caption));
        // The grid's inner widgets are in the focus chain as well and are passed over, leaving the
        // next control of the dialog itself.
        QWidget* next = previous->nextInFocusChain();
        while (grid->isAncestorOf(next))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, button) << name;
        EXPECT_GT(button->x(), grid->geometry().right());
        previous = button;
    }
    // A new dialog for the tab that is active, on every click.
    closeDialog(dialog);
    openDialog(3);
    EXPECT_EQ(groups().tableName(), store::tables::kSiteGroups);
}

TEST_F(GroupDialogTest, AddRenameMoveDeleteAndTheCombosFollowOnClosing)
{
    start();
    QDialog* dialog = openDialog();
    // Each row carries its key, which shows whether later steps move a group or renumber it.
    EXPECT_EQ(rows(), (QStringList{s(u"全部:0"), s(u"工作:1"), s(u"生活:2"), s(u"学习:3")}));
    auto* save = dialog->findChild<QPushButton*>(QStringLiteral("Button_bc"));
    EXPECT_FALSE(save->isEnabled());

    press(dialog, "Button_zj");
    press(dialog, "Button_zj"); // two quick adds: two rows named 分组, two keys
    EXPECT_EQ(storedRows(store::tables::kMemoGroups).mid(4), (QStringList{s(u"分组:4"), s(u"分组:5")}));
    // recNo counts from 1: four groups and two new ones put the cursor on row 6, the last one
    // added.
    EXPECT_EQ(groups().recNo(), 6);

    typeName(dialog, s(u"会议"));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(storedRows(store::tables::kMemoGroups).last(), s(u"分组:5")); // waits for 保存
    press(dialog, "Button_bc");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(storedRows(store::tables::kMemoGroups).last(), s(u"会议:5"));

    // From row 6, two steps up pass 分组 and 学习 and end on row 4, with the cursor following the
    // moved group.
    press(dialog, "Button_sy");
    press(dialog, "Button_sy");
    EXPECT_EQ(groups().text(store::kGroupColumn), s(u"会议"));
    EXPECT_EQ(groups().recNo(), 4);
    groups().moveBy(1); // 学习
    press(dialog, "Button_shch");
    // Five rows are left, so moving by 5 from the first stops at the last, which is the remaining
    // 分组 with key 4.
    groups().first();
    groups().moveBy(5);
    press(dialog, "Button_shch"); // the last 分组
    EXPECT_EQ(storedRows(store::tables::kMemoGroups),
              (QStringList{s(u"全部:0"), s(u"工作:1"), s(u"生活:2"), s(u"会议:5")}));

    closeDialog(dialog);
    EXPECT_EQ(entries("DBLookupComboBox_bwlfz"), (QStringList{s(u"全部"), s(u"工作"), s(u"生活"), s(u"会议")}));
    // The second combo leaves out 全部.
    EXPECT_EQ(entries("DBLookupComboBox_bwlzhdfz"), (QStringList{s(u"工作"), s(u"生活"), s(u"会议")}));
    // The chosen group, by key, stays chosen and adding still goes into it.
    EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("DBLookupComboBox_bwlfz"))->currentText(), s(u"工作"));
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Button_bwlzj")), Qt::LeftButton);
    // The record stores the key of the group, 1 for 工作, and not its name.
    EXPECT_EQ(data.book(0).records.integer(s(u"分组")), 1);
}

// The guard goes by the current name and not by key 0: the row with key 0 can be deleted once
// renamed, and the row with key 1 cannot once it is called 全部.
TEST_F(GroupDialogTest, DeleteFollowsTheNameAll)
{
    start();
    QDialog* dialog = openDialog(1);
    press(dialog, "Button_shch"); // on "全部": nothing
    EXPECT_EQ(rows().first(), s(u"全部:0"));
    typeName(dialog, s(u"所有"));
    press(dialog, "Button_bc");
    press(dialog, "Button_shch"); // renamed, it can go
    EXPECT_EQ(rows().first(), s(u"家人:1"));
    typeName(dialog, s(u"全部"));
    press(dialog, "Button_bc");
    press(dialog, "Button_shch"); // a group named "全部" stays
    EXPECT_EQ(rows().first(), s(u"全部:1"));
    EXPECT_EQ(storedRows(store::tables::kContactGroups).first(), s(u"全部:1"));
}

TEST_F(GroupDialogTest, MovesKeepTheKeysSoRecordsKeepTheirGroups)
{
    // One memo in group 1 and one in group 2, so a move that changed the keys would show the wrong
    // memo at the end.
    db->exec(QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2026-01-01', '甲', 1, 0)"));
    db->exec(QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2026-01-01', '乙', 2, 0)"));
    start();
    QDialog* dialog = openDialog();
    groups().moveBy(1); // 工作
    press(dialog, "Button_xy");
    EXPECT_EQ(rows(), (QStringList{s(u"全部:0"), s(u"生活:2"), s(u"工作:1"), s(u"学习:3")}));
    EXPECT_EQ(groups().text(store::kGroupColumn), s(u"工作"));
    press(dialog, "Button_xy");
    press(dialog, "Button_xy"); // on the last row: nothing
    EXPECT_EQ(rows().last(), s(u"工作:1"));
    // From 全部, 生活, 学习, 工作 the cursor goes to the first row. The step up does nothing and the step
    // down exchanges 全部 with 生活, which gives the order below.
    groups().first();
    press(dialog, "Button_sy"); // on the first row: nothing
    press(dialog, "Button_xy"); // "全部" moves like any other row
    EXPECT_EQ(storedRows(store::tables::kMemoGroups),
              (QStringList{s(u"生活:2"), s(u"全部:0"), s(u"学习:3"), s(u"工作:1")}));
    closeDialog(dialog);

    auto* groupCombo = window->findChild<QComboBox*>(QStringLiteral("DBLookupComboBox_bwlfz"));
    groupCombo->setCurrentIndex(groupCombo->findText(s(u"工作")));
    // Setting the index in code does not emit activated, which Qt reserves for a user's choice, so
    // the test emits it.
    Q_EMIT groupCombo->activated(groupCombo->currentIndex());
    EXPECT_EQ(data.book(0).records.recordCount(), 1);
    EXPECT_EQ(data.book(0).records.text(s(u"标题")), s(u"甲"));
}

TEST_F(GroupDialogTest, ARefusedSaveDuringAnExchangeLeavesBothRowsAsTheyWere)
{
    // The second of the two writes is refused.
    db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON 备忘录分组 WHEN NEW.fz=1 AND OLD.fz=2 "
                            "BEGIN SELECT RAISE(ABORT, '拒绝保存'); END"));
    start();
    QDialog* dialog = openDialog();
    // Moving 工作 down exchanges it with 生活: one stored row goes from key 1 to 2, the other from 2
    // to 1, and the trigger stops the latter.
    groups().moveBy(1); // 工作
    const QStringList before = storedRows(store::tables::kMemoGroups);
    press(dialog, "Button_xy");
    EXPECT_EQ(effects.errors, QStringList{s(u"拒绝保存")});
    // The first write has to be undone as well. If it stayed, both rows would read 生活:2 and 工作
    // would be lost.
    EXPECT_EQ(storedRows(store::tables::kMemoGroups), before);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(groups().text(store::kGroupColumn), s(u"工作"));
}

TEST_F(GroupDialogTest, WhenAll256KeysAreTakenAddIsRefused)
{
    // The four groups already there hold keys 0 to 3, so these 252 fill the range up to 255.
    for (int key = 4; key <= 255; ++key)
        db->exec(QStringLiteral("INSERT INTO 备忘录分组 (fz, 分组) VALUES (?, ?)"),
                 {key, QStringLiteral("g%1").arg(key)});
    start();
    QDialog* dialog = openDialog();
    press(dialog, "Button_zj");
    // The refusal comes as an information message, and the counts below show that no row was added
    // to the cursor or the file.
    EXPECT_EQ(effects.informations, QStringList{groups::kNoFreeKeyMessage});
    EXPECT_EQ(groups().recordCount(), 256);
    EXPECT_EQ(storedRows(store::tables::kMemoGroups).size(), 256);
}

TEST_F(GroupDialogTest, ANamePendingAtClosingIsDroppedAndTheGridKeysAreOff)
{
    start();
    QDialog* dialog = openDialog();
    auto* grid = dialog->findChild<ui::DBGrid*>(QStringLiteral("DBGrid_fz"));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Insert);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    // On the last row, Down has nowhere to go; the checks below require that it does not begin a
    // new row.
    groups().last();
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(groups().state(), store::TableCursor::State::Browse);
    EXPECT_EQ(groups().rowCount(), 4);
    // Ctrl+Delete must not even ask whether to delete.
    EXPECT_TRUE(effects.confirmations.isEmpty());

    // The cursor is still on the last row, so the name typed is for 学习. Closing without 保存 must
    // leave both the file and the combo with the old name.
    typeName(dialog, s(u"改名"));
    closeDialog(dialog);
    EXPECT_EQ(storedRows(store::tables::kMemoGroups).last(), s(u"学习:3"));
    EXPECT_EQ(entries("DBLookupComboBox_bwlfz").last(), s(u"学习"));
}

} // namespace
