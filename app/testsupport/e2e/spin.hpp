#pragma once

// Waiting in the integration tests: the event loop runs until a condition holds or a
// guard time passes, so replies from real peers are delivered meanwhile. Test-only code.

#include <QFuture>
#include <functional>

namespace tarvello::app::e2e {

// Whether `done` held within `timeoutMs`, events processed all the while.
bool spinUntil(const std::function<bool()>& done, int timeoutMs);

// Whether `future` finished within `timeoutMs`.
template <typename T>
bool settle(const QFuture<T>& future, int timeoutMs) {
    return spinUntil([&] { return future.isFinished(); }, timeoutMs);
}

}  // namespace tarvello::app::e2e
