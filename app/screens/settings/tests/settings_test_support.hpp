#pragma once

// Waiting helpers of the settings tests: futures and conditions on the event loop.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>

#include <functional>
#include <type_traits>

namespace tarvello::app::settings_test {

template <typename T>
T await(QFuture<T> f) {
    QElapsedTimer clock;
    clock.start();
    while (!f.isFinished() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>) return f.result();
}

inline void settle(int ms = 40) {
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (clock.elapsed() < ms);
}

inline bool waitFor(const std::function<bool()>& done, int ms = 8000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace tarvello::app::settings_test
