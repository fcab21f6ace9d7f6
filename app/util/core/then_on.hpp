#pragma once

// Continuations on an owner's thread that are safe when the owner dies first.
//
// Qt 6.4's `future.then(context, f)` checks `context` on the thread that finishes the future
// and then posts to it unlocked: a context destroyed meanwhile on its own thread receives
// that event after it is freed. A worker finishing a write while a screen or store closes
// is enough. `thenOn` hops through the application object instead, which outlives every
// worker, and checks the owner on the owner's own thread, where it can not vanish midway:
// once the owner is gone `f` never runs and the returned future is cancelled, as Qt
// promises. `onFailedOn` and `onCanceledOn` are the same for Qt's `onFailed(context, …)`
// and `onCanceled(context, …)`.
//
// `f` takes the finished `QFuture<T>` (it runs on success or failure), or the value, or
// nothing for `QFuture<void>` (it runs on success only; a failure passes on). As with Qt, no
// step runs after a cancellation, which passes on.

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace tarvello::app {

namespace then_on_detail {

// Thrown inside a continuation to cancel the future it feeds.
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

// The application object when `context` lives on its thread; else `context` itself, for
// which Qt's own hop is the only one there is.
inline QObject* relayFor(QObject* context) {
    QCoreApplication* app = QCoreApplication::instance();
    return app && context && context->thread() == app->thread() ? static_cast<QObject*>(app) : context;
}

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

// The two places where Qt's continuation machinery is instantiated, once for the whole App
// (then_on.cpp): a `then` per call site instantiated it for every step's own lambda, which made
// it over half the code of a service's object. Each runs `step` on `relay`'s thread.
// `afterFinished` skips a cancelled `future`, as Qt's `then` does, and passes whether `owner`
// still lives; `afterAnyOutcome` runs on success, failure and cancellation alike.
void afterFinished(const QFuture<void>& future, QObject* relay, QObject* owner,
                   std::function<void(bool)> step);
void afterAnyOutcome(const QFuture<void>& future, QObject* relay, std::function<void()> step);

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
    then_on_detail::afterFinished(QFuture<void>(future), then_on_detail::relayFor(context), context,
                                  [promise, fn = std::move(fn), future](bool ownerAlive) mutable {
                                      if (!ownerAlive) {
                                          promise->future().cancel();
                                          promise->finish();
                                          return;
                                      }
                                      then_on_detail::run<R>(*promise, fn, future);
                                  });
    return out;
}

// The same outcome as `future` (value, failure or cancellation), finished on the UI thread.
// Every future that App code gets from a worker (the database's, a thread pool's) reaches its
// callers through this, so any continuation of it, `then(f)` included, runs on the UI thread;
// a continuation meant for a worker says so with `then(QtFuture::Launch::Async, …)`. Without
// an application object there is no UI thread to go to, and `future` is returned as it is.
template <typename T>
QFuture<T> deliverOnUiThread(QFuture<T> future) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return future;
    // A step still queued when the application object goes away is destroyed while Qt holds its
    // event queue's lock; an unfinished promise would then cancel itself and post into that
    // queue, and never return. At that point nobody waits for it any more, so it is let go.
    std::shared_ptr<QPromise<T>> promise(new QPromise<T>, [](QPromise<T>* p) {
        if (QCoreApplication::closingDown() && !p->future().isFinished()) return;
        delete p;
    });
    promise->start();
    QFuture<T> out = promise->future();
    then_on_detail::afterAnyOutcome(QFuture<void>(future), app, [promise, future]() mutable {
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
    // Qt runs no `then` step after a cancellation: its own handler, on the ever-living relay,
    // turns it into a marker failure that the step on the owner's thread takes back.
    QFuture<T> marked = future.onCanceled(then_on_detail::relayFor(context),
                                          []() -> T { throw then_on_detail::Cancelled{}; });
    return thenOn(marked, context, [handler = std::move(handler)](QFuture<T> done) mutable -> T {
        try {
            done.waitForFinished();  // a failure passes on
        } catch (const then_on_detail::Cancelled&) {
            return handler();
        }
        if constexpr (!std::is_void_v<T>) return done.result();
    });
}

}  // namespace tarvello::app
