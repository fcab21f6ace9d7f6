#include "widgets/take_review/waveform_player_adapters.hpp"

#include "widgets/take_review/tests/fake_audio_backend.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace tarvello::app {
namespace {

using testing::FakeHistoryPlayer;
using viz::Micros;

TEST(HistoryToWaveformPlayer, PlaysClampedSegmentsFromTheBaseOffsetAndStopsAtTheirEnd) {
    FakeHistoryPlayer history;
    // Without a file, play is ignored but seek still moves the position.
    HistoryToWaveformPlayer pathless(history, std::nullopt, 2s);
    pathless.play(0s);
    pathless.seek(1500ms);
    EXPECT_TRUE(history.playFroms.empty());
    EXPECT_EQ(pathless.position().value(), 1500ms);

    HistoryToWaveformPlayer word(history, QString("take.wav"), 2s, {.baseOffset = 3s});
    word.play(5s);
    ASSERT_EQ(history.playFroms.size(), 1u);
    EXPECT_EQ(history.playFroms[0].start, 5s) << "from beyond the clip starts at its end";
    EXPECT_EQ(history.playFroms[0].end, std::nullopt);

    word.play(500ms, 1500ms);
    EXPECT_EQ(history.playFroms[1].start, 3500ms);
    EXPECT_EQ(history.playFroms[1].end, 4500ms);
    history.report(4.2);
    EXPECT_EQ(word.position().value(), 1200ms);
    EXPECT_EQ(history.stops, 0);
    history.report(4.5);
    EXPECT_EQ(word.position().value(), 1500ms);
    EXPECT_EQ(history.stops, 1);
    EXPECT_FALSE(word.active());

    HistoryToWaveformPlayer whole(history, QString("take.wav"), 2s, {.clipToDurationByDefault = true});
    whole.play(0s);
    EXPECT_EQ(history.playFroms.back().end, 2s);
}

TEST(HistoryToWaveformPlayer, ALoopJumpsBackOnceWhileItsSeekIsInFlight) {
    FakeHistoryPlayer history;
    history.holdSeeks = true;
    HistoryToWaveformPlayer lane(history, QString("take.wav"), 4s, {.baseOffset = 1s});
    lane.play(1s, 2s, /*loop=*/true);
    EXPECT_EQ(history.playFroms.back().end, std::nullopt) << "a loop is not bounded in the player";
    history.report(3.0);
    ASSERT_EQ(history.seeks, (std::vector<PlayerMicros>{2s}));
    EXPECT_EQ(lane.position().value(), 1s);
    history.report(3.05);
    EXPECT_EQ(history.seeks.size(), 1u) << "no second jump while the first is in flight";
    history.releaseSeeks();
    testing::spin();
    history.report(3.1);
    EXPECT_EQ(history.seeks.size(), 2u);
    EXPECT_EQ(history.stops, 0) << "a loop never stops by itself";
}

TEST(HistoryToWaveformPlayer, SharedPlayerLanesIgnoreEachOthersPositionsAndBadDurations) {
    FakeHistoryPlayer history;
    const HistoryToWaveformPlayer::Options shared{.ignoreExternalPositionUpdates = true};
    HistoryToWaveformPlayer first(history, QString("a.wav"), 3s, shared);
    HistoryToWaveformPlayer second(history, QString("a.wav"), 3s, shared);
    second.seek(500ms);
    first.play(0s);
    history.report(1.25);
    EXPECT_EQ(first.position().value(), 1250ms);
    EXPECT_EQ(second.position().value(), 500ms);

    for (Micros bad : {Micros{0}, Micros{-5}}) {
        first.updateDuration(bad);
        EXPECT_EQ(first.duration(), 3s);
    }
    first.updateDuration(4s);
    EXPECT_EQ(first.duration(), 4s);
}

TEST(TrimmedWaveformPlayer, MapsAWindowOfTheClipOntoItsOwnTimeline) {
    FakeHistoryPlayer history;
    HistoryToWaveformPlayer clip(history, QString("take.wav"), 10s, {.baseOffset = 1s});
    TrimmedWaveformPlayer trimmed(clip, 10s, 0.2, 0.8);
    EXPECT_EQ(trimmed.trimmedDuration(), 6s);

    struct Case {
        Micros window;
        Micros historySeek;
        Micros position;
    };
    for (const Case& c : {Case{1s, 4s, 1s}, Case{-1s, 3s, 0s}, Case{100s, 9s, 6s}}) {
        trimmed.seek(c.window);
        EXPECT_EQ(history.seeks.back(), c.historySeek) << c.window.count();
        EXPECT_EQ(trimmed.position().value(), c.position) << c.window.count();
    }

    // Without a bound it pauses at the window's end and stays there.
    trimmed.play(0s);
    EXPECT_EQ(history.playFroms.back().start, 3s);
    history.report(8.9);  // clip 7.9 s
    EXPECT_EQ(trimmed.position().value(), 5900ms);
    EXPECT_EQ(history.stops, 0);
    history.report(9.0);  // clip 8 s
    EXPECT_EQ(history.stops, 1);
    EXPECT_EQ(trimmed.position().value(), 6s);

    // With a bound the inner adapter stops at it.
    trimmed.play(1s, 2s);
    EXPECT_EQ(history.playFroms.back().start, 4s);
    EXPECT_EQ(history.playFroms.back().end, 5s);
}

}  // namespace
}  // namespace tarvello::app
