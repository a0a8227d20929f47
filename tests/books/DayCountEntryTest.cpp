/*
 * Sets a day count in the spin, clicks the label beside it and checks the memo that appears, all
 * through the real main window. The click goes through the page to the memo book's cursor, which
 * the tests then read for date, title, group and state. A fixed today has to be set before
 * start(), and a group has to be chosen for a click to add anything. The layout test instead calls
 * the page's layout directly at two widths.
 */
#include "books/BookPage.h"
#include "store/engine/Schema.h"
#include "support/ProgramFixture.h"
#include "support/Text.h"
#include "ui/DBGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace jnh;
using jnh::test::s;

namespace {

// The memo book's "天数" label and day-count spin in the real main window.
class DayCountEntryTest : public test::ProgramFixture {
protected:
    template <class T = QWidget> T* find(const char* name)
    {
        T* control = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(control) << name;
        return control;
    }

    void enter(int days)
    {
        find<QSpinBox>("SpinEdit_bwltsh")->setValue(days);
        QTest::mouseClick(find<QLabel>("Label_bwl_tsh"), Qt::LeftButton);
    }

    store::TableCursor& memos() { return data.book(0).records; }
};

TEST_F(DayCountEntryTest, TheToolRowIsAnchoredOnTheSpin)
{
    start();
    auto* page = find<books::BookPage>("TabSheet_bwl");
    // The two widths sit on either side of a step: at 739 the spin is 40 pixels wide, at 740 it is
    // 49, and everything to its right moves with it.
    for (const auto& [width, spin] : {std::pair{739, 40}, std::pair{740, 49}}) {
        SCOPED_TRACE(width);
        page->layoutFor(width, 700);
        const QRect save = find("Button_bwlbc")->geometry();
        const QRect label = find("Label_bwl_tsh")->geometry();
        const QRect box = find("SpinEdit_bwltsh")->geometry();
        // QRect::right() is the last pixel inside, so adding 1 gives the edge from which the gaps
        // of 5 and 2 are counted.
        EXPECT_EQ(label.left(), save.right() + 1 + 5);
        EXPECT_EQ(box.left(), label.right() + 1 + 2);
        EXPECT_EQ(box.width(), spin);
        EXPECT_EQ(box.top(), 1);
        EXPECT_EQ(box.height(), 21);
        const int anchor = box.right() + 1;
        EXPECT_EQ(find("Label_bwlzhdfz")->x(), anchor + 5);
        // The grid starts at -1, so a width of anchor + 1 makes it end exactly at the spin's right
        // edge.
        EXPECT_EQ(page->grid->geometry(), QRect(-1, 26, anchor + 1, 700 - 55));
        EXPECT_EQ(find("DBMemo_bwl_nr")->geometry(), QRect(anchor + 2, 26, width - anchor - 2 - 10, 700 - 58));
    }
    EXPECT_EQ(find<QSpinBox>("SpinEdit_bwltsh")->value(), 31);
    EXPECT_EQ(find<QLabel>("Label_bwl_tsh")->toolTip(), s(u"用模板生成"));
    EXPECT_EQ(find<QLabel>("Label_bwl_tsh")->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(DayCountEntryTest, AMemoDatedTheDaysAfterTodayReadyForItsTitle)
{
    effects.fixedToday = QDate(2026, 12, 12);
    start();
    struct Case {
        int days;
        QDate date;
    };
    // The cases cross a year end and a month end: 19 days from 12 December reach the 31st, so 31
    // days reach 12 January, and -12 reaches 30 November.
    for (const Case& c : {Case{31, QDate(2027, 1, 12)}, Case{0, QDate(2026, 12, 12)}, Case{-1, QDate(2026, 12, 11)},
                          Case{19, QDate(2026, 12, 31)}, Case{-12, QDate(2026, 11, 30)}}) {
        SCOPED_TRACE(c.days);
        enter(c.days);
        EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(memos().date(s(u"日期")), c.date);
        EXPECT_EQ(memos().text(s(u"标题")), s(u"标题"));
        EXPECT_EQ(memos().integer(s(u"分组")), 1);
        EXPECT_EQ(memos().state(), store::TableCursor::State::Edit);
        auto* grid = find<ui::DBGrid>("DBGrid_bwl_bg");
        EXPECT_TRUE(grid->hasFocus());
        EXPECT_EQ(grid->selectedColumn(), 1);
    }
    // Nothing is saved by hand between the entries, so five records show that a new entry keeps
    // the memo still being edited.
    EXPECT_EQ(memos().recordCount(), 5);
}

TEST_F(DayCountEntryTest, NothingUnderAllGroupsOrASearchAndARefusalOutsideTheCalendar)
{
    start();
    auto* groups = find<QComboBox>("DBLookupComboBox_bwlfz");
    groups->setCurrentIndex(groups->findText(s(u"全部")));
    // setCurrentIndex() does not emit activated(), which stands for a user's choice, so the test
    // emits it itself.
    Q_EMIT groups->activated(groups->currentIndex());
    enter(3);
    EXPECT_EQ(memos().recordCount(), 0);

    groups->setCurrentIndex(groups->findText(s(u"工作")));
    Q_EMIT groups->activated(groups->currentIndex());
    auto* box = find<QLineEdit>("DBEdit_bwl_ssnr");
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("x"));
    QTest::keyClick(box, Qt::Key_Return);
    enter(3);
    EXPECT_EQ(memos().recordCount(), 0);
    EXPECT_TRUE(effects.errors.isEmpty());

    box->clear();
    QTest::keyClick(box, Qt::Key_Return);
    // The search is cleared first, so this refusal comes from the date alone; it must leave
    // neither a record nor a cursor in Edit.
    enter(std::numeric_limits<int>::max());
    ASSERT_EQ(effects.errors.size(), 1);
    EXPECT_TRUE(effects.errors.front().contains(s(u"超出了能保存的范围")));
    EXPECT_EQ(memos().recordCount(), 0);
    EXPECT_EQ(memos().state(), store::TableCursor::State::Browse);
}

} // namespace
