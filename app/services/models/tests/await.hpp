#pragma once

// Waits for a future on the test thread's event loop, so continuations and sockets run.

#include "testsupport/wait/event_wait.hpp"

#include <gtest/gtest.h>
#include <QFuture>

namespace tarvello::app::testing {

// Spins until the future finishes; a guard of 30 s stops a hung test instead of timing it.
template <typename T>
bool settle(const QFuture<T>& future, int guardMs = 30'000) {
    return test_wait::waitForFuture(future, guardMs);
}

// Delivers events while the condition is false.
template <typename F>
bool spinUntil(F condition, int guardMs = 30'000) {
    return test_wait::waitUntil(condition, guardMs) || condition();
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
