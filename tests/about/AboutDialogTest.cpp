/*
 * Opens the real about box over a bare parent window and checks its texts, its layout and what a
 * click does. Each test gets the box from open(), acts on labels found by object name, and calls
 * settle() before asking whether the box still exists. Addresses that would be opened are
 * collected in the effects member, so a test can also show that none was.
 */
#include "about/AboutDialog.h"
#include "support/RecordingEffects.h"
#include "support/Text.h"
#include "ui/LinkLabel.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <string_view>

#include <gtest/gtest.h>

using namespace jnh;
using jnh::test::s;

namespace {

class AboutDialogTest : public ::testing::Test {
protected:
    // The result is a QPointer, which turns null once the dialog is deleted; that is how the tests
    // see that the box has closed. Waiting for exposure matters because visibility and positions
    // are read straight afterwards.
    QPointer<about::AboutDialog> open(const about::MakerContacts& contacts)
    {
        auto* dialog = new about::AboutDialog(effects, contacts, mainWindow);
        dialog->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        return dialog;
    }

    static QLabel* label(QWidget* dialog, const char* name)
    {
        auto* found = dialog->findChild<QLabel*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    // Runs the deletions that deleteLater() has queued. They otherwise wait for control to return
    // to an event loop, and a closed box would still look alive to the QPointer.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    const about::MakerContacts maker{QStringLiteral("https://example.org/jnh"), QStringLiteral("maker@example.org"),
                                     QStringLiteral("13800000000")};
    // Members are destroyed in reverse order, so mainWindow goes before the effects.
    test::RecordingEffects effects;
    QWidget mainWindow;
};

TEST_F(AboutDialogTest, ShowsTheProgramAndTheMakerAndItsIcon)
{
    auto dialog = open(maker);
    EXPECT_EQ(dialog->windowTitle(), s(u"关于 锦囊盒"));
    EXPECT_EQ(dialog->size(), QSize(248, 109));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(label(dialog, "Label_tools")->text(), s(u"锦囊盒 1.0"));
    EXPECT_EQ(label(dialog, "Label_zhy")->text(), s(u"主页：https://example.org/jnh"));
    EXPECT_EQ(label(dialog, "Label_email")->text(), s(u"电邮：maker@example.org"));
    EXPECT_EQ(label(dialog, "Label_tel")->text(), s(u"手机：13800000000支持定制"));
    EXPECT_EQ(label(dialog, "Image")->size(), QSize(32, 32));
    EXPECT_EQ(label(dialog, "Label_zhy")->toolTip(), s(u"访问主页"));
    EXPECT_EQ(label(dialog, "Label_email")->toolTip(), s(u"给作者发邮件"));
    EXPECT_EQ(label(dialog, "Label_zhy")->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(AboutDialogTest, LinksOpenAndKeepTheBoxOpen)
{
    auto dialog = open(maker);
    QTest::mouseClick(label(dialog, "Label_zhy"), Qt::LeftButton);
    QTest::mouseClick(label(dialog, "Label_email"), Qt::LeftButton);
    settle();
    // Fatal, unlike the checks around it, because the lines below dereference the pointer.
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(effects.openedUrls,
              (QList<QUrl>{QUrl(QStringLiteral("https://example.org/jnh")),
                           QUrl(s(u"mailto:maker@example.org?subject=网友来信"))}));
    // Moving from one link to the other: the first goes back to black.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The hover is played by events sent straight to the label, wherever the real pointer is.
    // sendEvent() returns after delivery, so the colour can be read on the next line.
    QCoreApplication::sendEvent(label(dialog, "Label_zhy"), &move);
    EXPECT_EQ(label(dialog, "Label_zhy")->palette().color(QPalette::WindowText), ui::LinkLabel::kBlue);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(label(dialog, "Label_zhy"), &leave);
    QCoreApplication::sendEvent(label(dialog, "Label_email"), &move);
    EXPECT_EQ(label(dialog, "Label_zhy")->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_FALSE(label(dialog, "Label_zhy")->font().underline());
    EXPECT_TRUE(label(dialog, "Label_email")->font().underline());
}

TEST_F(AboutDialogTest, AClickAnywhereElseClosesIt)
{
    for (const char* target : {"Label_tools", "Label_tel", "Image", ""}) {
        SCOPED_TRACE(target);
        auto dialog = open(maker);
        // An empty name stands for the box itself, clicked at (240, 100), which lies just inside
        // the bottom right corner of its 248 by 109 pixels.
        QWidget* where = *target ? static_cast<QWidget*>(label(dialog, target)) : dialog.data();
        QTest::mouseClick(where, Qt::LeftButton, {}, *target ? QPoint(2, 2) : QPoint(240, 100));
        settle();
        EXPECT_FALSE(dialog);
    }
    EXPECT_TRUE(effects.openedUrls.isEmpty());
}

TEST_F(AboutDialogTest, AContactLeftEmptyHasNoLineAndTheOthersCloseUp)
{
    struct Case {
        about::MakerContacts maker;
        std::vector<const char*> shown; // top to bottom below the name
    };
    // No contact at all, one from the middle, and a gap in the middle: the last shows that the
    // line below a missing one moves up.
    const std::vector<Case> cases = {
        {{}, {}},
        {{QString(), QStringLiteral("maker@example.org"), QString()}, {"Label_email"}},
        {{QStringLiteral("https://example.org/jnh"), QString(), QStringLiteral("13800000000")},
         {"Label_zhy", "Label_tel"}},
    };
    for (const Case& c : cases) {
        auto dialog = open(c.maker);
        // The first line shown starts at 34 and each further one 24 lower. In the last case
        // Label_zhy is at 34 and Label_tel at 58, the place Label_email would have had.
        int top = 34;
        for (const char* name : {"Label_zhy", "Label_email", "Label_tel"}) {
            // The string_view makes std::find compare the characters; two const char pointers
            // would be compared by address.
            const bool expected = std::find(c.shown.begin(), c.shown.end(), std::string_view(name)) != c.shown.end();
            EXPECT_EQ(label(dialog, name)->isVisible(), expected) << name << " of " << c.shown.size();
        }
        for (const char* name : c.shown) {
            EXPECT_EQ(label(dialog, name)->y(), top) << name;
            top += 24;
        }
        // No line left is a link; a click on the box closes it.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(240, 100));
        settle();
        EXPECT_FALSE(dialog);
    }
    EXPECT_TRUE(effects.openedUrls.isEmpty());
}

} // namespace
