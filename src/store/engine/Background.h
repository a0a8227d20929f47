#pragma once

// The program's two ways of waiting for work on another thread. Work that the window is to hear
// about when it ends (with its progress) runs by QtConcurrent::run and a QFutureWatcher instead.

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

namespace jnh::store {

// The pool of work that must start at once, whatever Qt's own pool (a thread per core) is busy with.
QThreadPool& poolStartingAtOnce();

// Work run on Qt's thread pool beside the caller's own: wait() waits for it and rethrows what it
// threw; going out of scope waits too, so the work never outlives what it uses. Waiting from a
// thread of the pool on work that has not started yet runs it there, so nesting cannot deadlock.
// `AtOnce`: a share of work the caller splits with it, which would otherwise wait behind whatever
// fills Qt's pool and end up run after the caller's own share instead of beside it.
class WorkBeside {
public:
    enum class Start { WhenThePoolIsFree, AtOnce };

    template <class Work>
    explicit WorkBeside(Work work, Start start = Start::WhenThePoolIsFree)
        : future_(QtConcurrent::run(start == Start::AtOnce ? &poolStartingAtOnce() : QThreadPool::globalInstance(),
                                    [this, work = std::move(work)] {
                                        try {
                                            work();
                                        } catch (...) {
                                            failure_ = std::current_exception();
                                        }
                                    }))
    {
    }
    ~WorkBeside() { future_.waitForFinished(); }
    WorkBeside(const WorkBeside&) = delete;
    WorkBeside& operator=(const WorkBeside&) = delete;

    void wait()
    {
        future_.waitForFinished();
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }
    const QFuture<void>& future() const { return future_; }

private:
    std::exception_ptr failure_; // before the future: set by the work, which the future starts
    QFuture<void> future_;
};

// The one modal wait: the calling thread's event loop runs on until `future` has finished, so that
// the windows keep painting and timers and sockets are served, but every key press and mouse click
// is held back until it returns. For work the user must not act across (a compaction, a restore, a
// book still being read when it is needed); without an event loop it simply waits.
void waitWithEventsRunning(QFuture<void> future);

} // namespace jnh::store
