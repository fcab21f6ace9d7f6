#include "util/core/then_on.hpp"

namespace tarvello::app::then_on_detail {

namespace {

// Qt 6.4 runs a continuation at once when its future is already finished, and keeps it as
// well: a worker that has set the future finished but not yet run its continuations then runs
// it a second time, with its promise moved out, and the step it posts crashes. A future found
// finished is therefore never given a continuation; its step runs as Qt's would: at once on
// the relay's thread, else posted to it.
void runOnRelay(QObject* relay, std::function<void()> step) {
    QMetaObject::invokeMethod(relay, std::move(step));
}

}  // namespace

void afterFinished(const QFuture<void>& future, QObject* relay, QObject* owner,
                   std::function<void(bool)> step) {
    if (future.isFinished()) {
        runOnRelay(relay, [future = QFuture<void>(future), owner = QPointer<QObject>(owner),
                           step = std::move(step)]() mutable {
            // As Qt's `then`, a cancellation without a failure runs no step.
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
        return;
    }
    // The owner is checked on its own thread, where it can not vanish midway.
    QFuture<void>(future).then(relay, [owner = QPointer<QObject>(owner),
                                       step = std::move(step)](QFuture<void>) { step(!owner.isNull()); });
}

void afterAnyOutcome(const QFuture<void>& future, QObject* relay, std::function<void()> step) {
    if (future.isFinished()) return runOnRelay(relay, std::move(step));
    // Qt runs no `then` step after a cancellation: a handler on the relay turns it into a
    // marker failure, so the step below runs for every outcome and reads the original future.
    QFuture<void>(future)
        .onCanceled(relay, [] { throw Cancelled{}; })
        .then(relay, [step = std::move(step)](QFuture<void>) { step(); });
}

}  // namespace tarvello::app::then_on_detail
