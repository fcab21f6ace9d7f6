#pragma once

#include "util/core/clock.hpp"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace tarvello::app {

// The real clock moved to a start of its own and running on from there in real time;
// advance() moves it further forward at once, and the timers that fall due on the way
// fire on the next turn of the event loop. Lets a whole running App meet an hour of the
// day without waiting for it.
class ShiftedClock final : public Clock {
  public:
    explicit ShiftedClock(const QDateTime& start);
    ~ShiftedClock() override;
    ShiftedClock(const ShiftedClock&) = delete;
    ShiftedClock& operator=(const ShiftedClock&) = delete;

    QDateTime now() const override;
    std::int64_t monotonicMs() const override;
    Subscription startTimer(std::int64_t ms, std::function<void()> fire, bool repeating = false) override;

    // Moves both the wall clock and the monotonic clock forward by `ms` (never back).
    void advance(std::int64_t ms);

  private:
    struct Timer;
    void arm(Timer& timer) const;
    void fired(std::uint64_t id);

    std::int64_t wallOffsetMs_;
    std::int64_t advancedMs_ = 0;
    std::uint64_t nextId_ = 0;
    std::map<std::uint64_t, std::unique_ptr<Timer>> timers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
