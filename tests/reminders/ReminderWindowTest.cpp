#include "access/PasswordDigest.h"
#include "window/Preferences.h"
#include "books/BookPage.h"
#include "support/ProgramFixture.h"
#include "support/Text.h"
#include "ui/DBGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace jnh;
using jnh::test::s;

namespace {

// The real main window on a few birthdays and memos; today is 2026-12-12, a Saturday.
class ReminderWindowTest : public test::ProgramFixture {
protected:
    ReminderWindowTest()
    {
        contact(s(u"张三"), s(u"1990-12-15"), 3); // in 朋友, while 家人 is chosen
        contact(s(u"远亲"), s(u"1990-06-01"), 2);
        memo(s(u"2026-12-12"), s(u"交房租"), 2);
        memo(s(u"2027-03-01"), s(u"很久以后"), 2);
        setting(s(u"通讯录分组"), 2);
        setting(s(u"备忘录分组"), 2);
    }

    void contact(const QString& name, const QString& birthday, int group)
    {
        db->exec(QStringLiteral("INSERT INTO 通讯录 (姓名, 生日, 分组, 筛选) VALUES (?, ?, ?, 0)"),
                 {name, birthday, group});
    }
    void memo(const QString& date, const QString& title, int group)
    {
        db->exec(QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES (?, ?, ?, 0)"),
                 {date, title, group});
    }

    template <class T = QWidget> T* find(const QString& name) const
    {
        T* control = window->findChild<T*>(name);
        EXPECT_TRUE(control) << name.toStdString();
        return control;
    }
    QDialog* reminderWindow() const { return find<QDialog>(QStringLiteral("Form_tx")); }
    QListView* list() const { return find<QListView>(QStringLiteral("ListBox_tx")); }
    int lineCount() const { return list()->model()->rowCount(); }
    QModelIndex line(int row) const { return list()->model()->index(row, 0); }
    QStringList lines() const
    {
        QStringList texts;
        for (int i = 0; i < lineCount(); ++i)
            texts << line(i).data().toString();
        return texts;
    }
    void startAndSettle()
    {
        start();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void chooseLine(int row)
    {
        ASSERT_LT(row, lineCount());
        const QPoint at = list()->visualRect(line(row)).center();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
    }
    void click(const char* button)
    {
        QTest::mouseClick(find<QPushButton>(QString::fromLatin1(button)), Qt::LeftButton);
    }
};

const QString kRent = s(u"备忘 2026-12-12 交房租（今天）");
const QString kZhang = s(u"张三 生日 12月15日（星期二，还有3天，满36周岁）");

TEST_F(ReminderWindowTest, RemindsOnceShownWithoutTakingTheKeyboard)
{
    setting(s(u"活动窗口"), 0);
    start();
    QWidget* focusBefore = window->focusWidget();
    ASSERT_TRUE(focusBefore);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QDialog* reminders = reminderWindow();
    ASSERT_TRUE(reminders->isVisible());
    EXPECT_EQ(reminders->windowTitle(), s(u"提醒"));
    EXPECT_FALSE(reminders->isModal());
    EXPECT_TRUE(reminders->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(lines(), (QStringList{kRent, kZhang}));
    // The main window's keyboard stays where it was. (The offscreen platform activates every window
    // it shows, whatever the attribute asks; the desktop's window manager honours it.)
    EXPECT_EQ(window->focusWidget(), focusBefore);
}

// Not while the window is hidden (behind a login, or locked), but as soon as it is shown.
TEST_F(ReminderWindowTest, NotBeforeTheWindowIsShown)
{
    ASSERT_TRUE(startUp());
    QCoreApplication::processEvents();
    window->reminders().followDate();
    EXPECT_FALSE(reminderWindow()->isVisible());
    window->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(reminderWindow()->isVisible());
}

TEST_F(ReminderWindowTest, NothingToRemindOfShowsNothing)
{
    db->exec(QStringLiteral("DELETE FROM 通讯录"));
    db->exec(QStringLiteral("DELETE FROM 备忘录"));
    startAndSettle();
    EXPECT_FALSE(reminderWindow()->isVisible());
    // Not on a new day either.
    effects.fixedToday = effects.fixedToday.addDays(1);
    window->reminders().followDate();
    EXPECT_FALSE(reminderWindow()->isVisible());
    // Asked for, it says there is nothing, on a line that leads nowhere.
    window->reminders().open();
    ASSERT_TRUE(reminderWindow()->isVisible());
    EXPECT_EQ(lines(), QStringList{s(u"这段时间里没有要提醒的事")});
    const int tab = find<QTabWidget>(QStringLiteral("Page"))->currentIndex();
    chooseLine(0);
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(find<QTabWidget>(QStringLiteral("Page"))->currentIndex(), tab);
    EXPECT_TRUE(effects.informations.isEmpty() && effects.errors.isEmpty());
}

// A line chosen brings its record up in its book: the tab, 全部 where the chosen group does not hold
// it, the search cleared, the record current, the grid with the keyboard.
TEST_F(ReminderWindowTest, AChosenLineShowsItsRecord)
{
    setting(s(u"活动窗口"), 0);
    startAndSettle();
    auto* search = find<QLineEdit>(QStringLiteral("DBEdit_txl_ssnr"));
    search->setText(QStringLiteral("x"));
    auto* pages = find<QTabWidget>(QStringLiteral("Page"));
    ASSERT_EQ(pages->currentIndex(), 0);
    auto* memoGroup = find<QComboBox>(QStringLiteral("DBLookupComboBox_bwlfz"));
    const QString memoGroupChosen = memoGroup->currentText();
    ASSERT_NE(memoGroupChosen, s(u"全部"));

    chooseLine(1); // 张三, in 朋友
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("DBLookupComboBox_txlfz"))->currentText(), s(u"全部"));
    EXPECT_TRUE(search->text().isEmpty());
    store::TableCursor& contacts = data.book(1).records;
    EXPECT_EQ(contacts.text(s(u"姓名")), s(u"张三"));
    EXPECT_EQ(contacts.recordCount(), 2);
    EXPECT_EQ(window->focusWidget(), find<QWidget>(QStringLiteral("DBGrid_txl_bg")));

    // Enter on the memo, whose group is the chosen one: the group stays.
    list()->setCurrentIndex(line(0));
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(memoGroup->currentText(), memoGroupChosen);
    EXPECT_EQ(data.book(0).records.text(s(u"标题")), s(u"交房租"));
    EXPECT_TRUE(reminderWindow()->isVisible()); // the list stays at hand
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(u'\n').toStdString();
}

// "离开" hides what the reminders show with the window.
TEST_F(ReminderWindowTest, TheLockHidesThemToo)
{
    db->exec(s(u"UPDATE 用户表 SET 密码=?"), {access::passwordDigest(QStringLiteral("pw"))});
    startAndSettle();
    ASSERT_TRUE(reminderWindow()->isVisible());
    click("Button_lk");
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(reminderWindow()->isVisible());
}

TEST_F(ReminderWindowTest, QuietForTheRestOfTheDay)
{
    startAndSettle();
    ASSERT_TRUE(reminderWindow()->isVisible());
    click("Button_txbztx");
    EXPECT_FALSE(reminderWindow()->isVisible());
    window->reminders().followDate();
    EXPECT_FALSE(reminderWindow()->isVisible());
    // Started again the same day: still quiet.
    stopAndReopenFile();
    startAndSettle();
    EXPECT_FALSE(reminderWindow()->isVisible());
    // The next day reminds again, and the caption follows.
    effects.fixedToday = effects.fixedToday.addDays(1);
    window->reminders().followDate();
    ASSERT_TRUE(reminderWindow()->isVisible());
    EXPECT_EQ(
        lines(),
        (QStringList{s(u"备忘 2026-12-12 交房租（昨天）"), s(u"张三 生日 12月15日（星期二，还有2天，满36周岁）")}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("2026-12-13"))) << window->windowTitle().toStdString();
}

// The address book's menu opens the list at any time, as a birthday book over the range chosen;
// "设为默认" keeps the range and the calendar for the reminders.
TEST_F(ReminderWindowTest, TheBirthdayBookFromTheMenu)
{
    setting(s(u"活动窗口"), 1);
    startAndSettle();
    click("Button_txgb");
    ASSERT_FALSE(reminderWindow()->isVisible());
    auto* menu = find<QMenu>(QStringLiteral("PopupMenu_txl"));
    auto* grid = find<ui::DBGrid>(QStringLiteral("DBGrid_txl_bg"));
    const QPoint at = grid->visualRect(grid->model()->index(0, 2)).center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &rightClick);
    ASSERT_TRUE(menu->isVisible());
    menu->hide();
    find<QAction>(QStringLiteral("menu_shrtx"))->trigger();
    ASSERT_TRUE(reminderWindow()->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(reminderWindow()));

    auto* range = find<QComboBox>(QStringLiteral("ComboBox_txfw"));
    const int year = range->findText(s(u"一年内"));
    range->setCurrentIndex(year);
    Q_EMIT range->activated(year);
    ASSERT_EQ(lineCount(), 6); // both memos, and both birthdays by both calendars
    EXPECT_TRUE(lines().contains(s(u"远亲 生日 6月1日（星期二，还有171天，满37周岁）")))
        << lines().join(u'\n').toStdString();
    auto* calendar = find<QComboBox>(QStringLiteral("ComboBox_txfs"));
    const int lunar = calendar->findText(s(u"只按农历生日"));
    calendar->setCurrentIndex(lunar);
    Q_EMIT calendar->activated(lunar);
    ASSERT_EQ(lineCount(), 4);
    for (const QString& line : lines())
        EXPECT_FALSE(line.contains(s(u" 生日 "))) << line.toStdString();

    click("Button_txmr");
    EXPECT_EQ(app::Preferences::reminderDays(), 365);
    EXPECT_EQ(app::Preferences::reminderCalendar(), reminders::CalendarMode::Lunar);
    stopAndReopenFile();
    startAndSettle();
    ASSERT_TRUE(reminderWindow()->isVisible());
    EXPECT_EQ(find<QComboBox>(QStringLiteral("ComboBox_txfw"))->currentText(), s(u"一年内"));
}

} // namespace
