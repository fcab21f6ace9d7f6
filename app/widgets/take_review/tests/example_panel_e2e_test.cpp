// The native example panel with reference audio from the real engined (the eSpeak NG system
// voice) through the host's engine plug-in, and its half-pace clip stretched by the engine.
#include "widgets/take_review/native_example_panel.hpp"

#include "testsupport/e2e/engined_process.hpp"
#include "widgets/take_review/tests/fake_audio_backend.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

TEST(ExamplePanelEndToEnd, RendersTheExampleWithTheSystemVoiceAndPlaysItAtHalfPace) {
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());

    e2e::EnginedProcess engine;
    CaptureLog log([] { return std::int64_t{0}; });
    ExampleRenderCache cache{QString()};
    testing::FakeHistoryPlayer* host = nullptr;

    NativeExamplePanelConfig config;
    config.words = {"hello", "world"};
    config.locale = "en-US";
    config.userDuration = std::chrono::seconds(2);
    NativeExampleServices services;
    services.synthesizer = NativeSynthesizer::native(engine.app(), log);
    services.stretcher = AudioStretcher::native(engine.app());
    services.cache = &cache;
    services.log = &log;
    services.makeTargetHost = [&] {
        auto player = std::make_unique<testing::FakeHistoryPlayer>();
        host = player.get();
        return player;
    };
    NativeExampleWaveformPanel panel(config, services);
    ASSERT_TRUE(testing::spinUntil(
        [&] {
            return panel.shown() == NativeExampleWaveformPanel::Shown::compare ||
                   panel.shown() == NativeExampleWaveformPanel::Shown::unavailable;
        },
        60'000));
    ASSERT_EQ(panel.shown(), NativeExampleWaveformPanel::Shown::compare) << panel.statusText().toStdString();
    const SynthesizeResponse& example = *panel.response();
    EXPECT_TRUE(QFile::exists(example.wavPath));
    EXPECT_GT(example.durationMs, 500);
    EXPECT_FALSE(cache.lookup(panel.renderKey()).has_value()) << "a system voice is not cached";

    // The example lane draws the engine's audio: an envelope with speech in it.
    WaveformReviewWithEnvelope* lane = panel.compare()->exampleLane();
    ASSERT_NE(lane, nullptr);
    ASSERT_TRUE(testing::spinUntil([&] { return !lane->infoPending(); }, 10'000));
    EXPECT_NEAR(double(lane->view().fullDuration.count()) / 1000.0, example.durationMs, 40);
    EXPECT_FALSE(panel.compare()->config().exampleSegments.empty());

    // Half pace: the engine stretches the example, and the stretched clip is played.
    panel.compare()->config().onPlayExampleSlowly();
    ASSERT_TRUE(testing::spinUntil([&] { return !host->playFroms.empty(); }, 60'000));
    const QString slowed = host->playFroms.back().path;
    EXPECT_NE(slowed, example.wavPath);
    EXPECT_TRUE(QFile::exists(slowed));
    ASSERT_TRUE(testing::spinUntil([&] { return !panel.slowPlayback().preparing(); }, 5'000));
}

}  // namespace
}  // namespace tarvello::app
