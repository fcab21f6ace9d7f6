#pragma once

// The App's one source of time: wall-clock time, a monotonic reading and timers.
// Services and views take a Clock& so tests run on FakeClock and step time instead
// of sleeping. Timers fire on the thread whose event loop started them (the UI
// thread for everything the App starts); FakeClock fires them inside advance().

#include "util/core/subscription.hpp"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace tarvello::app {

class Clock {
  public:
    virtual ~Clock() = default;

    // Wall-clock time in UTC.
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that never jumps; only differences mean anything.
    virtual std::int64_t monotonicMs() const = 0;
    // Calls `fire` once after `ms` (or every `ms` when repeating) until the returned
    // subscription ends. A negative delay counts as 0.
    [[nodiscard]] virtual Subscription startTimer(std::int64_t ms, std::function<void()> fire,
                                                  bool repeating = false) = 0;

    // The process's real clock (QDateTime, QElapsedTimer, QTimer).
    static Clock& system();
};

// A clock that moves only when told. Timers due at the same moment fire in the
// order they were started; a timer started by a firing timer with delay 0 fires in
// the same advance().
class FakeClock final : public Clock {
  public:
    explicit FakeClock(QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC));
    ~FakeClock() override { *alive_ = false; }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    QDateTime now() const override;
    std::int64_t monotonicMs() const override { return elapsedMs_; }
    Subscription startTimer(std::int64_t ms, std::function<void()> fire, bool repeating = false) override;

    // Moves time forward by `ms`, firing every timer that falls due on the way at its
    // own moment.
    void advance(std::int64_t ms);
    // Sets the wall clock without moving the monotonic clock or firing timers (a
    // system clock change).
    void setWallClock(const QDateTime& time);
    std::size_t pendingTimers() const { return timers_.size(); }

  private:
    struct Timer {
        std::int64_t intervalMs;
        bool repeating;
        std::shared_ptr<std::function<void()>> fire;
    };
    using Key = std::pair<std::int64_t, std::uint64_t>;  // due time, start order

    std::int64_t wallOffsetMs_;
    std::int64_t elapsedMs_ = 0;
    std::uint64_t nextOrder_ = 0;
    std::map<Key, Timer> timers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
