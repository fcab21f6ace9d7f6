#include "util/core/shifted_clock.hpp"

#include <QTimer>

#include <algorithm>

namespace tarvello::app {

// A shifted clock's timer runs on a real QTimer, re-armed with what is left of it whenever
// the clock is moved forward.
struct ShiftedClock::Timer {
    std::int64_t dueMs;  // on the shifted monotonic clock
    std::int64_t intervalMs;
    bool repeating;
    std::function<void()> fire;
    QTimer* timer = new QTimer;

    Timer() = default;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    // Later, since the timer may be the one whose signal is being delivered.
    ~Timer() {
        timer->stop();
        timer->deleteLater();
    }
};

ShiftedClock::ShiftedClock(const QDateTime& start)
    : wallOffsetMs_(QDateTime::currentDateTimeUtc().msecsTo(start)) {}

ShiftedClock::~ShiftedClock() {
    *alive_ = false;
}

QDateTime ShiftedClock::now() const {
    return QDateTime::currentDateTimeUtc().addMSecs(wallOffsetMs_ + advancedMs_);
}

std::int64_t ShiftedClock::monotonicMs() const {
    return Clock::system().monotonicMs() + advancedMs_;
}

Subscription ShiftedClock::startTimer(std::int64_t ms, std::function<void()> fire, bool repeating) {
    const std::int64_t interval = std::max<std::int64_t>(ms, 0);
    const std::uint64_t id = nextId_++;
    auto timer = std::make_unique<Timer>();
    timer->dueMs = monotonicMs() + interval;
    // A repeating timer of 0 would fire for ever.
    timer->intervalMs = repeating ? std::max<std::int64_t>(interval, 1) : interval;
    timer->repeating = repeating;
    timer->fire = std::move(fire);
    timer->timer->setSingleShot(true);
    QObject::connect(timer->timer, &QTimer::timeout, timer->timer, [this, id] { fired(id); });
    arm(*timer);
    timers_.emplace(id, std::move(timer));
    std::weak_ptr<bool> alive = alive_;
    return Subscription([this, alive, id] {
        auto live = alive.lock();
        if (!live || !*live) return;
        timers_.erase(id);
    });
}

void ShiftedClock::advance(std::int64_t ms) {
    advancedMs_ += std::max<std::int64_t>(ms, 0);
    for (auto& [id, timer] : timers_) arm(*timer);
}

void ShiftedClock::arm(Timer& timer) const {
    timer.timer->start(static_cast<int>(std::clamp<std::int64_t>(timer.dueMs - monotonicMs(), 0, INT32_MAX)));
}

void ShiftedClock::fired(std::uint64_t id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    std::function<void()> fire = found->second->fire;
    if (found->second->repeating) {
        found->second->dueMs += found->second->intervalMs;
        arm(*found->second);
    } else {
        timers_.erase(found);
    }
    fire();
}

}  // namespace tarvello::app
