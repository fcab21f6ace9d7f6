#pragma once

// Waiting for a future in a benchmark or test main: the caller's event loop runs meanwhile,
// since database answers and continuations through `thenOn` are delivered on the thread that
// waits (a plain waitForFinished() there never returns). Test-only code.

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>

#include <type_traits>

namespace tarvello::app {

// The future's value once it finished (its failure rethrown), events processed meanwhile.
template <typename T>
T settled(QFuture<T> future) {
    while (!future.isFinished()) {
        // Without an application there is no loop to deliver through: the future is a worker's.
        if (!QCoreApplication::instance()) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    future.waitForFinished();
    if constexpr (!std::is_void_v<T>) return future.result();
}

}  // namespace tarvello::app
