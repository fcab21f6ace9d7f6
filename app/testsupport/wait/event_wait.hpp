#pragma once

// Waiting in a test on the thread whose event loop must keep running: the loop sleeps
// between events instead of spinning. A short timer wakes it to look again, since a
// condition may turn true off the loop (a future finished on a pool thread, a file a peer
// wrote) without an event of its own. Test-only code.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace tarvello::app::test_wait {

// Whether `done` held within `timeoutMs`, events delivered meanwhile; `afterEvents` runs
// after each round of them.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs,
                      const std::function<void()>& afterEvents = {}) {
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(2);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (afterEvents) afterEvents();
    }
    return true;
}

// Events delivered for `ms`, sleeping between them.
inline void runEventsFor(int ms, const std::function<void()>& afterEvents = {}) {
    QDeadlineTimer deadline(ms);
    waitUntil([&] { return deadline.hasExpired(); }, ms + 1000, afterEvents);
}

}  // namespace tarvello::app::test_wait
