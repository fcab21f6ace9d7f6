/*
 * Checks mixing, error reporting, duration rounding and WAV writing on buffers built by hand. The
 * file tests write real files into a temporary folder and judge them by duration and size, not by
 * their samples.
 */
#include "synthesis_system/system_voice_pcm.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "synthesis_system/synthesizer_error.hpp"
#include "testsupport/test_support.hpp"

namespace tarvello::engine {
namespace {

namespace fs = std::filesystem;
using SystemVoicePcm::PcmBuffer;

// One folder for the whole run, removed at exit.
fs::path scratch(const std::string& name) {
    static const tarvello::testing::TempFolder dir("tv-system-pcm");
    return dir / name;
}

TEST(SystemVoicePcm, ChannelsAreAveragedInEitherLayout) {
    PcmBuffer stereo;
    stereo.channels = 2;
    stereo.frameLength = 2;
    // Frame 0 averages 0.5 and -0.5 to 0, frame 1 averages 0.5 and 0.5. These values are exact in
    // float, so plain equality works.
    stereo.int16Data = {{16384, -16384, 16384, 16384}};
    EXPECT_EQ(SystemVoicePcm::collectMonoSamples(stereo), (std::vector<float>{0.0f, 0.5f}));

    PcmBuffer planar;
    planar.channels = 2;
    planar.interleaved = false;
    planar.frameLength = 2;
    // One list per channel: frame 0 is (1.0 + 0.0) / 2. Read as interleaved, the first list alone
    // would be too short.
    planar.floatData = {{1.0f, 0.5f}, {0.0f, 0.5f}};
    EXPECT_EQ(SystemVoicePcm::collectMonoSamples(planar), (std::vector<float>{0.5f, 0.5f}));
}

TEST(SystemVoicePcm, UnreadableBuffersFailInsteadOfReadingPastTheirData) {
    PcmBuffer none;
    none.frameLength = 4;
    none.formatDescription = "1 ch, 8000 Hz, Int32";
    try {
        SystemVoicePcm::collectMonoSamples(none);
        FAIL();
    } catch (const SynthesizerError& error) {
        EXPECT_EQ(error.kind(), SynthesizerError::Case::writeFailed);
        EXPECT_EQ(error.detail(), "unsupported PCM buffer format 1 ch, 8000 Hz, Int32");
    }
    PcmBuffer shortBuffer;
    shortBuffer.channels = 2;
    shortBuffer.frameLength = 3;
    // Three frames of two channels need six samples, but only three are there.
    shortBuffer.int16Data = {{1, 2, 3}};
    EXPECT_THROW(SystemVoicePcm::collectMonoSamples(shortBuffer), SynthesizerError);
}

TEST(SystemVoicePcm, DurationRoundsHalvesUp) {
    EXPECT_EQ(SystemVoicePcm::durationMs16k(8000), 500);
    // 8 samples last exactly 0.5 ms, the halfway case.
    EXPECT_EQ(SystemVoicePcm::durationMs16k(8), 1);
    EXPECT_EQ(SystemVoicePcm::durationMs16k(0), 0);
}

TEST(SystemVoicePcm, WritesResampledAndStretchedWavs) {
    // One second at 22050 Hz, so the expected durations are 1000 ms plain and 1500 ms at a stretch
    // of 1.5.
    std::vector<int16_t> tone(22050);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
    const std::vector<PcmBuffer> buffers = {SystemVoicePcm::monoInt16(tone, 22050)};
    const auto plain = scratch("plain.wav");
    const auto plainMs = SystemVoicePcm::writeWav16k(buffers, 22050, plain, std::nullopt);
    EXPECT_NEAR(static_cast<double>(plainMs), 1000, 2);
    // A 44-byte header, then two bytes for each of the 16 samples in a millisecond. This holds
    // only if the sample count is a whole number of milliseconds.
    EXPECT_EQ(fs::file_size(plain), 44u + 2u * static_cast<size_t>(plainMs * 16));

    const auto slow = scratch("slow.wav");
    const auto slowMs = SystemVoicePcm::writeWav16k(buffers, 22050, slow, 1.5f);
    EXPECT_NEAR(static_cast<double>(slowMs), 1500, 3);

    // The parent folders do not exist, so the writer's failure must arrive as a
    // `SynthesizerError`.
    EXPECT_THROW(SystemVoicePcm::writeWav16k(buffers, 22050, scratch("missing/dir/x.wav"), std::nullopt),
                 SynthesizerError);
}

}  // namespace
}  // namespace tarvello::engine
