#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

namespace jnh::store {

// Work run on Qt's thread pool beside the caller's own: wait() waits for it and rethrows what it
// threw; going out of scope waits too, so the work never outlives what it uses. Waiting from a
// thread of the pool on work that has not started yet runs it there, so nesting cannot deadlock.
class WorkBeside {
public:
    template <class Work>
    explicit WorkBeside(Work work)
        : future_(QtConcurrent::run([this, work = std::move(work)] {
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

private:
    std::exception_ptr failure_; // before the future: set by the work, which the future starts
    QFuture<void> future_;
};

} // namespace jnh::store
