#include "engine/audio_input.hpp"

#include "core/base64_staging.hpp"
#include "testsupport/build_tree.hpp"
#include "testsupport/test_support.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>

namespace tarvello::asrd {
namespace {
namespace fs = std::filesystem;

TEST(AudioInput, SpeechSampleIs16kMono) {
    const auto samples = readAudio16kMono(tarvello::testing::sourcePath(TV_WHISPER_SAMPLE_WAV));
    EXPECT_EQ(samples.size(), 176000u);  // 11 s at 16 kHz
    // The same speech as MP3 decodes and is resampled to about the same length.
    const auto mp3 = readAudio16kMono(tarvello::testing::sourcePath(TV_WHISPER_SAMPLE_MP3));
    EXPECT_NEAR(static_cast<double>(mp3.size()), 176000.0, 16000.0);
}

TEST(AudioInput, StereoAt48kIsMixedAndResampled) {
    const tarvello::testing::TempFolder scratch("asrd-48k");
    const fs::path p = scratch / "take.wav";
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::vector<float> frames(48000 * 2);
    for (size_t i = 0; i < 48000; ++i) {
        const float s = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * float(i) / 48000.0f);
        frames[2 * i] = s;
        frames[2 * i + 1] = -s * 0.0f;  // silent right channel halves the mix
    }
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    sf_writef_float(f, frames.data(), 48000);
    sf_close(f);

    const auto samples = readAudio16kMono(p);
    EXPECT_NEAR(static_cast<double>(samples.size()), 16000.0, 2.0);
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 0.25f, 0.02f);
}

TEST(AudioInput, UnreadableFileThrows) {
    const tarvello::testing::TempFolder scratch("asrd-bad");
    const fs::path p = scratch / "take.wav";
    std::ofstream(p) << "";
    EXPECT_THROW(readAudio16kMono(p), AudioReadError);
    EXPECT_THROW(readAudio16kMono("/nonexistent/x.wav"), AudioReadError);
}

// A small file whose header claims a tiny rate would resample to gigabytes: refused by its
// length in seconds before anything is decoded or resampled.
TEST(AudioInput, AudioLongerThanTheLimitIsRefused) {
    const tarvello::testing::TempFolder scratch("asrd-long");
    struct Case {
        int rate;
        int frames;
    };
    const Case cases[] = {
        {1, 20000},                       // 40 KB of 16-bit samples claiming 1 Hz
        {2, 2 * kMaxAudioSeconds + 1},    // just past the limit
        {8, 8 * kMaxAudioSeconds + 100},  // several blocks past it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const fs::path p = scratch / ("take-" + std::to_string(c.rate) + ".wav");
        SF_INFO info{};
        info.samplerate = c.rate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        std::vector<short> frames(static_cast<size_t>(c.frames), 1000);
        sf_writef_short(f, frames.data(), c.frames);
        sf_close(f);
        try {
            (void)readAudio16kMono(p);
            ADD_FAILURE() << "accepted";
        } catch (const AudioReadError& error) {
            EXPECT_NE(std::string(error.what()).find("longer than the limit of 600 s"), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace tarvello::asrd
