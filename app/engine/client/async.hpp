#pragma once

// The small pieces the bridge's asynchronous code is made of: a completer that settles a
// QFuture once, and a continuation that runs on the UI thread with the failure, if any.

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "util/core/then_on.hpp"

namespace tarvello::app {

template <typename T>
class Completer {
  public:
    Completer() : state_(std::make_shared<State>()) { state_->promise.start(); }

    QFuture<T> future() const { return state_->promise.future(); }
    bool isCompleted() const { return state_->done; }

    template <typename... V>
    void complete(V&&... value) const {
        if (state_->done) return;
        state_->done = true;
        if constexpr (sizeof...(V) > 0) state_->promise.addResult(std::forward<V>(value)...);
        state_->promise.finish();
    }
    void fail(std::exception_ptr error) const {
        if (state_->done) return;
        state_->done = true;
        state_->promise.setException(error);
        state_->promise.finish();
    }
    template <typename E>
    void fail(const E& error) const {
        fail(std::make_exception_ptr(error));
    }

  private:
    struct State {
        QPromise<T> promise;
        bool done = false;
    };
    std::shared_ptr<State> state_;
};

// One outcome that many callers wait for. A QFuture carries a single continuation, so
// every waiter gets a future of its own.
template <typename T>
class SharedOutcome {
  public:
    SharedOutcome() : state_(std::make_shared<State>()) {}

    QFuture<T> future() const {
        Completer<T> waiter;
        if (state_->failure) {
            waiter.fail(state_->failure);
        } else if (state_->settled) {
            settle(waiter);
        } else {
            state_->waiters.push_back(waiter);
        }
        return waiter.future();
    }
    bool isSettled() const { return state_->settled; }

    template <typename... V>
    void complete(V&&... value) const {
        if (state_->settled) return;
        state_->settled = true;
        if constexpr (sizeof...(V) > 0) state_->value.emplace(std::forward<V>(value)...);
        for (const Completer<T>& waiter : std::exchange(state_->waiters, {})) settle(waiter);
    }
    void fail(std::exception_ptr error) const {
        if (state_->settled) return;
        state_->settled = true;
        state_->failure = error;
        for (const Completer<T>& waiter : std::exchange(state_->waiters, {})) waiter.fail(error);
    }

  private:
    struct Empty {};
    using Stored = std::conditional_t<std::is_void_v<T>, Empty, T>;
    struct State {
        bool settled = false;
        std::exception_ptr failure;
        std::optional<Stored> value;
        std::vector<Completer<T>> waiters;
    };
    void settle(const Completer<T>& waiter) const {
        if constexpr (std::is_void_v<T>) {
            waiter.complete();
        } else {
            waiter.complete(*state_->value);
        }
    }
    std::shared_ptr<State> state_;
};

template <typename T>
QFuture<T> failedFuture(std::exception_ptr error) {
    Completer<T> c;
    c.fail(error);
    return c.future();
}

inline QFuture<void> doneFuture() {
    Completer<void> c;
    c.complete();
    return c.future();
}

// The failure a finished future holds, or null.
template <typename T>
std::exception_ptr failureOf(const QFuture<T>& future) {
    if constexpr (!std::is_void_v<T>) {
        // A future given up without a value (its promise went away) is a failure too.
        if (future.isCanceled() || future.resultCount() == 0) {
            try {
                QFuture<T>(future).waitForFinished();
            } catch (...) {
                return std::current_exception();
            }
            return std::make_exception_ptr(std::runtime_error("the operation was abandoned"));
        }
    }
    try {
        if constexpr (std::is_void_v<T>) {
            QFuture<T>(future).waitForFinished();
        } else {
            (void)QFuture<T>(future).result();
        }
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// A context that lives as long as the process, for continuations of short-lived callers
// (they capture what they need by value).
QObject* processContext();

// Runs `release` on the next turn of the UI thread's event loop, so that nothing it ends is
// running when it goes. Once that loop has ended (the App closing) there is no next turn and
// it runs at once: a posted one would only run as the application object goes, after the
// host's channels, which what it ends may still use.
void onNextTurn(std::function<void()> release);

// Runs `next` on `context`'s thread once the future has finished.
template <typename T>
void whenDone(const QFuture<T>& future, QObject* context, std::function<void(QFuture<T>)> next) {
    thenOn(QFuture<T>(future), context, [next = std::move(next)](QFuture<T> done) { next(done); });
}

}  // namespace tarvello::app
