/*
 * Checks that view settings are kept in the data file's 初始化 row and come back at the next start:
 * record pointers, tabs, word wrap, stay-on-top, font and window geometry. Most tests change
 * something in the real window, call restart() to close and reopen it on the same file, then
 * compare the new window with the stored columns. Others write a column first and then start, to
 * see how odd values are taken. Layout tests call the pages' layoutFor() with fixed widths, and
 * the caption and font conversions are also tested without a window.
 */
#include "session/FirstStart.h"
#include "window/MainWindow.h"
#include "window/Program.h"
#include "window/TextFont.h"
#include "books/BookPage.h"
#include "store/file/DataFile.h"
#include "support/ProgramFixture.h"
#include "support/RecordingEffects.h"
#include "support/TempFolder.h"
#include "support/Text.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace jnh;
using jnh::test::s;

namespace {

// Sunday and Saturday are both tested because they lie at the ends of a week, where a weekday
// table that starts on the wrong day would slip.
TEST(CaptionTest, ShowsTheDateAndTheWeekday)
{
    EXPECT_EQ(app::datedCaption(QDate(2024, 5, 1)), s(u"锦囊盒 2024-05-01 星期三"));
    EXPECT_EQ(app::datedCaption(QDate(2026, 12, 13)), s(u"锦囊盒 2026-12-13 星期日"));
    EXPECT_EQ(app::datedCaption(QDate(2026, 12, 12)), s(u"锦囊盒 2026-12-12 星期六"));
}

// Takes the font through its column form and back. Each style is stored as its own name when on
// and as an empty string when off, and a second call of columns() must give the same values as the
// first.
TEST(TextFontTest, StoresEveryAttributeAndRestoresItUnchanged)
{
    app::TextFont chosen = app::TextFont::designFont();
    QFont font(QStringLiteral("WenQuanYi Zen Hei"), 12);
    font.setBold(true);
    font.setUnderline(true);
    chosen.choose(font, QColor(10, 20, 30));
    std::map<QString, QVariant> stored;
    for (const auto& column : chosen.columns())
        stored[column.name] = column.value;
    EXPECT_EQ(stored[QStringLiteral("fsBold")], QStringLiteral("fsBold"));
    EXPECT_EQ(stored[QStringLiteral("fsItalic")], QString());
    EXPECT_EQ(stored[QStringLiteral("fsUnderline")], QStringLiteral("fsUnderline"));
    EXPECT_EQ(stored[QStringLiteral("fsStrikeout")], QString());
    // Red is in the lowest byte, then green, then blue: 10 + 20 * 256 + 30 * 65536 = 1971210.
    EXPECT_EQ(stored[QStringLiteral("Color")].toInt(), 10 | (20 << 8) | (30 << 16));
    EXPECT_EQ(stored[QStringLiteral("Size")].toInt(), 12);
    // 12 points are 16 pixels at 96 dots per inch (12 * 96 / 72), held as a negative number.
    EXPECT_EQ(stored[QStringLiteral("Height")].toInt(), -16);
    EXPECT_EQ(stored[QStringLiteral("Pitch")], QStringLiteral("fpDefault"));

    app::TextFont restored = app::TextFont::designFont();
    restored.restore([&stored](const QString& name) { return stored[name]; });
    std::map<QString, QVariant> again;
    for (const auto& column : restored.columns())
        again[column.name] = column.value;
    for (const auto& [name, value] : stored)
        EXPECT_EQ(again[name], value) << name.toStdString();

    // Styles in another letter case are off; the system colour form survives; an unknown pitch is ignored.
    stored[QStringLiteral("fsBold")] = QStringLiteral("FSBOLD");
    stored[QStringLiteral("fsItalic")] = QStringLiteral("1");
    stored[QStringLiteral("Color")] = app::kWindowTextColour;
    stored[QStringLiteral("Pitch")] = QStringLiteral("fpWide");
    app::TextFont other = app::TextFont::designFont();
    other.restore([&stored](const QString& name) { return stored[name]; });
    EXPECT_FALSE(other.font.bold());
    EXPECT_FALSE(other.font.italic());
    EXPECT_TRUE(other.windowTextColour);
    EXPECT_EQ(other.pitch, QStringLiteral("fpDefault"));
}

// Closes and starts the real main window on one data file.
class SettingsTest : public test::ProgramFixture {
protected:
    // The old window is closed and destroyed before the new one starts, so what comes back was
    // read from storage and not left in memory. A failed ASSERT here leaves this method only; the
    // calling test goes on.
    void restart()
    {
        ASSERT_TRUE(window->close());
        window.reset();
        start();
    }

    // Reads one column of the settings row over a separate connection, so a value still pending in
    // the window's own connection is not seen. NULL gives an invalid QVariant and other values
    // come back as text, which is why callers use toInt() for numbers. The column is put in as a
    // quoted name because SQL parameters can stand only for values.
    QVariant stored(const QString& column)
    {
        store::Database check(dataFile(), test::testKey());
        store::Statement select = check.prepare(QStringLiteral("SELECT %1 FROM 初始化").arg(store::quotedName(column)));
        select.step();
        return select.isNull(0) ? QVariant() : QVariant(select.text(0));
    }

    template <class T> T* find(const char* name)
    {
        T* control = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(control) << name;
        return control;
    }

    // Book 0 is 备忘录, 1 is 通讯录 and 2 is 葵花宝典.
    store::TableCursor& records(int book) { return data.book(book).records; }
};

TEST_F(SettingsTest, RecordPointersComeBack)
{
    for (int i = 1; i <= 4; ++i)
        db->exec(QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2026-01-0%1', ?, 1, 0)").arg(i),
                 {QStringLiteral("m%1").arg(i)});
    // Sorting by date gives the four rows a known order, m1 to m4, so row numbers can be
    // predicted.
    setting(s(u"备忘录索引"), s(u"日期"));
    start();
    records(0).moveBy(2);
    restart();
    // The stored pointer is the record number less one: moving by 2 from record 1 gives record 3,
    // stored as 2. An empty book's record number is -1, so it stores -2.
    EXPECT_EQ(stored(s(u"备忘录指针")).toInt(), 2);
    EXPECT_EQ(stored(s(u"通讯录指针")).toInt(), -2); // an empty book
    EXPECT_EQ(records(0).recNo(), 3);
    EXPECT_EQ(records(1).recNo(), -1);

    // A pointer past the end lands on the last record (on a machine that kept no record of its own).
    stopAndReopenFile();
    // The current record is also remembered per user outside the data file. Without this clearing,
    // that memory could decide the record and the pointer of 40 would not be tested.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("jinnanghe"), QStringLiteral("jinnanghe"))
        .clear();
    setting(s(u"备忘录指针"), 40);
    start();
    EXPECT_EQ(records(0).recNo(), 4);
}

// A record added and saved is current again at the next start, though the book read again sorts it
// elsewhere than the row it was on; the file's pointer is still written as the row.
TEST_F(SettingsTest, TheCurrentRecordComesBackNotItsRow)
{
    for (const char* title : {"b", "d", "f"})
        db->exec(QStringLiteral("INSERT INTO 葵花宝典 (标题, 内容, 分组, 筛选) VALUES (?, '', 1, 0)"),
                 {QString::fromLatin1(title)});
    setting(s(u"葵花宝典索引"), s(u"标题"));
    start();
    store::TableCursor& notes = records(2);
    // The new record is added from the last row, so its place in the grid differs from the one
    // that its title "a", first in the sort order, gets when the book is read again.
    notes.last();
    notes.insert(); // shown where it was added, not where its title sorts
    notes.setValue(s(u"标题"), QStringLiteral("a"));
    notes.setValue(s(u"分组"), 1);
    notes.post();
    // The key is taken after the post, when the record has been stored and has its final one.
    const qint64 added = *notes.currentKey();
    const int row = notes.recNo();
    restart();
    EXPECT_EQ(stored(s(u"葵花宝典指针")).toInt(), row - 1);
    EXPECT_EQ(records(2).currentKey(), added);
    EXPECT_EQ(records(2).text(s(u"标题")), QStringLiteral("a"));

    // A record deleted meanwhile: the row, as before.
    stopAndReopenFile();
    db->exec(QStringLiteral("DELETE FROM 葵花宝典 WHERE 标题='a'"));
    start();
    // The remembered key no longer exists, so the test asks only that some record is current.
    EXPECT_TRUE(records(2).currentKey().has_value());
}

TEST_F(SettingsTest, TabsComeBackAndIndexesOutOfRangeShowTheFirst)
{
    start();
    find<QTabWidget>("Page")->setCurrentIndex(2);
    find<QTabWidget>("PageControl_txl")->setCurrentIndex(1);
    restart();
    EXPECT_EQ(find<QTabWidget>("Page")->currentIndex(), 2);
    EXPECT_EQ(find<QTabWidget>("PageControl_txl")->currentIndex(), 1);

    stopAndReopenFile();
    // 4 and -1 cover both sides of the valid range. Each tab control has to fall back to its own
    // first tab.
    setting(s(u"活动窗口"), 4);
    setting(s(u"通讯录活动窗口"), -1);
    start();
    EXPECT_EQ(find<QTabWidget>("Page")->currentIndex(), 0);
    EXPECT_EQ(find<QTabWidget>("PageControl_txl")->currentIndex(), 0);
}

TEST_F(SettingsTest, WordWrapIsStoredAtOnceAndComesBack)
{
    start();
    auto* wrap = find<QCheckBox>("CheckBox_zdhh");
    auto* notes = find<QPlainTextEdit>("DBMemo_gr_qt");
    EXPECT_TRUE(wrap->isChecked()); // a new data file starts wrapped
    EXPECT_EQ(notes->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QTest::mouseClick(wrap, Qt::LeftButton);
    EXPECT_EQ(stored(s(u"自动换行")).toInt(), 0); // posted at once
    EXPECT_EQ(notes->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(notes->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    restart();
    EXPECT_FALSE(find<QCheckBox>("CheckBox_zdhh")->isChecked());
    // A different editor from the one checked before the restart, to show that the one setting
    // reaches more than a single field.
    EXPECT_EQ(find<QPlainTextEdit>("DBMemo_bwl_nr")->lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST_F(SettingsTest, StayOnTopIsStoredAndReachesTheDialogs)
{
    start();
    QTest::mouseClick(find<QCheckBox>("CheckBox_qm"), Qt::LeftButton);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a window when its flags change, so the handler has to show it again.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(stored(s(u"最前面")).toInt(), 1);
    restart();
    EXPECT_TRUE(find<QCheckBox>("CheckBox_qm")->isChecked());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QTest::mouseClick(find<QPushButton>("Button_mm"), Qt::LeftButton);
    QWidget* dialog = window->findChild<QDialog*>(QStringLiteral("Form_xgmm"));
    ASSERT_TRUE(dialog);
    // The flag is a property of each window, so the dialog has to carry it too, or it could open
    // behind its parent.
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    dialog->close();
}

TEST_F(SettingsTest, FontIsStoredAndRestoredAndACancelChangesNothing)
{
    start();
    const QByteArray before = test::readAll(dataFile());
    QTest::mouseClick(find<QPushButton>("Button_zt"), Qt::LeftButton); // the dialog is cancelled
    // With no answer queued in effects the font dialog counts as cancelled, and a cancel must not
    // write even unchanged values.
    EXPECT_EQ(test::readAll(dataFile()), before);

    QFont chosen(QStringLiteral("WenQuanYi Zen Hei"), 14);
    chosen.setBold(true);
    chosen.setUnderline(true);
    // Queued answers stand in for the user: the next click on the button gets this font and this
    // colour.
    effects.fontAnswers.push_back(chosen);
    effects.colourAnswers.push_back(QColor(200, 0, 0));
    QTest::mouseClick(find<QPushButton>("Button_zt"), Qt::LeftButton);
    EXPECT_EQ(stored(QStringLiteral("fsBold")), QStringLiteral("fsBold"));
    EXPECT_EQ(stored(QStringLiteral("fsItalic")), QString());
    EXPECT_EQ(stored(QStringLiteral("fsUnderline")), QStringLiteral("fsUnderline"));
    EXPECT_EQ(stored(QStringLiteral("Size")).toInt(), 14);
    // Red is the lowest byte, so a colour of (200, 0, 0) is stored as plain 200.
    EXPECT_EQ(stored(QStringLiteral("Color")).toInt(), 200);
    EXPECT_TRUE(find<QPlainTextEdit>("DBMemo_khbd_nr")->font().bold());

    restart();
    const QFont restored = find<QPlainTextEdit>("DBMemo_sites_nr")->font();
    EXPECT_TRUE(restored.bold());
    EXPECT_TRUE(restored.underline());
    EXPECT_FALSE(restored.italic());
    EXPECT_EQ(restored.pointSize(), 14);
    EXPECT_EQ(find<QPlainTextEdit>("DBMemo_sites_nr")->palette().color(QPalette::Text), QColor(200, 0, 0));
    // The chosen font must not reach this field. If the field is not found, the expression is true
    // and the check fails instead of passing unnoticed.
    EXPECT_FALSE(find<QPlainTextEdit>("DBMemo_gr_xm") ? find<QPlainTextEdit>("DBMemo_gr_xm")->font().bold() : true);
}

TEST_F(SettingsTest, GeometryIsStoredAndAMaximizedWindowStartsNormalAtThatSize)
{
    start();
    window->setGeometry(100, 80, 800, 600);
    const QRect outer = window->frameGeometry(); // what is stored is the outer bounds
    restart();
    EXPECT_EQ(stored(QStringLiteral("left")).toInt(), outer.x());
    EXPECT_EQ(stored(QStringLiteral("width")).toInt(), outer.width());
    EXPECT_EQ(stored(QStringLiteral("height")).toInt(), outer.height());
    // Lets pending window events run, so that the frame geometry has settled before it is
    // compared.
    QTest::qWait(10);
    EXPECT_EQ(window->frameGeometry(), outer);

    window->showMaximized();
    QTest::qWait(10);
    const QRect maximized = window->frameGeometry();
    restart();
    // Closing while maximized stores the maximized outer size but not the state, so the next
    // window is a normal one of that size.
    EXPECT_EQ(stored(QStringLiteral("width")).toInt(), maximized.width());
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->frameGeometry().size(), maximized.size());
}

// Three rounds are run because storing outer bounds and restoring them as inner ones, or the
// reverse, would shift or resize the window a little at each start.
TEST_F(SettingsTest, ClosingAndStartingLeaveTheWindowWhereAndAsLargeAsItWas)
{
    start();
    window->setGeometry(130, 90, 1000, 700);
    QTest::qWait(10);
    const QRect outer = window->frameGeometry();
    // Without a frame the outer and inner sizes are equal, and a mix-up of the two could not show.
    ASSERT_NE(outer.size(), window->size()) << "the test wants a window with a frame";
    for (int round = 0; round < 3; ++round) {
        restart();
        QTest::qWait(10);
        EXPECT_EQ(window->frameGeometry(), outer) << round;
        EXPECT_EQ(window->size(), QSize(1000, 700)) << round;
    }
}

TEST_F(SettingsTest, ASavedPlaceOffTheScreensOrLargerThanThemLandsOnThePrimaryScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QRect saved;
        QRect expected;
    };
    // QRect::right() is the last pixel inside, so a window 900 wide that touches the right edge
    // starts at right() - 899. On a screen from 0 to 1919 that is 1020, and 1020 + 900 - 1 = 1919.
    // The size is kept where it fits, and a place already whole on the screen is left alone.
    const std::vector<Case> cases = {
        {{5000, 3000, 900, 600}, {screen.right() - 899, screen.bottom() - 599, 900, 600}}, // an unplugged screen
        {{-4000, 100, 900, 600}, {screen.left(), 100, 900, 600}},
        {{100, 50, 3000, 2500}, screen},                                                // larger than the screen
        {{screen.right() - 100, 200, 900, 600}, {screen.right() - 899, 200, 900, 600}}, // hanging off the edge
        {{241, 94, 965, 736}, {241, 94, 965, 736}},                                     // whole on the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4")
                         .arg(c.saved.x())
                         .arg(c.saved.y())
                         .arg(c.saved.width())
                         .arg(c.saved.height())
                         .toStdString());
        // The four values are written before start(), which reads them, and each round overwrites
        // all four, so nothing that the previous window stored on closing leaks into the next
        // case.
        setting(QStringLiteral("left"), c.saved.x());
        setting(QStringLiteral("top"), c.saved.y());
        setting(QStringLiteral("width"), c.saved.width());
        setting(QStringLiteral("height"), c.saved.height());
        start();
        QTest::qWait(10);
        EXPECT_EQ(window->frameGeometry(), c.expected);
        stopAndReopenFile();
    }
}

TEST_F(SettingsTest, CaptionFollowsTheDateOnPaint)
{
    effects.fixedToday = QDate(2026, 12, 13);
    start();
    // repaint() paints at once instead of queueing, so the title can be checked on the next line.
    window->repaint();
    EXPECT_EQ(window->windowTitle(), s(u"锦囊盒 2026-12-13 星期日"));
}

// The width a grid cell needs to show a text whole: the text, the focus frame's margin and one pixel
// more on each side, and the grid line.
// The text's whole advance (a CJK face's is fractional), the cell's margins, the grid line and one more.
int textCellWidth(const QWidget* grid, const QString& text)
{
    // The advance is rounded up so that part of a pixel is not cut off. With an advance of 70.3
    // and a margin of 2 this gives 71 + 2 * 3 + 2 = 79.
    return int(std::ceil(QFontMetricsF(grid->font()).horizontalAdvance(text)))
        + 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 2;
}

TEST_F(SettingsTest, DatesAndMobileNumbersShowWholeInTheGrids)
{
    db->exec(QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2026-12-28', 'm', 1, 0)"));
    db->exec(QStringLiteral("INSERT INTO 通讯录 (姓名, 手机, 分组, 筛选) VALUES ('张三', '13800138000', 1, 0)"));
    // Both books are opened on group 1, the group of the inserted rows.
    setting(s(u"备忘录分组"), 1);
    setting(s(u"通讯录分组"), 1);
    start();
    struct Case {
        const char* page;
        int column;
    };
    // Column 0 of the memo grid holds the date, and column 2 of the contact grid the mobile
    // number.
    for (const Case& c : {Case{"TabSheet_bwl", 0}, Case{"TabSheet_txl", 2}}) {
        auto* page = window->findChild<books::BookPage*>(QString::fromLatin1(c.page));
        for (int width : {602, 740, 957}) {
            page->layoutFor(width, 650);
            const QString shown = page->grid->model()->index(0, c.column).data().toString();
            // An empty text would fit into any column, so the width check means something only
            // when a text is shown.
            ASSERT_FALSE(shown.isEmpty()) << c.page;
            EXPECT_LE(textCellWidth(page->grid, shown), page->grid->horizontalHeader()->sectionSize(c.column))
                << c.page << " " << width << " " << shown.toStdString();
        }
    }
}

TEST_F(SettingsTest, ToolRowsAndGridsFollowTheWidth)
{
    start();
    auto* page = window->findChild<books::BookPage*>(QStringLiteral("TabSheet_bwl"));
    ASSERT_TRUE(page);
    struct Case {
        int width, combo, button;
    };
    // The tool row changes between 739 and 740: below it the combo box is 47 wide and the button
    // 30, from 740 on they are 64 and 46. 957 shows that they do not grow further with the page.
    for (const Case& c : {Case{739, 47, 30}, Case{740, 64, 46}, Case{957, 64, 46}}) {
        page->layoutFor(c.width, 700);
        EXPECT_EQ(page->groupCombo->width(), c.combo) << c.width;
        EXPECT_EQ(page->addButton->width(), c.button) << c.width;
        QHeaderView* header = page->grid->horizontalHeader();
        const int date = header->sectionSize(0);
        // The date column is 63 wide, or wider when the font needs it. The sample made of eights
        // has the length of a date, so the width does not depend on the records shown.
        EXPECT_EQ(date, std::max(63, textCellWidth(page->grid, QStringLiteral("8888-88-88"))));
        // The second column takes what is left after the date and a fixed 35, so the columns
        // follow the grid's width.
        EXPECT_EQ(header->sectionSize(1), page->grid->width() - date - 35) << c.width;
        EXPECT_EQ(page->searchBox->x() + page->searchBox->width(), c.width - 13);
    }

    // The contact grid's middle column absorbs the width; 其它 fills its page below the rows.
    auto* contacts = window->findChild<books::BookPage*>(QStringLiteral("TabSheet_txl"));
    for (int width : {602, 740, 957}) {
        contacts->layoutFor(width, 650);
        QHeaderView* header = contacts->grid->horizontalHeader();
        EXPECT_EQ(header->sectionSize(0), 49);
        const int mobile = header->sectionSize(2);
        // Eleven eights, the length of a mobile number, with 72 as the least width.
        EXPECT_EQ(mobile, std::max(72, textCellWidth(contacts->grid, QStringLiteral("88888888888"))));
        // The header keeps its smallest section when the narrow grid leaves less.
        EXPECT_EQ(header->sectionSize(1),
                  std::max(header->minimumSectionSize(), contacts->grid->width() - 49 - mobile - 35))
            << width;
        QWidget* pages = contacts->contactPages;
        EXPECT_EQ(pages->x() + pages->width(), width - 8);
        QWidget* other = contacts->field(QStringLiteral("DBMemo_gr_qt"));
        // The field starts at 104 and is the page height less 106 tall, so it ends 2 above the
        // page's bottom: for a page 500 high, 104 + 394 = 498.
        EXPECT_EQ(other->geometry(), QRect(0, 104, pages->width() - 7, pages->height() - 106)) << width;
        EXPECT_EQ(contacts->field(QStringLiteral("DBMemo_gs_qt"))->size(), other->size());
    }
}

} // namespace

namespace {

// Restoring the view is no change: a start on a sound file leaves its bytes as they were, so that
// it starts on a full disk and backup tools see no change.
TEST_F(SettingsTest, AStartWritesNothingToTheDataFile)
{
    setting(s(u"自动换行"), true); // the box starts unticked: its handler runs and posts
    // A font, a bold style and a sort order give the start more to restore, each of them a step
    // that could write its value back by mistake.
    setting(QStringLiteral("Name"), QStringLiteral("Serif"));
    setting(QStringLiteral("fsBold"), QStringLiteral("fsBold"));
    setting(s(u"备忘录索引"), s(u"日期 DESC"));
    // The fixture's connection is closed before the bytes and the time are taken, so nothing of
    // its own can still reach the file.
    db.reset();
    const QByteArray before = test::readAll(dataFile());
    const QDateTime modified = QFileInfo(dataFile()).lastModified();
    start();
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(test::readAll(dataFile()), before);
    // The time is compared as well, because a write of identical bytes would pass the content
    // check.
    EXPECT_EQ(QFileInfo(dataFile()).lastModified(), modified);
}

} // namespace
