// The title-bar buttons of every dialog, as the window manager is asked for them.
#include "about/AboutDialog.h"
#include "access/AccessDialogs.h"
#include "access/AccountDialogs.h"
#include "access/LoginDialog.h"
#include "access/PasswordDigest.h"
#include "window/DesktopEffects.h"
#include "support/ProgramFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace jnh;

namespace {

class DialogFramesTest : public test::ProgramFixture {
protected:
    // Finds a dialog by object name among the top-level widgets, because the test keeps no pointer
    // to those the buttons open. Hidden ones are passed over: the first login dialog closes at
    // once and could otherwise be taken for the second. Returns null when none is showing.
    QDialog* shown(const QString& name)
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == name && widget->isVisible())
                return qobject_cast<QDialog*>(widget);
        }
        return nullptr;
    }
};

// A mask for the title-bar buttons, so that window type and title hints drop out of the
// comparison. A dialog with none of the four gives an empty value.
constexpr Qt::WindowFlags kButtons = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
    | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint;

} // namespace

TEST_F(DialogFramesTest, EachDialogCarriesOnlyItsOwnTitleBarButtonsAndNeverMaximises)
{
    start();
    // The later clicks can only happen if each one returns while its dialog stays open, so these
    // dialogs must not block.
    auto click = [this](const char* button) { window->findChild<QPushButton*>(QString::fromLatin1(button))->click(); };
    click("Button_fz");
    click("Button_gy");
    click("Button_mm");
    click("Button_yh");
    new access::LoginDialog(effects, *window, data.user()); // no password: closes at once; set one for the look
    // The digest has to be posted before the next login dialog is built, or that one would close
    // at once like the first.
    data.user().edit();
    data.user().setValue(access::kPasswordColumn, access::passwordDigest(QStringLiteral("pw")));
    data.user().post();
    new access::LoginDialog(effects, *window, data.user());
    const auto box = app::makeMessageBox(window.get(), QMessageBox::Information, QStringLiteral("信息"),
                                         QStringLiteral("文字"), QMessageBox::Ok);
    box->show();

    struct Case {
        QWidget* dialog;
        Qt::WindowFlags buttons;
    };
    // The lookups run here, after everything has been opened, since shown() finds only what is
    // visible at that moment.
    const std::vector<std::pair<const char*, Case>> cases = {
        {"Form_dl", {shown(QStringLiteral("Form_dl")), {}}},
        {"Form_xgmm", {shown(QStringLiteral("Form_xgmm")), {}}},
        {"Form_xgyhm", {shown(QStringLiteral("Form_xgyhm")), {}}},
        {"Form_fz", {shown(QStringLiteral("Form_fz")), Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint}},
        {"Form_gy", {shown(QStringLiteral("Form_gy")), Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint}},
        {"message box", {box.get(), Qt::WindowCloseButtonHint}},
    };
    for (const auto& [name, c] : cases) {
        // Stops at a dialog that was not found, before its flags are read through a null pointer.
        ASSERT_TRUE(c.dialog) << name;
        const Qt::WindowFlags flags = c.dialog->windowFlags();
        // Without the customise hint the window manager would put on its own default buttons.
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << name;
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint)) << name;
        // Equality catches a surplus button as well as a missing one: a context help button on
        // Form_gy would fail here.
        EXPECT_EQ(flags & kButtons, c.buttons) << name;
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint)) << name;
    }
}

TEST_F(DialogFramesTest, ABoxOpensAboveTheWindowsThatStayOnTop)
{
    // The main window is not kept on top; the bin is, and is the window the user is at.
    start();
    ASSERT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QWidget* grid = window->findChild<QWidget*>(QStringLiteral("DBGrid_bwl_bg"));
    QAction* openBin = nullptr;
    for (QAction* action : window->findChildren<QAction*>(QStringLiteral("menu_hsz")))
        if (action->parent() && action->parent()->parent() == grid)
            openBin = action;
    ASSERT_TRUE(openBin);
    openBin->trigger();
    auto* bin = window->findChild<QDialog*>(QStringLiteral("Form_hsz"));
    ASSERT_TRUE(bin && bin->isVisible());
    ASSERT_TRUE(bin->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    window->activateWindow(); // back at the grid, as for Ctrl+Delete there

    // A box belongs to no one window (the window manager keeps it above the program's every window)
    // and stands over the window the user is at.
    struct Seen {
        bool active = false;
        bool onTop = false;
        QWidget* parent = nullptr;
        QPoint centre;
    };
    app::DesktopEffects desktop;
    const auto answerWhenShown = [](Seen& seen, const std::function<void(QWidget*)>& answer) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, &seen, answer] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isVisible() || !box->isActiveWindow())
                return;
            seen = {true, box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), box->parentWidget(),
                    box->frameGeometry().center()};
            timer->deleteLater();
            answer(box);
        });
        timer->start(10);
    };
    Seen question;
    answerWhenShown(question, [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_FALSE(desktop.confirm(grid, QStringLiteral("Delete record?")));
    EXPECT_TRUE(question.active);
    EXPECT_TRUE(question.onTop);
    EXPECT_EQ(question.parent, nullptr);
    EXPECT_LE((question.centre - window->frameGeometry().center()).manhattanLength(), 2);

    // The password prompt of a dialog that stays on top opens over that dialog.
    bin->activateWindow();
    QApplication::setActiveWindow(bin);
    Seen prompt;
    answerWhenShown(prompt, [](QWidget* box) {
        QTest::keyClicks(box->findChild<QLineEdit*>(), QStringLiteral("pw"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(desktop.askPassword(grid, QStringLiteral("密码：")), std::optional<QString>(QStringLiteral("pw")));
    EXPECT_TRUE(prompt.onTop);
    EXPECT_EQ(prompt.parent, nullptr);
    EXPECT_LE((prompt.centre - bin->frameGeometry().center()).manhattanLength(), 2);
}
