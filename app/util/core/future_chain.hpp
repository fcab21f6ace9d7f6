#pragma once

// Sequencing of futures on an owner's thread: `chainFuture(first, owner, next)` runs `next`
// (with first's result, when it has one) once `first` succeeded, and completes with the
// future `next` returns. A failure anywhere reaches the returned future; a cancelled first
// future (or a destroyed owner) cancels it. The returned future is started at once and is
// the caller's own: a Qt future keeps one continuation only (a second `then` replaces the
// first, whose future is then cancelled), so no future is ever handed to two waiters.

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <memory>
#include <stdexcept>
#include <type_traits>

#include "util/core/then_on.hpp"

namespace tarvello::app {

namespace future_chain_detail {
template <typename X>
struct Value;
template <typename X>
struct Value<QFuture<X>> {
    using type = X;
};

template <typename U>
void settle(const std::shared_ptr<QPromise<U>>& promise, QFuture<U> done) {
    try {
        done.waitForFinished();  // rethrows a stored failure
        if constexpr (!std::is_void_v<U>) {
            if (done.resultCount() == 0) throw std::runtime_error("The operation was cancelled");
            promise->addResult(done.result());
        } else if (done.isCanceled()) {
            throw std::runtime_error("The operation was cancelled");
        }
    } catch (...) {
        promise->setException(std::current_exception());
    }
    promise->finish();
}
}  // namespace future_chain_detail

template <typename T, typename F>
auto chainFuture(QFuture<T> first, QObject* owner, F next) {
    using Inner = std::conditional_t<std::is_void_v<T>, std::invoke_result<F>, std::invoke_result<F, T>>;
    using U = typename future_chain_detail::Value<typename Inner::type>::type;
    auto promise = std::make_shared<QPromise<U>>();
    promise->start();
    QFuture<U> out = promise->future();
    thenOn(first, owner, [promise, owner, next = std::move(next)](QFuture<T> done) mutable {
        try {
            done.waitForFinished();
            QFuture<U> inner;
            if constexpr (std::is_void_v<T>) {
                if (done.isCanceled()) throw std::runtime_error("The operation was cancelled");
                inner = next();
            } else {
                if (done.resultCount() == 0) throw std::runtime_error("The operation was cancelled");
                inner = next(done.result());
            }
            thenOn(inner, owner,
                   [promise](QFuture<U> finished) { future_chain_detail::settle(promise, finished); });
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
        }
    });
    return out;
}

}  // namespace tarvello::app
