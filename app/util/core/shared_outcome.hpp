#pragma once

// A completer settles a future once; a shared outcome is one result that many callers wait
// for, each on a future of its own, because a Qt future keeps one continuation only (a
// second `then` replaces the first, whose caller is never answered).

#include <QFuture>
#include <QPromise>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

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

}  // namespace tarvello::app
