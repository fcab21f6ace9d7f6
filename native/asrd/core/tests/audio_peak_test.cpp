#include "core/audio_peak.hpp"

#include "core/base64_staging.hpp"
#include "testsupport/build_tree.hpp"
#include "testsupport/test_support.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <vector>

namespace tarvello::asrd {
namespace {
namespace fs = std::filesystem;

const tarvello::testing::TempFolder& scratch() {
    static const tarvello::testing::TempFolder folder("asrd-audio-peak");
    return folder;
}

fs::path writeWav(const std::string& name, int channels, const std::vector<float>& interleaved, int format) {
    const fs::path p = scratch() / (name + "-" + randomUuidUpper() + ".wav");
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    if (!interleaved.empty())
        sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(interleaved.size()) / channels);
    sf_close(f);
    return p;
}

TEST(AudioPeak, Measurements) {
    const fs::path empty = writeWav("empty", 1, {}, SF_FORMAT_PCM_16);
    const fs::path stereo = writeWav("stereo", 2, {0.1f, -0.2f, 0.05f, -0.75f, 0.3f, 0.0f}, SF_FORMAT_FLOAT);
    const fs::path withNan = writeWav("nan", 1, {0.25f, std::nanf(""), -0.5f}, SF_FORMAT_FLOAT);
    const fs::path notAudio = scratch() / ("asrd-not-audio-" + randomUuidUpper() + ".wav");
    std::ofstream(notAudio) << "this is not audio";

    EXPECT_EQ(audioPeakNormalized(empty), 0.0f);
    EXPECT_EQ(audioPeakNormalized(stereo), 0.75f);
    EXPECT_EQ(audioPeakNormalized(withNan), 0.5f);
    EXPECT_EQ(audioPeakNormalized(notAudio), 1.0f);
    EXPECT_EQ(audioPeakNormalized("/nonexistent.wav"), 1.0f);
}

TEST(AudioPeak, SpeechSample) {
    const float peak = audioPeakNormalized(tarvello::testing::sourcePath(TV_WHISPER_SAMPLE_WAV));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 1.0f);
}

}  // namespace
}  // namespace tarvello::asrd
