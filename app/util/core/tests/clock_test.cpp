#include "util/core/clock.hpp"
#include "util/core/shifted_clock.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace tarvello::app {
namespace {

TEST(FakeClockTest, TimersFireAtTheirMomentInStartOrder) {
    FakeClock clock;
    std::vector<std::string> fired;
    std::vector<std::int64_t> at;
    auto a = clock.startTimer(100, [&] {
        fired.push_back("a");
        at.push_back(clock.monotonicMs());
    });
    auto b = clock.startTimer(50, [&] {
        fired.push_back("b");
        at.push_back(clock.monotonicMs());
    });
    auto c = clock.startTimer(100, [&] {
        fired.push_back("c");
        at.push_back(clock.monotonicMs());
    });
    clock.advance(99);
    EXPECT_EQ(fired, (std::vector<std::string>{"b"}));
    clock.advance(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(at, (std::vector<std::int64_t>{50, 100, 100}));
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(FakeClockTest, RepeatingCancelledAndNestedTimers) {
    FakeClock clock;
    int ticks = 0, cancelled = 0, nested = 0;
    auto repeat = clock.startTimer(
        30, [&] { ++ticks; }, true);
    auto gone = clock.startTimer(10, [&] { ++cancelled; });
    gone.reset();
    Subscription inner;
    auto outer = clock.startTimer(20, [&] { inner = clock.startTimer(0, [&] { ++nested; }); });
    clock.advance(95);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(nested, 1);
    repeat.reset();
    clock.advance(1000);
    EXPECT_EQ(ticks, 3);
}

TEST(FakeClockTest, WallClockFollowsAndCanJump) {
    const QDateTime start = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);
    FakeClock clock(start);
    clock.advance(1500);
    EXPECT_EQ(clock.now(), start.addMSecs(1500));
    clock.setWallClock(start.addDays(-1));
    EXPECT_EQ(clock.now(), start.addDays(-1));
    EXPECT_EQ(clock.monotonicMs(), 1500);
}

TEST(FakeClockTest, SubscriptionOutlivingTheClockIsHarmless) {
    auto clock = std::make_unique<FakeClock>();
    auto timer = clock->startTimer(10, [] {});
    clock.reset();
    timer.reset();
    SUCCEED();
}

TEST(SystemClockTest, TimerFiresOnTheEventLoopAndCancels) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    Clock& clock = Clock::system();
    const auto before = clock.monotonicMs();
    QEventLoop loop;
    int cancelledCalls = 0;
    auto cancelled = clock.startTimer(5, [&] { ++cancelledCalls; });
    cancelled.reset();
    auto timer = clock.startTimer(20, [&] { loop.quit(); });
    QTimer::singleShot(5000, &loop, [&] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_GE(clock.monotonicMs() - before, 15);
    EXPECT_EQ(cancelledCalls, 0);
    EXPECT_LE(std::abs(clock.now().msecsTo(QDateTime::currentDateTimeUtc())), 1000);
}

// A running App moved to an hour of the day: the timers that fall due on the way fire
// (a repeating one for every period passed), the rest wait on for what is left of them.
TEST(ShiftedClockTest, AdvancingFiresWhatFallsDueOnTheWayAndNothingElse) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-3);
    ShiftedClock clock(start);
    EXPECT_LE(std::abs(clock.now().msecsTo(start)), 1000);
    constexpr std::int64_t kMinute = 60'000;
    int inAnHour = 0, inTwoHours = 0, cancelledCalls = 0, ticks = 0;
    QEventLoop loop;
    // The loop ends once everything an advance made due has fired.
    int expectHour = 0, expectTicks = 0, expectTwoHours = 0;
    const auto check = [&] {
        if (inAnHour == expectHour && ticks == expectTicks && inTwoHours == expectTwoHours) loop.quit();
    };
    auto hour = clock.startTimer(60 * kMinute, [&] {
        ++inAnHour;
        check();
    });
    auto twoHours = clock.startTimer(120 * kMinute, [&] {
        ++inTwoHours;
        check();
    });
    auto gone = clock.startTimer(30 * kMinute, [&] { ++cancelledCalls; });
    gone.reset();
    auto repeat = clock.startTimer(
        20 * kMinute,
        [&] {
            ++ticks;
            check();
        },
        true);
    QTimer::singleShot(10'000, &loop, [&] { loop.exit(1); });

    const std::int64_t monotonicBefore = clock.monotonicMs();
    clock.advance(70 * kMinute);
    expectHour = 1;
    expectTicks = 3;  // at 20, 40 and 60 minutes
    ASSERT_EQ(loop.exec(), 0) << "fired: hour " << inAnHour << ", ticks " << ticks;
    EXPECT_EQ(inTwoHours, 0);
    EXPECT_EQ(cancelledCalls, 0);
    EXPECT_GE(clock.monotonicMs() - monotonicBefore, 70 * kMinute);
    EXPECT_LE(std::abs(clock.now().msecsTo(start.addMSecs(70 * kMinute))), 1000);

    clock.advance(50 * kMinute);
    expectTwoHours = 1;
    expectTicks = 6;  // and at 80, 100 and 120
    ASSERT_EQ(loop.exec(), 0) << "fired: two hours " << inTwoHours << ", ticks " << ticks;
    EXPECT_EQ(inAnHour, 1);
    EXPECT_EQ(cancelledCalls, 0);

    // Moving back is not a move.
    const QDateTime before = clock.now();
    clock.advance(-120 * kMinute);
    EXPECT_GE(clock.now(), before);
}

}  // namespace
}  // namespace tarvello::app
