// The player when no sound server answers (the program's sound server is a socket that is
// not there): a play fails at once with the reason, and nothing waits on a server.
#include "widgets/take_review/history_audio_player.hpp"

#include "util/capture_log/capture_log.hpp"
#include "widgets/take_review/tests/fake_audio_backend.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using testing::spinUntil;

TEST(UnheardPlayback, EveryPlayFailsAtOnceWithTheReason) {
    AudioStage stage;
    CaptureLog log;
    OnsetSafeCache onset;
    QTemporaryDir dir;
    const QString take = testing::writeFile(dir.filePath("take.wav"), testing::toneWav(200, 400));
    auto failures = [&] {
        QStringList errors;
        for (const auto& e : log.snapshot())
            if (e.event == QLatin1String("audio.playback.failed"))
                for (const auto& [key, value] : e.data)
                    if (key == QLatin1String("error")) errors << value.toString();
        return errors;
    };
    for (int round = 0; round < 6; ++round) {
        TapedeckHistoryPlayer player(
            TapedeckOptions{.stage = &stage, .log = &log, .onsetCache = &onset, .lowVolumeCheck = false});
        QFuture<void> played =
            round % 2 ? player.play(take) : player.playAsset(QStringLiteral("test_clips/clip.wav"));
        ASSERT_TRUE(spinUntil([&] { return played.isFinished(); }, 8000)) << "round " << round;
        EXPECT_FALSE(player.playing().value());
        EXPECT_FALSE(player.pending().value());
        ASSERT_EQ(failures().size(), round + 1);
        EXPECT_FALSE(failures().back().isEmpty());
        EXPECT_NE(failures().back(), QStringLiteral("Audio playback stopped advancing"))
            << "it failed at once";
    }
}

}  // namespace
}  // namespace tarvello::app
