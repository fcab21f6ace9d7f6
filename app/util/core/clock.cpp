#include "util/core/clock.hpp"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace tarvello::app {

namespace {

class SystemClock final : public Clock {
  public:
    SystemClock() { elapsed_.start(); }

    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    std::int64_t monotonicMs() const override { return elapsed_.elapsed(); }

    Subscription startTimer(std::int64_t ms, std::function<void()> fire, bool repeating) override {
        auto* timer = new QTimer;
        timer->setSingleShot(!repeating);
        timer->setInterval(static_cast<int>(std::clamp<std::int64_t>(ms, 0, INT32_MAX)));
        QObject::connect(timer, &QTimer::timeout, timer, [timer, fire = std::move(fire), repeating] {
            if (!repeating) timer->deleteLater();
            fire();
        });
        timer->start();
        QPointer<QTimer> guard(timer);
        return Subscription([guard] {
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        });
    }

  private:
    QElapsedTimer elapsed_;
};

}  // namespace

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

FakeClock::FakeClock(QDateTime start) : wallOffsetMs_(start.toMSecsSinceEpoch()) {}

QDateTime FakeClock::now() const {
    return QDateTime::fromMSecsSinceEpoch(wallOffsetMs_ + elapsedMs_, Qt::UTC);
}

void FakeClock::setWallClock(const QDateTime& time) {
    wallOffsetMs_ = time.toMSecsSinceEpoch() - elapsedMs_;
}

Subscription FakeClock::startTimer(std::int64_t ms, std::function<void()> fire, bool repeating) {
    const std::int64_t interval = std::max<std::int64_t>(ms, 0);
    // A repeating timer of 0 would fire for ever inside one advance().
    const Key key{elapsedMs_ + interval, nextOrder_++};
    auto callback = std::make_shared<std::function<void()>>(std::move(fire));
    timers_.emplace(key,
                    Timer{repeating ? std::max<std::int64_t>(interval, 1) : interval, repeating, callback});
    std::weak_ptr<bool> alive = alive_;
    return Subscription([this, alive, callback] {
        auto live = alive.lock();
        if (!live || !*live) return;
        std::erase_if(timers_, [&](const auto& item) { return item.second.fire == callback; });
    });
}

void FakeClock::advance(std::int64_t ms) {
    const std::int64_t target = elapsedMs_ + std::max<std::int64_t>(ms, 0);
    while (!timers_.empty() && timers_.begin()->first.first <= target) {
        auto node = timers_.extract(timers_.begin());
        elapsedMs_ = std::max(elapsedMs_, node.key().first);
        Timer timer = std::move(node.mapped());
        if (timer.repeating) {
            timers_.emplace(Key{elapsedMs_ + timer.intervalMs, nextOrder_++}, timer);
        }
        std::shared_ptr<bool> alive = alive_;
        (*timer.fire)();
        if (!*alive) return;
    }
    elapsedMs_ = target;
}

}  // namespace tarvello::app
