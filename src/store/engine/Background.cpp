#include "store/engine/Background.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QThread>

namespace jnh::store {

void waitWithEventsRunning(QFuture<void> future)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!future.isFinished() && application && QThread::currentThread() == application->thread()) {
        QFutureWatcher<void> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!watcher.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    future.waitForFinished();
}

} // namespace jnh::store
