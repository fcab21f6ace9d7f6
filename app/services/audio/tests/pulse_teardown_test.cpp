// Qt Multimedia's PulseAudio outputs and inputs run the event loop inside their own
// destructors. A player or recorder going away must not take its stream with it on
// the spot: its owner may be a widget half way through destruction, and whatever
// that loop delivers (a timer, a queued call, a search of the widget tree) would
// meet the half-destroyed tree. The streams end at once and are deleted on a clean
// turn of the event loop.
#include "services/audio/audio_recorder.hpp"
#include "services/audio/audio_stage.hpp"
#include "services/audio/stage_player.hpp"
#include "services/audio/tests/audio_fixture.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "util/wav/wav_utils.hpp"

#include <QMetaObject>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tarvello::app {
namespace {

using host::testing::privatePulse;
using testing::spinUntil;

// Streams of the null sink (sink inputs) or of the sources (source outputs) that run.
int runningStreams(const char* kind) {
    return int(privatePulse()->pactl({"list", kind}).count(QStringLiteral("Corked: no")));
}

QByteArray teardownToneWav(int ms) {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 16 * ms; ++i)
        samples.push_back(std::int16_t(12000 * std::sin(2 * M_PI * 440 * i / 16000.0)));
    return wrapPcmAsWav(QByteArrayView(reinterpret_cast<const char*>(samples.data()),
                                       qsizetype(samples.size() * sizeof(std::int16_t))));
}

// Runs `destroy` with a queued call waiting; whether that call ran inside it.
bool eventLoopRanDuring(const std::function<void()>& destroy) {
    bool destroying = false, ranInside = false, ran = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            ran = true;
            ranInside = destroying;
        },
        Qt::QueuedConnection);
    destroying = true;
    destroy();
    destroying = false;
    EXPECT_TRUE(spinUntil([&] { return ran; }));
    return ranInside;
}

TEST(AudioStreamTeardown, APlayerDeletedWhilePlayingRunsNoEventsAndItsStreamEnds) {
    TV_REQUIRE_PULSE();
    AudioStage stage;
    auto player = std::make_unique<StagePlayer>(stage);
    const QFuture<bool> started = player->play(teardownToneWav(4000));
    ASSERT_TRUE(spinUntil([&] { return started.isFinished(); }));
    ASSERT_TRUE(started.result());
    ASSERT_TRUE(spinUntil([] { return runningStreams("sink-inputs") == 1; }));

    EXPECT_FALSE(eventLoopRanDuring([&] { player.reset(); }));
    EXPECT_EQ(stage.owner(), nullptr);
    EXPECT_TRUE(spinUntil([] { return runningStreams("sink-inputs") == 0; }));
}

TEST(AudioStreamTeardown, ARecorderStoppedOrDeletedWhileStreamingRunsNoEventsAndItsStreamEnds) {
    TV_REQUIRE_PULSE();
    const std::vector<std::pair<const char*, std::function<void(std::unique_ptr<AudioRecorder>&)>>> cases{
        {"stop", [](std::unique_ptr<AudioRecorder>& r) { (void)r->stop(); }},
        {"dispose", [](std::unique_ptr<AudioRecorder>& r) { (void)r->dispose(); }},
        {"delete", [](std::unique_ptr<AudioRecorder>& r) { r.reset(); }},
    };
    for (const auto& [name, ending] : cases) {
        SCOPED_TRACE(name);
        const auto& end = ending;  // Clang 14 captures no structured binding
        std::unique_ptr<AudioRecorder> recorder = AudioRecorder::create();
        QFuture<ChunkStream> opened = recorder->startStream(RecordConfig{});
        ASSERT_TRUE(spinUntil([&] { return opened.isFinished(); }));
        ChunkStream stream = opened.result();
        int chunks = 0;
        const Subscription listening = stream.listen({[&](const QByteArray&) { ++chunks; }, {}});
        ASSERT_TRUE(spinUntil([&] { return chunks > 0; }));

        EXPECT_FALSE(eventLoopRanDuring([&] { end(recorder); }));
        EXPECT_TRUE(spinUntil([] { return runningStreams("source-outputs") == 0; }));
    }
}

}  // namespace
}  // namespace tarvello::app
