#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

#include <functional>

namespace jnh::app {

// Says when the window is to lock by itself: after a time without keyboard or mouse input in the
// program, and at once when the desktop session locks or the machine is about to sleep (logind's
// signals on the system bus; where there is none, the time alone).
class IdleLock : public QObject {
    Q_OBJECT

public:
    // Milliseconds on a clock that never goes back; a test gives one it moves by hand.
    using Clock = std::function<qint64()>;

    explicit IdleLock(QObject* parent = nullptr, Clock clock = {});
    ~IdleLock() override;

    void setClock(Clock clock);
    // Minutes without input before the lock; 0 never locks for want of input.
    void setIdleLimit(int minutes);
    int idleLimit() const { return int(limitMs_ / (60 * 1000)); }
    // Listens to logind on `bus` for the session `sessionPath` (empty: the program's own session).
    void listenTo(QDBusConnection bus, const QString& sessionPath = {});
    // Compares the time since the last input with the limit; runs every few seconds by itself.
    void check();

Q_SIGNALS:
    void lockDue();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void prepareForSleep(bool sleeping);
    void sessionLocked();

private:
    void connectSession(QDBusConnection bus, const QString& sessionPath);

    Clock clock_;
    qint64 lastInput_ = 0;
    qint64 limitMs_ = 0;
    QTimer checkTimer_;
};

} // namespace jnh::app
