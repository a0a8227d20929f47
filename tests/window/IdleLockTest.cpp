/*
 * Tests app::IdleLock on a clock the test moves by hand, then on signals sent over a private D-Bus
 * daemon, and last through the program's own menu and dialog. In the first two the count of
 * lockDue signals is the result. In the last, the minutes chosen must reach both the stored
 * preferences and the lock already running in the window.
 */
#include "window/IdleLock.h"
#include "window/Preferences.h"
#include "support/ProgramFixture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace jnh;

namespace {

// In milliseconds, the unit of the lock's clock, while setIdleLimit() takes minutes.
constexpr qint64 kMinute = 60 * 1000;

// The time without input, on a clock the test moves.
TEST(IdleLockTest, LocksOnceAfterTheQuietTimeAndInputStartsItAgain)
{
    qint64 now = 0;
    // The lambda holds `now` by reference, so assigning to `now` is all it takes to let time pass.
    app::IdleLock idle(nullptr, [&now] { return now; });
    QSignalSpy due(&idle, &app::IdleLock::lockDue);
    idle.setIdleLimit(10);

    // The limit itself counts as reached: 599999 ms brings no signal, 600000 ms brings one.
    now = 10 * kMinute - 1;
    idle.check();
    EXPECT_EQ(due.size(), 0);
    now = 10 * kMinute;
    idle.check();
    EXPECT_EQ(due.size(), 1);
    idle.check();
    EXPECT_EQ(due.size(), 1); // once per quiet spell

    // A key typed anywhere in the program counts as being there.
    QLineEdit box;
    // The key at minute 19 starts a new quiet spell although the lock was already due once: at
    // minute 28 only 9 minutes have passed, at minute 29 the full 10.
    now = 19 * kMinute;
    QTest::keyClick(&box, Qt::Key_A);
    now = 28 * kMinute;
    idle.check();
    EXPECT_EQ(due.size(), 1);
    now = 29 * kMinute;
    idle.check();
    EXPECT_EQ(due.size(), 2);

    idle.setIdleLimit(0);
    now = 1000 * kMinute;
    idle.check();
    EXPECT_EQ(due.size(), 2);
}

// logind's signals on a bus of the test's own: the session's lock and the machine going to sleep
// lock at once; waking up does not.
TEST(IdleLockTest, TheDesktopLockAndSleepLockAtOnce)
{
    QProcess daemon;
    // With --nofork the daemon stays this QProcess's own child, so kill() reaches it; its address
    // comes on standard output as a line the test can read.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(5000))
        GTEST_SKIP() << "no dbus-daemon on this machine";
    ASSERT_TRUE(daemon.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(daemon.readLine().trimmed());
    {
        // Two connection names give two separate connections, so the signals really cross the bus.
        // The block ends the lock and these handles before the connections are dropped by name
        // below.
        QDBusConnection listener = QDBusConnection::connectToBus(address, QStringLiteral("idle-lock-listener"));
        QDBusConnection logind = QDBusConnection::connectToBus(address, QStringLiteral("idle-lock-logind"));
        ASSERT_TRUE(listener.isConnected());
        // A signal is matched by its sender too when a listener names one, so the sending side
        // owns logind's service name.
        ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

        const QString session = QStringLiteral("/org/freedesktop/login1/session/_31");
        qint64 now = 0;
        app::IdleLock idle(nullptr, [&now] { return now; });
        idle.listenTo(listener, session);
        QSignalSpy due(&idle, &app::IdleLock::lockDue);
        const auto send = [&](const QString& path, const QString& interface, const QString& name,
                              const QVariantList& arguments) {
            QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
            signal.setArguments(arguments);
            // A failed assertion in a lambda leaves only the lambda; the test goes on to the
            // checks after the call.
            ASSERT_TRUE(logind.send(signal));
        };

        send(session, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"), {});
        ASSERT_TRUE(due.wait(10000));
        EXPECT_EQ(due.size(), 1);

        send(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
             QStringLiteral("PrepareForSleep"), {false});
        // Sent after the waking signal on the same connection, so it also arrives after it: had
        // waking up locked, the count below would be 3.
        send(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
             QStringLiteral("PrepareForSleep"), {true});
        ASSERT_TRUE(due.wait(10000));
        QTest::qWait(100);
        EXPECT_EQ(due.size(), 2); // waking up locks nothing

        // Another session's lock is not ours.
        send(QStringLiteral("/org/freedesktop/login1/session/_32"), QStringLiteral("org.freedesktop.login1.Session"),
             QStringLiteral("Lock"), {});
        // No signal is expected here, so there is nothing to wait for but a fixed time.
        QTest::qWait(200);
        EXPECT_EQ(due.size(), 2);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("idle-lock-listener"));
    QDBusConnection::disconnectFromBus(QStringLiteral("idle-lock-logind"));
    daemon.kill();
    daemon.waitForFinished();
}

} // namespace

namespace {

// googletest does not let TEST and TEST_F share a suite name, so the test that needs the whole
// program has a suite of its own.
class IdleLockChoiceTest : public test::ProgramFixture {};

// The minutes are chosen in the program: "自动离开时间…" in the "离开" button's pop-up menu.
TEST_F(IdleLockChoiceTest, TheMinutesAreChosenFromTheLockButtonsMenu)
{
    start();
    EXPECT_EQ(window->idleLock().idleLimit(), 10);
    auto* item = window->findChild<QAction*>(QStringLiteral("N_zdlk"));
    ASSERT_TRUE(item);
    item->trigger();
    auto* dialog = window->findChild<QDialog*>(QStringLiteral("Form_zdlk"));
    ASSERT_TRUE(dialog);
    auto* minutes = dialog->findChild<QSpinBox*>(QStringLiteral("SpinEdit_zdlk"));
    ASSERT_TRUE(minutes);
    EXPECT_EQ(minutes->value(), 10);
    minutes->setValue(0); // "0" is said as the bin and the sync say it: in words
    EXPECT_EQ(minutes->text(), QString::fromUtf16(u"不自动离开"));
    minutes->setValue(5);
    EXPECT_EQ(minutes->text(), QString::fromUtf16(u"5 分钟"));
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // The choice is stored and also takes effect at once, without a new start.
    EXPECT_EQ(app::Preferences::idleLockMinutes(), 5);
    EXPECT_EQ(window->idleLock().idleLimit(), 5);
}

} // namespace
