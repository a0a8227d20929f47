#pragma once

#include "ui/Guarded.h"
#include "ui/WorkProgress.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace jnh::ui {

// Runs `work(QPromise<void>&)` on Qt's pool, followed by a WorkProgress box over `window`; the
// work reports its progress on the promise and, when it is cancelled, stops by throwing a
// `Cancellation` (void: work that must run to its end, and the box offers no "取消"). Once it has
// ended, `then(std::optional<Result>)` runs on `owner`'s thread: with nothing when it was stopped.
// Anything else it threw shows in an error box over `parent`. The watcher returned belongs to
// `owner` and is gone once `then` has run.
template <class Result, class Cancellation, class Work, class Then>
QFutureWatcher<void>* runBehindTheWindow(QObject& owner, QWidget& window, Effects& effects, QWidget* parent,
                                         const QString& label, Work work, Then then)
{
    // What the work ends with is kept here rather than in the future, which drops a result reported
    // after "取消": work done just before it is still said to be done.
    struct Outcome {
        std::optional<Result> result;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    auto* watcher = new QFutureWatcher<void>(&owner);
    // The box first, so that it has gone when what follows the work shows its own.
    new WorkProgress(window, label, *watcher, !std::is_void_v<Cancellation>);
    connectGuarded(watcher, &QFutureWatcherBase::finished, &owner, effects, parent,
                   [watcher, outcome, then = std::move(then)] {
                       watcher->deleteLater();
                       if (outcome->failure) {
                           if constexpr (std::is_void_v<Cancellation>) {
                               std::rethrow_exception(outcome->failure);
                           } else {
                               try {
                                   std::rethrow_exception(outcome->failure);
                               } catch (const Cancellation&) {
                               }
                           }
                       }
                       then(std::move(outcome->result));
                   });
    watcher->setFuture(QtConcurrent::run([work = std::move(work), outcome](QPromise<void>& promise) {
        try {
            outcome->result.emplace(work(promise));
        } catch (...) {
            outcome->failure = std::current_exception();
        }
    }));
    return watcher;
}

} // namespace jnh::ui
