// The title-bar buttons of every dialog, as the window manager is asked for them.
#include "about/AboutDialog.h"
#include "access/AccessDialogs.h"
#include "access/AccountDialogs.h"
#include "access/LoginDialog.h"
#include "access/PasswordDigest.h"
#include "window/DesktopEffects.h"
#include "support/ProgramFixture.h"

#include <QApplication>
#include <QPushButton>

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
