/*
 * Hands out a thread pool large enough that work need not queue, and waits for a future while the
 * application's thread goes on handling events other than user input.
 */
#include "store/engine/Background.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QThread>

namespace jnh::store {

QThreadPool& poolStartingAtOnce()
{
    // Never deleted, so no destructor waits for its threads at exit.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(64); // beyond any split of work the program makes
        return p;
    }();
    return *pool;
}

void waitWithEventsRunning(QFuture<void> future)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!future.isFinished() && application && QThread::currentThread() == application->thread()) {
        QFutureWatcher<void> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        // A future finishing after this check still ends the loop, as its signal is delivered by
        // that loop.
        if (!watcher.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The whole wait where no loop ran.
    future.waitForFinished();
}

} // namespace jnh::store
