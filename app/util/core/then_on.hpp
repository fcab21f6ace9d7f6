#pragma once

// The App's one way back to the UI thread (or an owner's thread) from work on a worker.
//
// Every step is delivered by a `QFutureWatcher` living on the owner's thread: it registers with
// the future under the future's own lock, so a worker finishing the future at that moment is
// seen exactly once, and its `finished` signal is always a posted event, also for a future that
// has finished already. A step therefore runs once, in an event-loop turn of its own, never
// inside the constructor or method that attached it; a caller that needs the answer at once
// reads the future itself. Qt 6.4's own continuations are never attached here: attached while
// a worker finishes the future they run at once and again on the worker, and
// `then(context, f)` posts to a context the worker can not hold alive.
//
// `thenOn(future, owner, f)`: `f` takes the finished `QFuture<T>` (it runs on success or
// failure), or the value, or nothing for `QFuture<void>` (it runs on success only; a failure
// passes on). As with Qt, no step runs after a cancellation, which passes on. The owner is
// checked on its own thread, where it can not vanish midway: once it is gone `f` never runs and
// the returned future is cancelled. `onFailedOn` and `onCanceledOn` are the same for Qt's
// `onFailed(context, …)` and `onCanceled(context, …)`. `onFinishedOn` runs its step for every
// outcome, a cancellation included (what a `QFutureWatcher`'s `finished` did by hand), and
// `onOutcomeOn` hands that step the value and the failure's text.

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "util/core/exception_text.hpp"

namespace tarvello::app {

namespace then_on_detail {

// Thrown inside a step to cancel the future it feeds.
struct Cancelled {};

template <typename T, typename F>
struct Result {
    using type = std::invoke_result_t<F, T>;
};
template <typename F>
struct Result<void, F> {
    using type = std::invoke_result_t<F>;
};

template <typename T, typename F>
using ResultOf = typename std::conditional_t<std::is_invocable_v<F, QFuture<T>>,
                                             std::invoke_result<F, QFuture<T>>, Result<T, F>>::type;

template <typename R, typename Call>
void deliver(QPromise<R>& promise, Call&& call) {
    if constexpr (std::is_void_v<R>) {
        call();
    } else {
        promise.addResult(call());
    }
}

template <typename R, typename T, typename F>
void run(QPromise<R>& promise, F& fn, QFuture<T> done) {
    try {
        if constexpr (std::is_invocable_v<F, QFuture<T>>) {
            deliver(promise, [&] { return fn(done); });
        } else {
            done.waitForFinished();  // rethrows a stored failure
            if (done.isCanceled()) throw Cancelled{};
            if constexpr (std::is_void_v<T>) {
                deliver(promise, [&] { return fn(); });
            } else {
                deliver(promise, [&] { return fn(done.result()); });
            }
        }
    } catch (const Cancelled&) {
        promise.future().cancel();
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

template <typename R>
void cancel(QPromise<R>& promise) {
    promise.future().cancel();
    promise.finish();
}

// The one place a step is attached to a future, for the whole App (then_on.cpp): `step` runs
// once `future` has finished, whatever its outcome, in a turn of `owner`'s thread's event loop
// of its own, and is told whether `owner` still lives. Without an owner it runs on the
// application's thread and is always told yes. A step that never ran (its thread's loop ended
// first) is kept, never destroyed: its promise would otherwise end inside that teardown.
void afterAnyOutcome(const QFuture<void>& future, QObject* owner, std::function<void(bool ownerAlive)> step);

// Whether a finished `future` was cancelled without a failure: Qt's `then` runs no step then.
bool cancelledWithoutFailure(const QFuture<void>& future);

// The argument type of a one-argument handler, for `onFailedOn`'s typed catch.
template <typename M>
struct HandlerArg;
template <typename C, typename R, typename A>
struct HandlerArg<R (C::*)(A) const> {
    using type = std::decay_t<A>;
};
template <typename C, typename R, typename A>
struct HandlerArg<R (C::*)(A)> {
    using type = std::decay_t<A>;
};

}  // namespace then_on_detail

template <typename T, typename F>
auto thenOn(QFuture<T> future, QObject* context, F fn) {
    using R = then_on_detail::ResultOf<T, F>;
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> out = promise->future();
    then_on_detail::afterAnyOutcome(
        QFuture<void>(future), context, [promise, fn = std::move(fn), future](bool ownerAlive) mutable {
            if (!ownerAlive || then_on_detail::cancelledWithoutFailure(QFuture<void>(future)))
                return then_on_detail::cancel(*promise);
            then_on_detail::run<R>(*promise, fn, future);
        });
    return out;
}

// `fn(finished)` once `future` has finished, whatever its outcome (value, failure or
// cancellation), on `context`'s thread in a turn of its own. Once `context` is gone `fn` never
// runs and the returned future is cancelled; a failure thrown by `fn` fails it.
template <typename T, typename F>
auto onFinishedOn(QFuture<T> future, QObject* context, F fn) {
    using R = std::invoke_result_t<F, QFuture<T>>;
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> out = promise->future();
    then_on_detail::afterAnyOutcome(QFuture<void>(future), context,
                                    [promise, fn = std::move(fn), future](bool ownerAlive) mutable {
                                        if (!ownerAlive) return then_on_detail::cancel(*promise);
                                        then_on_detail::run<R>(*promise, fn, future);
                                    });
    return out;
}

// `done(value, failure)` for every outcome, as `onFinishedOn` runs it: the value is none after
// a failure or a cancellation, and `failure` the failure's text (empty unless it failed). For
// a `QFuture<void>` it is `done(failure)`.
template <typename T, typename F>
void onOutcomeOn(QFuture<T> future, QObject* context, F done) {
    onFinishedOn(future, context, [done = std::move(done)](QFuture<T> finished) mutable {
        QString failure;
        if constexpr (std::is_void_v<T>) {
            try {
                finished.waitForFinished();  // rethrows a stored failure
            } catch (...) {
                failure = exceptionText(std::current_exception());
            }
            done(failure);
        } else {
            std::optional<T> value;
            try {
                finished.waitForFinished();  // rethrows a stored failure
                if (finished.resultCount() > 0) value = finished.result();
            } catch (...) {
                failure = exceptionText(std::current_exception());
            }
            done(std::move(value), failure);
        }
    });
}

// The same outcome as `future` (value, failure or cancellation), finished on the UI thread.
// Every future that App code gets from a worker (the database's, a thread pool's) reaches its
// callers through this, so any continuation of it, `then(f)` included, runs on the UI thread;
// a continuation meant for a worker says so with `then(QtFuture::Launch::Async, …)`. Without
// an application object there is no UI thread to go to, and `future` is returned as it is.
template <typename T>
QFuture<T> deliverOnUiThread(QFuture<T> future) {
    if (!QCoreApplication::instance()) return future;
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> out = promise->future();
    then_on_detail::afterAnyOutcome(QFuture<void>(future), nullptr, [promise, future](bool) mutable {
        try {
            future.waitForFinished();  // rethrows a stored failure
            if (future.isCanceled()) throw then_on_detail::Cancelled{};
            if constexpr (!std::is_void_v<T>) {
                if (future.resultCount() == 0) throw then_on_detail::Cancelled{};
                promise->addResult(future.result());
            }
        } catch (const then_on_detail::Cancelled&) {
            promise->future().cancel();
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return out;
}

// Runs `work` on `pool` (the global pool when none) and answers on the UI thread: the one way
// App code hands out a future of work done on a pool thread.
template <typename F>
auto runOffUiThread(F work, QThreadPool* pool = nullptr) {
    using R = std::invoke_result_t<F>;
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> future = promise->future();
    (pool ? pool : QThreadPool::globalInstance())->start([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                work();
            } else {
                promise->addResult(work());
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return deliverOnUiThread(future);
}

// `handler()` or `handler(const E&)` replaces a failure (of type E) with its value; success
// and cancellation pass on.
template <typename T, typename H>
QFuture<T> onFailedOn(QFuture<T> future, QObject* context, H handler) {
    return thenOn(future, context, [handler = std::move(handler)](QFuture<T> done) mutable -> T {
        try {
            done.waitForFinished();
        } catch (...) {
            if constexpr (std::is_invocable_v<H>) {
                return handler();
            } else {
                using E = typename then_on_detail::HandlerArg<decltype(&H::operator())>::type;
                try {
                    throw;
                } catch (const E& e) {
                    return handler(e);
                }
            }
        }
        if (done.isCanceled()) throw then_on_detail::Cancelled{};
        if constexpr (!std::is_void_v<T>) return done.result();
    });
}

// `handler()` replaces a cancellation with its value; success and failure pass on.
template <typename T, typename H>
QFuture<T> onCanceledOn(QFuture<T> future, QObject* context, H handler) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> out = promise->future();
    then_on_detail::afterAnyOutcome(QFuture<void>(future), context,
                                    [promise, handler = std::move(handler), future](bool ownerAlive) mutable {
                                        if (!ownerAlive) return then_on_detail::cancel(*promise);
                                        auto revive = [&handler,
                                                       cancelled = then_on_detail::cancelledWithoutFailure(
                                                           QFuture<void>(future))](QFuture<T> done) -> T {
                                            if (cancelled) return handler();
                                            done.waitForFinished();  // a failure passes on
                                            if constexpr (!std::is_void_v<T>) return done.result();
                                        };
                                        then_on_detail::run<T>(*promise, revive, future);
                                    });
    return out;
}

}  // namespace tarvello::app
