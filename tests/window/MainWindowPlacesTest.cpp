/*
 * Resizes the real main window and compares the widgets' places with the layout rules, pixel by
 * pixel. A test starts the program, sets a client size with resizeClient, which also lets the
 * pending layout run, and then reads geometries through placeOf. Expected places are built up from
 * left to right or right to left, so one wrong width shows up in those that follow. A geometry is
 * relative to the widget's parent, so places on a tab page do not count from the window's corner.
 */
#include "support/ProgramFixture.h"
#include "support/Text.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace jnh;
using jnh::test::s;

namespace {

// The real main window resized as a user resizes it; every place checked against the layout rules.
class MainWindowPlacesTest : public test::ProgramFixture {
protected:
    void resizeClient(int width, int height = 700)
    {
        // The minimum size is lifted first, or the window could refuse the narrow widths. The
        // events are processed so that the layout has run before places are read.
        window->setMinimumSize(0, 0);
        window->resize(width, height);
        QCoreApplication::processEvents();
        // A failure here leaves only this helper, and the calling test continues.
        ASSERT_EQ(window->width(), width);
    }

    // A missing control is reported and gives an empty rectangle, so the remaining places can
    // still be compared.
    QRect placeOf(const char* name)
    {
        auto* control = window->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_TRUE(control) << name;
        return control ? control->geometry() : QRect();
    }

    static int textWidth(const QWidget* label)
    {
        return label->fontMetrics().horizontalAdvance(static_cast<const QLabel*>(label)->text());
    }
};

TEST_F(MainWindowPlacesTest, TopRowInTheRealWindow)
{
    start();
    struct Case {
        int width;
        bool boxes;
        int firstButtonLeft; // 分组
        int buttonWidth;
    };
    // b = trunc((W - 69 - 58 - 235) / 8) with the boxes, else trunc((W - 225) / 8), at most 46; the
    // buttons end 3 pixels from the right, the boxes stand 2 and 3 pixels left of them.
    const std::vector<Case> cases = {
        {602, false, 602 - 3 - 8 * 46, 46},
        {603, true, 603 - 3 - 8 * 30, 30},
        {730, true, 730 - 3 - 8 * 46, 46},
        {740, true, 740 - 3 - 8 * 46, 46},
    };
    const char* buttons[] = {"Button_fz", "Button_zt", "Button_ys", "Button_yh",
                             "Button_mm", "Button_lk", "Button_gy", "Button_tch"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        resizeClient(c.width);
        // At width 603 the first button starts at 603 - 3 - 240 = 360 and the eighth at 570, so
        // the row ends at 600.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(placeOf(buttons[i]), QRect(c.firstButtonLeft + i * c.buttonWidth, 1, c.buttonWidth, 21));
        auto* wrap = window->findChild<QCheckBox*>(QStringLiteral("CheckBox_zdhh"));
        auto* top = window->findChild<QCheckBox*>(QStringLiteral("CheckBox_qm"));
        EXPECT_EQ(wrap->isVisible(), c.boxes);
        EXPECT_EQ(top->isVisible(), c.boxes);
        // Places of the boxes are compared only while they show. At 603 the right one starts at
        // 360 - 2 - 58 = 300 and the left one at 300 - 3 - 69 = 228.
        if (c.boxes) {
            EXPECT_EQ(top->geometry(), QRect(c.firstButtonLeft - 2 - 58, 6, 58, 13));
            EXPECT_EQ(wrap->geometry(), QRect(c.firstButtonLeft - 2 - 58 - 3 - 69, 6, 69, 13));
        }
        EXPECT_EQ(placeOf("Page"), QRect(1, 4, c.width - 2, 695));
    }
}

TEST_F(MainWindowPlacesTest, NoTopRowControlCoversATab)
{
    start();
    auto* page = window->findChild<QTabWidget*>(QStringLiteral("Page"));
    QTabBar* tabs = page->tabBar();
    // These widths all show the boxes, when the row reaches furthest left. Until the buttons stop
    // growing, its left end is 227 plus the remainder of the division by 8: 227 at 730, 228 at
    // 603, 234 at 729.
    for (int width : {603, 640, 700, 729, 730, 767, 800, 957}) {
        SCOPED_TRACE(width);
        resizeClient(width);
        // tabRect counts from the tab bar, so its corner is mapped into the window before it is
        // compared with the window's own children.
        const QRect lastTab(tabs->mapTo(window.get(), tabs->tabRect(3).topLeft()), tabs->tabRect(3).size());
        EXPECT_EQ(tabs->tabRect(3).width(), tabs->fontMetrics().horizontalAdvance(s(u"网站收藏")) + 12);
        for (QWidget* control : window->findChildren<QWidget*>()) {
            // Only direct children share the window's coordinates. The tab widget itself is left
            // out because it contains the tab.
            if (control->parentWidget() == window.get() && control != page && control->isVisible()) {
                EXPECT_FALSE(control->geometry().intersects(lastTab))
                    << control->objectName().toStdString() << " covers the last tab";
            }
        }
    }
}

// The knowledge and site tool rows and the site's address row, wide (W >= 740) and narrow.
TEST_F(MainWindowPlacesTest, KnowledgeAndSiteRows)
{
    start();
    for (const auto& [width, wide] : {std::pair{957, true}, std::pair{700, false}}) {
        SCOPED_TRACE(width);
        resizeClient(width, 600);
        const int combo = wide ? 92 : 72;
        const int button = wide ? 46 : 40;
        for (const char* stem : {"khbd", "sites"}) {
            SCOPED_TRACE(stem);
            // Puts the stem into the pattern, so "Label_%1fz" with khbd becomes Label_khbdfz. The
            // byte array it returns lives until the call it is passed to has finished.
            const auto name = [stem](const char* pattern) {
                return QString::fromLatin1(pattern).arg(QString::fromLatin1(stem)).toLatin1();
            };
            const QRect groupLabel = placeOf(name("Label_%1fz"));
            EXPECT_EQ(groupLabel.topLeft(), QPoint(2, 5));
            // QRect::right() is the last pixel inside, so 1 is added to reach the edge and 2 for
            // the gap. Label widths come from the real labels because they depend on the font.
            const int comboLeft = groupLabel.right() + 1 + 2;
            EXPECT_EQ(placeOf(name("DBLookupComboBox_%1fz")), QRect(comboLeft, 2, combo, 20));
            const int addLeft = comboLeft + combo + 2;
            EXPECT_EQ(placeOf(name("Button_%1zj")), QRect(addLeft, 0, button, 23));
            EXPECT_EQ(placeOf(name("Button_%1shch")), QRect(addLeft + button, 0, button, 23));
            EXPECT_EQ(placeOf(name("Button_%1bc")), QRect(addLeft + 2 * button, 0, button, 23));
            // The anchor is the right end of the three buttons, comboLeft + 232 when wide and
            // comboLeft + 194 when narrow. The grid and the text beside it both hang on it.
            const int anchor = addLeft + 3 * button;
            const QRect recordGroupLabel = placeOf(name("Label_%1zhdfz"));
            EXPECT_EQ(recordGroupLabel.left(), anchor + 5);
            EXPECT_EQ(placeOf(name("DBLookupComboBox_%1zhdfz")), QRect(recordGroupLabel.right() + 3, 2, combo, 20));
            const QRect containsLabel = placeOf(name("Label_%1ssnr"));
            const int searchLeft = containsLabel.right() + 1 + 2;
            EXPECT_EQ(placeOf(name("DBEdit_%1_ssnr")), QRect(searchLeft, 2, width - searchLeft - 13, 20));
            // Starting at -1 with a width of anchor + 1, the grid ends exactly at the anchor.
            EXPECT_EQ(placeOf(name("DBGrid_%1_bg")), QRect(-1, 26, anchor + 1, 600 - 55));
            if (QByteArray(stem) == "sites") {
                const QRect addressLabel = placeOf("Label_sites_wzh");
                EXPECT_EQ(addressLabel.topLeft(), QPoint(recordGroupLabel.left(), 29));
                const int addressLeft = addressLabel.right() + 1 + 2;
                EXPECT_EQ(placeOf("DBMemo_sites_wzh"), QRect(addressLeft, 25, width - addressLeft - 13, 21));
                // The address row pushes this text down by 25 pixels and shortens it by as much:
                // 51 + 517 and 26 + 542 both end at 568.
                EXPECT_EQ(placeOf("DBMemo_sites_nr"), QRect(anchor + 2, 51, width - anchor - 2 - 10, 600 - 83));
            } else {
                EXPECT_EQ(placeOf("DBMemo_khbd_nr"), QRect(anchor + 2, 26, width - anchor - 2 - 10, 600 - 58));
            }
        }
    }
}

} // namespace
