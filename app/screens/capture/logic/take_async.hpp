#pragma once

// Waiting with a limit on the injectable clock, and settling one future from another.

#include "engine/client/async.hpp"
#include "engine/client/engine_errors.hpp"
#include "util/core/clock.hpp"
#include "util/core/then_on.hpp"

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>

namespace tarvello::app::take_detail {

template <typename T>
void settleFrom(const Completer<T>& out, const QFuture<T>& done) {
    if (std::exception_ptr failure = failureOf(done)) {
        out.fail(failure);
        return;
    }
    if constexpr (std::is_void_v<T>) {
        out.complete();
    } else {
        out.complete(QFuture<T>(done).result());
    }
}

// Completes with `work`, or fails with a TimeoutException after `limitMs`. A result that
// arrives after the limit goes to `late` (to stop a handle that was no longer wanted).
template <typename T>
QFuture<T> withTimeout(QFuture<T> work, Clock& clock, std::int64_t limitMs, const QString& what,
                       QObject* context, std::function<void(QFuture<T>)> late = {}) {
    Completer<T> out;
    auto timedOut = std::make_shared<bool>(false);
    auto timer = std::make_shared<Subscription>();
    *timer = clock.startTimer(limitMs, [out, timedOut, what, limitMs] {
        *timedOut = true;
        out.fail(TimeoutException(what, limitMs));
    });
    thenOn(work, context, [out, timedOut, timer, late = std::move(late)](QFuture<T> done) {
        timer->reset();
        if (*timedOut) {
            if (late) late(done);
            return;
        }
        settleFrom(out, done);
    });
    return out.future();
}

// Runs `next` on `context`'s thread once `future` finished; nothing runs when the context
// is gone.
template <typename T, typename F>
void onDone(const QFuture<T>& future, QObject* context, F next) {
    thenOn(QFuture<T>(future), context, [next = std::move(next)](QFuture<T> done) mutable { next(done); });
}

}  // namespace tarvello::app::take_detail
