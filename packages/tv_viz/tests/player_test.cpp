// The player without audio on the fake clock: ticks, bounds, loops, speed and seeks.
#include "tv_viz/viz/waveform_player.hpp"

#include <gtest/gtest.h>

namespace tarvello::viz {
namespace {

using namespace std::chrono_literals;

// The clock lives in the fixture, so it outlives the players, which are locals of the test bodies.
struct PlayerFixture : ::testing::Test {
    app::FakeClock clock;
    std::vector<Micros> seen;
    app::Subscription sub;

    void record(FakeWaveformPlayer& p) {
        sub = p.position().listen([this](const Micros& m) { seen.push_back(m); });
    }
};

TEST_F(PlayerFixture, PlaysToTheEndOfTheClipAndStopsExactlyThere) {
    FakeWaveformPlayer p(1s, clock);
    p.play(0us);
    EXPECT_TRUE(p.playing().value());
    // Ticks are 33 ms apart: 30 of them reach 990 ms, and the next would reach 1023 ms but is cut
    // to the clip's end.
    clock.advance(30 * 33);
    EXPECT_EQ(p.position().value(), 990ms);
    EXPECT_TRUE(p.playing().value());
    clock.advance(33);
    EXPECT_EQ(p.position().value(), 1s);
    EXPECT_FALSE(p.playing().value());
    EXPECT_FALSE(p.timerRunning());
    clock.advance(500);
    EXPECT_EQ(p.position().value(), 1s);
}

TEST_F(PlayerFixture, ALoopRunsToItsBoundAndStartsAgainAtItsStart) {
    FakeWaveformPlayer p(2s, clock);
    record(p);
    p.play(200ms, 500ms, true);
    // Drops what play itself reported, so that seen holds one entry per tick.
    seen.clear();
    clock.advance(33 * 11);
    ASSERT_EQ(seen.size(), 11u);
    EXPECT_EQ(seen.front(), 233ms);
    EXPECT_EQ(seen[8], 497ms);  // 200 + 9 × 33
    // The tenth tick would reach 530 ms; the 30 ms beyond the bound are dropped, not carried into
    // the next round.
    EXPECT_EQ(seen[9], 200ms);  // the tick that would pass 500 jumps back
    EXPECT_EQ(seen[10], 233ms);
    for (const auto m : seen) EXPECT_LT(m, 500ms);
    EXPECT_TRUE(p.playing().value());
}

TEST_F(PlayerFixture, SpeedScalesEachTickFromTheNextTickOn) {
    FakeWaveformPlayer p(10s, clock);
    p.play(0us);
    clock.advance(33);
    EXPECT_EQ(p.position().value(), 33ms);
    p.setSpeed(0.5);
    EXPECT_EQ(p.speed().value(), 0.5);
    clock.advance(33);
    // Half speed moves 16.5 ms a tick, so the position needs microseconds; the distance already
    // played is not rescaled.
    EXPECT_EQ(p.position().value(), 33ms + 16500us);
    p.setSpeed(1.25);
    clock.advance(33);
    EXPECT_EQ(p.position().value(), 33ms + 16500us + 41250us);
}

TEST_F(PlayerFixture, SeekClampsToTheClipAndKeepsThePlayingState) {
    FakeWaveformPlayer p(3s, clock);
    struct Case {
        Micros to;
        Micros expected;
    };
    for (const auto& c : {Case{-5ms, 0us}, Case{4s, 3s}, Case{1500ms, 1500ms}}) {
        p.seek(c.to);
        EXPECT_EQ(p.position().value(), c.expected) << c.to.count();
        EXPECT_FALSE(p.playing().value());
    }
    p.play(0us);
    // Seeking while playing leaves the timer running, and the next tick counts on from the new
    // position.
    p.seek(2s);
    EXPECT_TRUE(p.playing().value());
    clock.advance(33);
    EXPECT_EQ(p.position().value(), 2033ms);
}

TEST_F(PlayerFixture, PlayFromBeyondTheBoundStopsOnTheFirstTickAtTheBound) {
    FakeWaveformPlayer p(2s, clock);
    p.play(900ms, 600ms);
    EXPECT_EQ(p.position().value(), 900ms);  // not clamped at the start
    clock.advance(33);
    // 900 + 33 is past 600, so the position moves back to the bound instead of running on to the
    // end of the clip.
    EXPECT_EQ(p.position().value(), 600ms);
    EXPECT_FALSE(p.playing().value());
}

TEST_F(PlayerFixture, PauseKeepsThePositionAndAPlayReplacesTheRunningOne) {
    FakeWaveformPlayer p(2s, clock);
    p.play(0us);
    clock.advance(66);
    p.pause();
    EXPECT_FALSE(p.playing().value());
    EXPECT_FALSE(p.timerRunning());
    clock.advance(330);
    EXPECT_EQ(p.position().value(), 66ms);
    p.play(1s);
    // A timer left over from the first play would add a second step within the same 33 ms and
    // overshoot 133 ms.
    p.play(100ms);  // one timer, not two
    clock.advance(33);
    EXPECT_EQ(p.position().value(), 133ms);
    EXPECT_EQ(clock.pendingTimers(), 1u);
}

}  // namespace
}  // namespace tarvello::viz
