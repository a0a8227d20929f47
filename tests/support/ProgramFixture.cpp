/*
 * Builds a scratch data file for each test, lets the test seed it through `db`, then runs the
 * program's start-up over it. Seeding and running take turns: startUp() closes `db` before the
 * program opens the file, and stopAndReopenFile() destroys the window before `db` is opened again.
 * A login that appears during start-up is answered by a timer from loginAnswers.
 */
#include "support/ProgramFixture.h"

#include "access/LoginDialog.h"
#include "session/FirstStart.h"
#include "window/Program.h"
#include "store/file/DataFile.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QTest>

namespace jnh::test {

ProgramFixture::ProgramFixture()
{
    // Each test starts on a machine that remembers nothing.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("jinnanghe"), QStringLiteral("jinnanghe"))
        .clear();
    store::createDataFile(dataFile(), testKey(), app::firstStartContent());
    db = std::make_unique<store::Database>(dataFile(), testKey());
}

ProgramFixture::~ProgramFixture()
{
    // As the entry ends: the windows go before the data.
    window.reset();
    access::deleteOpenLoginDialogs();
}

void ProgramFixture::setting(const QString& column, const QVariant& value)
{
    // A column name cannot be bound as a parameter, so it goes into the text quoted, while the
    // value is bound. Needs an open `db`, so not between startUp() and stopAndReopenFile().
    db->exec(QStringLiteral("UPDATE 初始化 SET %1=?").arg(store::quotedName(column)), {value});
}

bool ProgramFixture::startUp(const QString& executablePath)
{
    db.reset();
    // A login before the file opens is modal: it is answered from the queue as a user would, by
    // typing into its box and pressing its buttons.
    QTimer answering;
    // The timer finds the same dialog again on later ticks; remembering it records its user name
    // once. A QPointer turns null when the dialog is deleted, so a later dialog at the same
    // address still counts as new.
    QPointer<QWidget> seen;
    answering.callOnTimeout([&] {
        auto* login = qobject_cast<access::LoginDialog*>(QApplication::activeModalWidget());
        if (!login || !login->isVisible())
            return;
        if (login != seen) {
            seen = login;
            loginNamesShown << login->findChild<QLineEdit*>(QStringLiteral("Edit_yhm"))->text();
        }
        if (loginAnswers.empty()) {
            QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("Button_qx")), Qt::LeftButton);
            return;
        }
        QLineEdit* password = login->findChild<QLineEdit*>(QStringLiteral("Edit_mm"));
        // A dialog still open after an earlier attempt may hold the old text, which typing would
        // only extend.
        password->clear();
        QTest::keyClicks(password, loginAnswers.front());
        loginAnswers.pop_front();
        QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("Button_dl")), Qt::LeftButton);
    });
    answering.start(10);
    window = app::startProgram(effects, session, executablePath.isEmpty() ? executable() : executablePath,
                               &endedByUser);
    return window != nullptr;
}

void ProgramFixture::start()
{
    // A failed assertion returns from this function only, so the test body goes on.
    ASSERT_TRUE(startUp());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void ProgramFixture::stopAndReopenFile()
{
    window.reset();
    db = std::make_unique<store::Database>(dataFile(), testKey());
}

void ProgramFixture::removeDataFile()
{
    db.reset();
    QFile::remove(dataFile());
}

} // namespace jnh::test
