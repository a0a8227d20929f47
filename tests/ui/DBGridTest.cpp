#include "support/SeedData.h"
#include "store/file/DataFile.h"
#include "store/engine/Schema.h"
#include "support/RecordingEffects.h"
#include "support/TempFolder.h"
#include "ui/DBControls.h"
#include "ui/DBGrid.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTextBlock>
#include <QToolTip>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include "support/Text.h"

using namespace jnh;
using store::TableCursor;

using jnh::test::s;

namespace {

// A memo grid of three records beside a text box bound to the same cursor and a plain box to move
// the focus to.
class DBGridTest : public ::testing::Test {
protected:
    DBGridTest()
    {
        const QString path = folder.path(QStringLiteral("grid.dat"));
        store::createDataFile(path, test::testKey(), test::seedContent());
        db = store::openDataFile(path, test::testKey());
        for (const char16_t* title : {u"一", u"二", u"三"})
            db->exec(QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2026-01-01', ?, 1, 0)"),
                     {QString::fromUtf16(title)});
        cursor.setDatabase(db.get());
        cursor.open();
        grid = new ui::DBGrid(cursor, {s(u"日期"), s(u"标题")}, effects, &window);
        // Checks every change the model reports against the model/view contract.
        modelTester = std::make_unique<QAbstractItemModelTester>(grid->model(),
                                                                 QAbstractItemModelTester::FailureReportingMode::Fatal);
        content = new ui::DBMemo(cursor, s(u"内容"), effects, &window);
        elsewhere = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        layout->addWidget(content);
        layout->addWidget(elsewhere);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        grid->setFocus();
    }

    QStringList storedTitles()
    {
        store::Statement select = db->prepare(QStringLiteral("SELECT 标题 FROM 备忘录 ORDER BY rowid"));
        QStringList titles;
        while (select.step())
            titles << select.text(0);
        return titles;
    }

    void pressCtrlDelete() { QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier); }

    int storedCount()
    {
        store::Statement count = db->prepare(QStringLiteral("SELECT count(*) FROM 备忘录"));
        count.step();
        return int(count.integer(0));
    }

    test::TempFolder folder;
    test::RecordingEffects effects;
    std::unique_ptr<store::Database> db;
    TableCursor cursor{store::tables::kMemo};
    QWidget window;
    ui::DBGrid* grid;
    std::unique_ptr<QAbstractItemModelTester> modelTester;
    ui::DBMemo* content;
    QLineEdit* elsewhere;
};

TEST_F(DBGridTest, CurrentRowFollowsTheCursorAndTheOtherWayRound)
{
    cursor.moveBy(2);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(cursor.recNo(), 2);
    const QRect cell = grid->visualRect(grid->model()->index(0, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(cursor.recNo(), 1);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), s(u"▶"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QString());
}

// A grid made shorter keeps its current row in sight when it was; one scrolled away from its current
// row stays where it was scrolled.
TEST_F(DBGridTest, AShorterGridKeepsItsCurrentRowInSight)
{
    db->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 59) "
                            "INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) SELECT '2026-01-02', i, 1, 0 FROM n"));
    cursor.reread();
    const auto heightTo = [&](int height) {
        grid->setFixedHeight(height);
        QCoreApplication::processEvents(); // the layout's request
    };
    const auto inSight = [&](int row) {
        return grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(row, 0)));
    };
    heightTo(500);
    cursor.first();
    cursor.moveBy(20);
    ASSERT_TRUE(inSight(20));
    heightTo(150);
    EXPECT_TRUE(inSight(20));

    grid->verticalScrollBar()->setValue(45);
    const int top = grid->rowAt(0);
    ASSERT_FALSE(inSight(20));
    heightTo(120);
    EXPECT_EQ(grid->rowAt(0), top);
}

TEST_F(DBGridTest, GridKeysInsertAppendDropAndDelete)
{
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(cursor.state(), TableCursor::State::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("*"));
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(cursor.state(), TableCursor::State::Browse);
    EXPECT_EQ(grid->model()->rowCount(), 3);

    cursor.last();
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(cursor.state(), TableCursor::State::Insert);
    EXPECT_EQ(cursor.currentRow(), 3);
    QTest::keyClick(grid, Qt::Key_Down); // no second new row below an untouched one
    EXPECT_EQ(grid->model()->rowCount(), 4);
    // An untouched new row is dropped when the grid loses the focus.
    elsewhere->setFocus();
    EXPECT_EQ(cursor.state(), TableCursor::State::Browse);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(storedCount(), 3);

    grid->setFocus();
    effects.confirmAnswers = {false, true};
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(effects.confirmations, QStringList{QStringLiteral("Delete record?")});
    EXPECT_EQ(storedCount(), 3);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(storedCount(), 2);
}

// The confirmation takes the focus as a real box does; that is no leaving of the grid.
TEST_F(DBGridTest, CtrlDeleteDropsOnlyAnUntouchedNewRow)
{
    cursor.moveBy(1);
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(cursor.state(), TableCursor::State::Insert);
    pressCtrlDelete();
    EXPECT_EQ(effects.boxesThatTookTheFocus, 1);
    EXPECT_EQ(cursor.state(), TableCursor::State::Browse);
    EXPECT_EQ(storedTitles(), (QStringList{s(u"一"), s(u"二"), s(u"三")}));
    EXPECT_EQ(grid->model()->rowCount(), 3);
}

TEST_F(DBGridTest, CtrlDeleteOnAPendingEditDeletesThatRecordAndNoOther)
{
    cursor.moveBy(1);
    cursor.edit();
    cursor.setValue(s(u"标题"), s(u"改过"));
    pressCtrlDelete();
    EXPECT_EQ(effects.boxesThatTookTheFocus, 1);
    EXPECT_EQ(storedTitles(), (QStringList{s(u"一"), s(u"三")}));
}

TEST_F(DBGridTest, CancelInTheBoxKeepsTheNewRowAndThePendingEdit)
{
    QTest::keyClick(grid, Qt::Key_Insert);
    effects.confirmAnswers = {false};
    pressCtrlDelete();
    EXPECT_EQ(effects.boxesThatTookTheFocus, 1);
    EXPECT_EQ(cursor.state(), TableCursor::State::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    QTest::keyClick(grid, Qt::Key_Escape);

    cursor.edit();
    cursor.setValue(s(u"标题"), s(u"改过"));
    QSignalSpy left(grid, &ui::DBGrid::exited);
    effects.confirmAnswers = {false};
    pressCtrlDelete();
    EXPECT_EQ(cursor.state(), TableCursor::State::Edit);
    EXPECT_EQ(storedTitles(), (QStringList{s(u"一"), s(u"二"), s(u"三")}));
    EXPECT_EQ(left.count(), 0);
    // Going on to another control of the window is leaving the grid.
    elsewhere->setFocus();
    EXPECT_EQ(left.count(), 1);
}

TEST_F(DBGridTest, AnotherWindowTakingTheFocusLeavesTheRowAsItIs)
{
    QTest::keyClick(grid, Qt::Key_Insert);
    QWidget other;
    auto* box = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    EXPECT_EQ(cursor.state(), TableCursor::State::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 4);

    other.hide();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Back in the window, the focus goes on from the grid to another control: now the grid is left.
    elsewhere->setFocus();
    EXPECT_EQ(cursor.state(), TableCursor::State::Browse);
    EXPECT_EQ(grid->model()->rowCount(), 3);
}

TEST_F(DBGridTest, CtrlTabLeavesTheGridForTheNextOrPreviousControl)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool editorOpen;
        QWidget* expected;
    };
    const std::vector<Case> cases = {
        {Qt::Key_Tab, Qt::ControlModifier, false, content},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, false, elsewhere},
        {Qt::Key_Tab, Qt::ControlModifier, true, content},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, true, elsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.modifiers) + int(c.editorOpen));
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(1, 1));
        QWidget* target = grid;
        if (c.editorOpen) {
            QTest::keyClick(grid, Qt::Key_Z); // opens the cell's editor with the typed letter
            target = QApplication::focusWidget();
            ASSERT_NE(target, grid);
        }
        QTest::keyClick(target, c.key, c.modifiers);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), c.expected);
        EXPECT_EQ(cursor.currentRow(), 1);
        if (c.editorOpen) {
            EXPECT_EQ(cursor.text(s(u"标题")), QStringLiteral("z")); // what was typed is kept
            cursor.cancel();
        }
    }
    // Tab alone still walks the cells.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(grid->currentIndex().column(), 1);
}

TEST_F(DBGridTest, TypingIntoACellEditsTheRecord)
{
    grid->setCurrentIndex(grid->model()->index(1, 1));
    QTest::keyClick(grid, Qt::Key_A); // the first key opens the cell's editor
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid);
    QTest::keyClicks(editor, QStringLiteral("bc"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor hands its text over on the next turn of the event loop
    EXPECT_EQ(cursor.state(), TableCursor::State::Edit);
    EXPECT_EQ(cursor.text(s(u"标题")), QStringLiteral("abc"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("I"));

    // A date that is no date is refused with a message; the record keeps its date.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QTest::keyClicks(grid, QStringLiteral("x"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(effects.errors.size(), 1);
    EXPECT_TRUE(effects.errors.front().contains(QStringLiteral("x")));
    EXPECT_EQ(cursor.date(s(u"日期")), QDate(2026, 1, 1));
}

TEST_F(DBGridTest, TextLeftInACellEditorIsKeptBySortsAndFilters)
{
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_X);
    ASSERT_NE(QApplication::focusWidget(), grid); // the cell's editor is open, nothing handed over yet
    cursor.setSortText(s(u"标题 DESC"));
    store::Statement title = db->prepare(QStringLiteral("SELECT count(*) FROM 备忘录 WHERE 标题='x'"));
    ASSERT_TRUE(title.step());
    EXPECT_EQ(title.integer(0), 1);
}

TEST_F(DBGridTest, BoundTextHandsOverWhenLeftOrBeforeAPost)
{
    content->setFocus();
    QTest::keyClicks(content, QStringLiteral("note"));
    EXPECT_EQ(cursor.state(), TableCursor::State::Edit);
    EXPECT_EQ(cursor.text(s(u"内容")), QString()); // not yet handed over
    cursor.post();
    EXPECT_EQ(cursor.text(s(u"内容")), QStringLiteral("note"));

    QTest::keyClicks(content, QStringLiteral("!"));
    elsewhere->setFocus();
    EXPECT_EQ(cursor.text(s(u"内容")), QStringLiteral("note!"));
    // Another record shows its own text; an edit dropped shows the stored text again.
    cursor.cancel();
    EXPECT_EQ(content->toPlainText(), QStringLiteral("note"));
    cursor.next();
    EXPECT_EQ(content->toPlainText(), QString());
}

} // namespace

namespace {

// A one-line box as high as the layout makes it (21 pixels) shows one line whole in the font it gets,
// a CJK desktop's taller one too: no scroll bar, the text inside the box; a stored text of two lines
// still shows a scroll bar.
TEST_F(DBGridTest, AOneLineBoxShowsItsLineWholeInItsFont)
{
    auto* box = new ui::DBMemo(cursor, s(u"标题"), effects, &window);
    box->setOneLine(true);
    box->setGeometry(0, 0, 120, 21);
    box->show();
    for (const int points : {9, 10, 12}) {
        SCOPED_TRACE(points);
        QFont font = box->font();
        font.setPointSize(points);
        box->setFont(font);
        box->setPlainText(QStringLiteral("1990-05-17"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(box->verticalScrollBar()->isVisible())
            << box->height() << " " << box->viewport()->height() << " " << box->fontMetrics().lineSpacing() << " "
            << box->document()->documentMargin();
        EXPECT_EQ(box->verticalScrollBar()->maximum(), 0);
        const QRect line = box->cursorRect(QTextCursor(box->document()));
        EXPECT_GE(line.top(), 0);
        EXPECT_LE(line.bottom(), box->viewport()->height());
    }
    box->setPlainText(QStringLiteral("1\n2"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->verticalScrollBar()->isVisible());
}

// A cell whose text its column cuts shows the whole text as a tooltip; a cell shown whole shows none.
TEST_F(DBGridTest, ACutCellShowsItsWholeTextAsATooltip)
{
    cursor.first();
    cursor.edit();
    cursor.setValue(s(u"标题"), s(u"很长很长很长很长很长很长很长很长的标题"));
    cursor.post();
    grid->horizontalHeader()->resizeSection(1, 60);
    const auto tipAt = [this](int row) {
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        QHelpEvent help(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    int longRow = -1;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        if (grid->model()->index(row, 1).data().toString().size() > 5)
            longRow = row;
    }
    ASSERT_GE(longRow, 0);
    EXPECT_EQ(tipAt(longRow), s(u"很长很长很长很长很长很长很长很长的标题"));
    EXPECT_EQ(tipAt(longRow == 0 ? 1 : 0), QString());
    // Wide enough, the same cell shows no tip.
    grid->horizontalHeader()->resizeSection(1, grid->columnWidthFor(s(u"很长很长很长很长很长很长很长很长的标题")));
    EXPECT_EQ(tipAt(longRow), QString());
}

} // namespace
