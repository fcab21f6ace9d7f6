#include "util/core/then_on.hpp"

#include <QFutureWatcher>
#include <QThread>

namespace tarvello::app::then_on_detail {

namespace {

// Runs `done` once on `relay`'s thread after `future` has finished, whatever its outcome.
//
// A watcher, not a Qt continuation: Qt 6.4 runs a continuation at once when the future is
// already finished as it is attached, and keeps it too; a worker that had set the future
// finished but not yet run its continuations then runs that continuation a second time, whose
// moved-out promise crashes the step it posts. The watcher's hook-up and the future's finishing
// take the same lock, so its end is seen exactly once.
void whenFinished(const QFuture<void>& future, QObject* relay, std::function<void()> done) {
    auto watch = [future, done = std::move(done)](QObject* parent) mutable {
        // A child of the relay: when the relay goes first, `done` never runs and goes with it.
        auto* watcher = new QFutureWatcher<void>(parent);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                         [watcher, done = std::move(done)]() mutable {
                             watcher->deleteLater();
                             std::function<void()> run = std::move(done);
                             run();
                         });
        watcher->setFuture(future);
    };
    if (QThread::currentThread() == relay->thread()) {
        watch(relay);
    } else {
        QMetaObject::invokeMethod(
            relay, [relay, watch = std::move(watch)]() mutable { watch(relay); }, Qt::QueuedConnection);
    }
}

}  // namespace

void afterFinished(const QFuture<void>& future, QObject* relay, QObject* owner,
                   std::function<void(bool)> step) {
    // The owner is checked on its own thread, where it can not vanish midway. As Qt's `then`, a
    // cancellation without a failure runs no step: `step` is let go, and its promise with it.
    whenFinished(
        future, relay,
        [future = QFuture<void>(future), owner = QPointer<QObject>(owner), step = std::move(step)]() mutable {
            if (future.isCanceled()) {
                try {
                    future.waitForFinished();  // rethrows a stored failure, which the step takes
                } catch (...) {
                    return step(!owner.isNull());
                }
                step = nullptr;
                return;
            }
            step(!owner.isNull());
        });
}

void afterAnyOutcome(const QFuture<void>& future, QObject* relay, std::function<void()> step) {
    whenFinished(future, relay, std::move(step));
}

}  // namespace tarvello::app::then_on_detail
