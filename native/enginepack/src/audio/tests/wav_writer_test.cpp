#include "audio/wav_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "audio/audio_file_reader.hpp"
#include "audio_fixtures.hpp"

namespace tarvello::engine {
namespace {

std::uint32_t u32(const std::string& bytes, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

std::int16_t s16(const std::string& bytes, std::size_t at) {
    std::int16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
}

TEST(WavWriter, EmptyFileIsAHeaderOnly) {
    testing::TempFolder folder;
    AudioPrep::writePcm16Wav({}, 16000, folder / "empty.wav");
    const std::string bytes = testing::readFile(folder / "empty.wav");
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(bytes, 4), 36u);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(bytes, 16), 16u);
    EXPECT_EQ(u32(bytes, 24), 16000u);
    EXPECT_EQ(u32(bytes, 28), 32000u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(u32(bytes, 40), 0u);
}

TEST(WavWriter, SampleConversionClampsRoundsAndWritesNanAsSilence) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in;
        std::int16_t out;
    };
    const std::vector<Case> cases{{1.5f, 32767}, {-1.5f, -32767}, {0.5f, 16384}, {-0.25f, -8192},
                                  {1.0f, 32767}, {-1.0f, -32767}, {0.0f, 0},     {nan, 0},
                                  {inf, 32767},  {-inf, -32767}};
    std::vector<float> samples;
    for (const Case& c : cases) samples.push_back(c.in);
    const std::string bytes = AudioPrep::pcm16WavBytes(samples, 8000);
    ASSERT_EQ(bytes.size(), 44 + 2 * cases.size());
    EXPECT_EQ(u32(bytes, 4), 36 + 2 * cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(s16(bytes, 44 + 2 * i), cases[i].out) << cases[i].in;
}

TEST(WavWriter, ReplacesAnEarlierFileAndReadsBack) {
    testing::TempFolder folder;
    const auto path = folder / "take.wav";
    testing::writeFile(path, "old content");
    AudioPrep::writePcm16Wav({0.5f, -0.5f}, 22050, path);
    const auto audio = AudioPrep::readMonoFloat32(path);
    EXPECT_EQ(audio.sampleRate, 22050);
    ASSERT_EQ(audio.samples.size(), 2u);
    EXPECT_NEAR(audio.samples[0], 0.5f, 1e-4f);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(WavWriter, AFailedWriteThrowsAndLeavesNothing) {
    testing::TempFolder folder;
    EXPECT_THROW(AudioPrep::writePcm16Wav({0.1f}, 16000, folder / "missing-folder" / "x.wav"),
                 std::filesystem::filesystem_error);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing-folder"));
}

}  // namespace
}  // namespace tarvello::engine
