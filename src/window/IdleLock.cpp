/*
 * Emits lockDue for three causes: no input for the set time, the machine going to sleep, and the
 * session being locked. An event filter on the whole application stamps lastInput_ from clock_,
 * and a timer has check() compare that stamp with the limit. The two logind signals bypass the
 * limit, so they work even when it is 0.
 */
#include "window/IdleLock.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QEvent>

#include <unistd.h>

namespace jnh::app {

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");

// The signal can come up to about this much late: a limit of one minute is noticed between 60 and
// 65 seconds.
constexpr int kCheckIntervalMs = 5000;

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        return true;
    default:
        return false;
    }
}

} // namespace

IdleLock::IdleLock(QObject* parent, Clock clock) : QObject(parent), clock_(std::move(clock))
{
    // The clock must be in place before the filter is installed, since the filter calls it at each
    // input event.
    if (!clock_) {
        auto elapsed = std::make_shared<QElapsedTimer>();
        elapsed->start();
        clock_ = [elapsed] { return elapsed->elapsed(); };
    }
    lastInput_ = clock_();
    QCoreApplication::instance()->installEventFilter(this);
    connect(&checkTimer_, &QTimer::timeout, this, &IdleLock::check);
}

IdleLock::~IdleLock()
{
    // The application object may already be gone when this one is destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void IdleLock::setClock(Clock clock)
{
    clock_ = std::move(clock);
    // Readings of two clocks cannot be compared, so the quiet time starts again.
    lastInput_ = clock_();
}

void IdleLock::setIdleLimit(int minutes)
{
    // Negative minutes count as 0. Widening to 64 bits comes before the multiplication, so large
    // values do not overflow; 10 minutes give 600000.
    limitMs_ = qint64(std::max(minutes, 0)) * 60 * 1000;
    lastInput_ = clock_();
    if (limitMs_ > 0)
        checkTimer_.start(kCheckIntervalMs);
    else
        checkTimer_.stop();
}

void IdleLock::check()
{
    if (limitMs_ <= 0 || clock_() - lastInput_ < limitMs_)
        return;
    // Without this the signal would repeat at each check; now it comes again only after another
    // full limit without input.
    lastInput_ = clock_(); // once per quiet spell
    Q_EMIT lockDue();
}

bool IdleLock::eventFilter(QObject* watched, QEvent* event)
{
    if (isInput(event->type()))
        lastInput_ = clock_();
    return QObject::eventFilter(watched, event);
}

void IdleLock::listenTo(QDBusConnection bus, const QString& sessionPath)
{
    if (!bus.isConnected())
        return;
    bus.connect(kLogind, kManagerPath, kManager, QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    if (!sessionPath.isEmpty()) {
        connectSession(bus, sessionPath);
        return;
    }
    // The session's own path, asked of logind without waiting for it.
    QDBusMessage ask = QDBusMessage::createMethodCall(kLogind, kManagerPath, kManager,
                                                      QStringLiteral("GetSessionByPID"));
    ask << quint32(::getpid());
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, bus, watcher] {
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        // If logind knows no session for this process, only the lock signal is lost; sleep and
        // idle time still work.
        if (reply.isValid())
            connectSession(bus, reply.value().path());
        watcher->deleteLater();
    });
}

void IdleLock::connectSession(QDBusConnection bus, const QString& sessionPath)
{
    bus.connect(kLogind, sessionPath, kSession, QStringLiteral("Lock"), this, SLOT(sessionLocked()));
}

void IdleLock::prepareForSleep(bool sleeping)
{
    // logind sends true before sleeping and false after waking; only the first locks.
    if (sleeping)
        Q_EMIT lockDue();
}

void IdleLock::sessionLocked()
{
    Q_EMIT lockDue();
}

} // namespace jnh::app
