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

// Whether a recorder's input levels (`amplitude()`, a level stream) flow: two levels heard
// within `timeoutMs`. A take's first level sets its auto-stop's quiet floor, and a loaded
// machine opens the stream late, so a fixture speaks only after this, as a learner speaks
// once the meter moves.
template <typename Levels>
bool levelsFlow(const Levels& amplitude, int timeoutMs) {
    int heard = 0;
    const auto listening = amplitude.listen({[&](double) { ++heard; }, {}});
    return spinUntil([&] { return heard >= 2; }, timeoutMs);
}

}  // namespace tarvello::app::e2e
