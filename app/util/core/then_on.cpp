#include "util/core/then_on.hpp"

namespace tarvello::app::then_on_detail {

void afterFinished(const QFuture<void>& future, QObject* relay, QObject* owner,
                   std::function<void(bool)> step) {
    // The owner is checked on its own thread, where it can not vanish midway.
    QFuture<void>(future).then(relay, [owner = QPointer<QObject>(owner),
                                       step = std::move(step)](QFuture<void>) { step(!owner.isNull()); });
}

void afterAnyOutcome(const QFuture<void>& future, QObject* relay, std::function<void()> step) {
    // Qt runs no `then` step after a cancellation: a handler on the relay turns it into a
    // marker failure, so the step below runs for every outcome and reads the original future.
    QFuture<void>(future)
        .onCanceled(relay, [] { throw Cancelled{}; })
        .then(relay, [step = std::move(step)](QFuture<void>) { step(); });
}

}  // namespace tarvello::app::then_on_detail
