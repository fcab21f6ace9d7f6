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

#include "util/core/shared_outcome.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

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
