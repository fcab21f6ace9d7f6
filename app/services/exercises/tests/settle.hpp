#pragma once
// Test support: runs the event loop until a future is done, then returns its result or rethrows.

#include "testsupport/wait/event_wait.hpp"

#include <QFuture>

#include <type_traits>

namespace tarvello::app::testing {

template <class T>
T settle(QFuture<T> future) {
    (void)test_wait::waitForFuture(future, 1 << 30);  // no guard: CTest's limit ends a hung test
    future.waitForFinished();
    if constexpr (!std::is_void_v<T>) return future.result();
}

}  // namespace tarvello::app::testing
