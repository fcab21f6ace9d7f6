#pragma once
// Test support: runs the event loop until a future is done, then returns its result or rethrows.

#include <QCoreApplication>
#include <QFuture>

#include <type_traits>

namespace tarvello::app::testing {

template <class T>
T settle(QFuture<T> future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    future.waitForFinished();
    if constexpr (!std::is_void_v<T>) return future.result();
}

}  // namespace tarvello::app::testing
