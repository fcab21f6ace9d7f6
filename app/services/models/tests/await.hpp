#pragma once

// Waits for a future on the test thread's event loop, so continuations and sockets run.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>

namespace tarvello::app::testing {

// Spins until the future finishes; a guard of 30 s stops a hung test instead of timing it.
template <typename T>
bool settle(const QFuture<T>& future, int guardMs = 30'000) {
    QDeadlineTimer guard(guardMs);
    while (!future.isFinished() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return future.isFinished();
}

// Spins while the condition is false.
template <typename F>
bool spinUntil(F condition, int guardMs = 30'000) {
    QDeadlineTimer guard(guardMs);
    while (!condition() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// The failure text of a finished future, or "" when it succeeded.
template <typename T>
std::string failureText(const QFuture<T>& future) {
    try {
        if constexpr (std::is_void_v<T>) {
            QFuture<T>(future).waitForFinished();
        } else {
            (void)QFuture<T>(future).result();
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace tarvello::app::testing
