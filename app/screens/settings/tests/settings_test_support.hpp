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

inline void settle(int ms = 40) {
    const auto deleteLater = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    QCoreApplication::processEvents();
    deleteLater();
    test_wait::runEventsFor(ms, deleteLater);
}

inline bool waitFor(const std::function<bool()>& done, int ms = 8000) {
    return test_wait::waitUntil(done, ms);
}

}  // namespace tarvello::app::settings_test
