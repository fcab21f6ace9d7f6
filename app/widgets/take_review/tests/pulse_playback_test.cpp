#include "widgets/take_review/history_audio_player.hpp"

#include "testsupport/e2e/private_servers.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/take_review/tests/fake_audio_backend.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace tarvello::app {
namespace {

using host::testing::privatePulse;
using testing::spinUntil;

// Streams of the null sink that are playing (not corked).
int soundingStreams() {
    const QString list = privatePulse()->pactl({"list", "sink-inputs"});
    return int(list.count(QStringLiteral("Corked: no")));
}

struct Rig {
    AudioStage stage;
    CaptureLog log;
    OnsetSafeCache onset;
    QTemporaryDir dir;
    QString take = testing::writeFile(dir.filePath("take.wav"), testing::toneWav(200, 4000));

    std::unique_ptr<TapedeckHistoryPlayer> player(std::chrono::milliseconds stall = 5s) {
        return std::make_unique<TapedeckHistoryPlayer>(TapedeckOptions{.playbackStallTimeout = stall,
                                                                       .stage = &stage,
                                                                       .log = &log,
                                                                       .onsetCache = &onset,
                                                                       .lowVolumeCheck = false});
    }
    int failures() const {
        int n = 0;
        for (const auto& e : log.snapshot())
            if (e.event == QLatin1String("audio.playback.failed")) ++n;
        return n;
    }
};

TEST(PulsePlayback, ThePositionAdvancesAndASecondPlayerSilencesTheFirst) {
    TV_REQUIRE_PULSE();
    Rig rig;
    auto first = rig.player();
    auto second = rig.player();

    first->play(rig.take);
    ASSERT_TRUE(spinUntil([&] { return first->playing().value() && first->position().value() > 0.3; }, 8000))
        << "position " << first->position().value();
    ASSERT_TRUE(spinUntil([&] { return soundingStreams() == 1; }, 3000));

    second->play(rig.take);
    ASSERT_TRUE(
        spinUntil([&] { return second->playing().value() && second->position().value() > 0.3; }, 8000));
    EXPECT_FALSE(first->playing().value());
    EXPECT_FALSE(first->pending().value());
    const double stopped = first->position().value();
    ASSERT_TRUE(spinUntil([&] { return soundingStreams() == 1; }, 3000)) << "only the second sounds";
    spinUntil([] { return false; }, 300);
    EXPECT_DOUBLE_EQ(first->position().value(), stopped);
    EXPECT_EQ(rig.failures(), 0);
    second->stop();
}

TEST(PulsePlayback, AStalledOutputIsReportedAsAFailedPlayback) {
    TV_REQUIRE_PULSE();
    Rig rig;
    auto player = rig.player(2000ms);
    // A suspended sink takes no audio: the position never moves.
    bool ok = false;
    privatePulse()->pactl({"suspend-sink", host::testing::PrivatePulse::kSink, "1"}, &ok);
    ASSERT_TRUE(ok);
    player->play(rig.take);
    const bool failed = spinUntil([&] { return rig.failures() == 1; }, 10000);
    privatePulse()->pactl({"suspend-sink", host::testing::PrivatePulse::kSink, "0"});
    ASSERT_TRUE(failed) << "position " << player->position().value();
    EXPECT_FALSE(player->pending().value());
    EXPECT_FALSE(player->loadedSourceKey().has_value()) << "the next play reloads";
}

// Pages that go while their first clip is still opening: each player is destroyed a few
// turns of the loop after asking for its clip, at every stage of the clip's opening. None
// may block the loop or end the program, none may keep sounding, and the next page's
// clip plays. A teardown that waits on the opening pipeline holds the loop for a second or
// more a round: so many rounds run the program past its time limit.
TEST(PulsePlayback, PlayersDestroyedWhileTheirClipOpensLetTheNextClipPlay) {
    TV_REQUIRE_PULSE();
    Rig rig;
    const QString clip = QStringLiteral("test_clips/clip.wav");
    for (int round = 0; round < 150; ++round) {
        auto player = rig.player();
        player->playAsset(clip);
        for (int turn = 0; turn < round % 12; ++turn) QCoreApplication::processEvents();
        player.reset();
    }
    auto next = rig.player();
    next->playAsset(clip);
    ASSERT_TRUE(spinUntil([&] { return next->playing().value() && next->position().value() > 0.1; }, 8000))
        << "position " << next->position().value();
    EXPECT_TRUE(spinUntil([&] { return soundingStreams() <= 1; }, 3000))
        << "only the last page's clip sounds";
    EXPECT_TRUE(spinUntil([] { return mediaPipelinesStillClosing() == 0; }, 8000))
        << mediaPipelinesStillClosing() << " pipelines never closed";
    EXPECT_EQ(rig.failures(), 0);
    next->stop();
}

// A player still held when the event loop ends (as by a continuation that never runs) has
// closed its stream by then, not during the process's exit.
TEST(PulsePlayback, APlayerStillHeldWhenTheLoopEndsHasClosedItsStream) {
    TV_REQUIRE_PULSE();
    Rig rig;
    auto player = rig.player();
    player->play(rig.take);
    ASSERT_TRUE(spinUntil([&] { return player->playing().value(); }, 8000));
    ASSERT_TRUE(spinUntil([&] { return soundingStreams() == 1; }, 3000));

    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    const QString inputs = privatePulse()->pactl({"list", "short", "sink-inputs"});
    EXPECT_TRUE(inputs.trimmed().isEmpty()) << inputs.toStdString();
}

}  // namespace
}  // namespace tarvello::app
