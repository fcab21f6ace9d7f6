#pragma once

// Waiting helpers of the settings tests: futures and conditions on the event loop.

#include <QCoreApplication>
#include <QFuture>

#include <functional>
#include <type_traits>

#include "testsupport/wait/event_wait.hpp"

namespace tarvello::app::settings_test {

template <typename T>
T await(QFuture<T> f) {
    test_wait::waitUntil([&] { return f.isFinished(); }, 20000);
    if constexpr (!std::is_void_v<T>) return f.result();
}

// At least `ms`, then until the screen is quiet: a store write's answer on a loaded machine
// can outlast any fixed pause.
inline void settle(int ms = 40) {
    test_wait::settleUntilQuiet(ms,
                                [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
}

inline bool waitFor(const std::function<bool()>& done, int ms = 8000) {
    return test_wait::waitUntil(done, ms);
}

}  // namespace tarvello::app::settings_test
