#pragma once

// Waiting in a test on the thread whose event loop must keep running: the loop sleeps
// between events instead of spinning. A short timer wakes it to look again, since a
// condition may turn true off the loop (a future finished on a pool thread, a file a peer
// wrote) without an event of its own. Test-only code.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace tarvello::app::test_wait {

// A wait's deadline on this machine: `ms` times "TARVELLO_TEST_WAIT_SCALE" (at least 1; scripts/test
// raises it on a machine of few cores). Only a failing wait ever lasts that long.
inline int deadlineMs(int ms) {
    static const double scale = [] {
        const char* text = std::getenv("TARVELLO_TEST_WAIT_SCALE");
        const double value = text ? std::atof(text) : 1.0;
        return value >= 1.0 && value <= 100.0 ? value : 1.0;
    }();
    return static_cast<int>(std::min(ms * scale, 2'000'000'000.0));
}

// Whether `done` held within `timeoutMs` (scaled to the machine), events delivered meanwhile;
// `afterEvents` runs after each round of them.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs,
                      const std::function<void()>& afterEvents = {}) {
    QDeadlineTimer deadline(deadlineMs(timeoutMs));
    QTimer wake;
    wake.start(2);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (afterEvents) afterEvents();
    }
    return true;
}

// Events delivered until a few rounds in a row handle none (at most `maxRounds`): a chain of
// steps each comes back in a turn of its own. It never sleeps: for work on a pool thread or a
// timer, wait for what the assertion reads instead.
inline void deliverPendingEvents(int maxRounds = 1000) {
    QEventLoop loop;
    for (int round = 0, quiet = 0; round < maxRounds && quiet < 3; ++round)
        quiet = loop.processEvents() ? 0 : quiet + 1;
}

// Events delivered for `ms`, the loop asleep between them: a gallery's pause for entrance
// animations that end on their own clock. A precise timer wakes the last wait, which a
// coarse one could end early.
inline void deliverEventsFor(int ms, const std::function<void()>& afterEvents = {}) {
    QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    QTimer end;
    end.setTimerType(Qt::PreciseTimer);
    end.setSingleShot(true);
    end.start(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (afterEvents) afterEvents();
    }
}

// Whether `future` finished within `timeoutMs`, events delivered meanwhile (its continuations
// through `thenOn` come back as events to this thread).
template <typename T>
bool waitForFuture(const QFuture<T>& future, int timeoutMs = 60'000,
                   const std::function<void()>& afterEvents = {}) {
    return waitUntil([&future] { return future.isFinished(); }, timeoutMs, afterEvents);
}

// Events delivered for at least `minMs`, then until the loop is quiet: rounds that handle no
// event while no pool job runs (its answer would come back as an event), at most `capMs`
// in all. For what a test reads after a store write or a load on a worker, which on a loaded
// machine can outlast any fixed pause. A screen that animates is never quiet: wait for what
// the assertion reads there instead.
inline void settleUntilQuiet(int minMs, const std::function<void()>& afterEvents = {}, int capMs = 5000) {
    QDeadlineTimer least(minMs), cap(capMs);
    QEventLoop loop;
    int quietRounds = 0;
    do {
        const bool handled = loop.processEvents(QEventLoop::AllEvents);
        if (afterEvents) afterEvents();
        const bool busy = handled || QThreadPool::globalInstance()->activeThreadCount() > 0;
        quietRounds = busy ? 0 : quietRounds + 1;
        if (!handled) QThread::msleep(1);
    } while ((!least.hasExpired() || quietRounds < 5) && !cap.hasExpired());
}

}  // namespace tarvello::app::test_wait
