#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "audio/audio_file_reader.hpp"
#include "audio/audio_prep_error.hpp"
#include "audio/fft_plan.hpp"
#include "audio/high_pass.hpp"
#include "audio/resampling.hpp"
#include "audio_fixtures.hpp"

namespace tarvello::engine {
namespace {

using AudioPrep::AudioPrepError;
namespace fs = std::filesystem;
using testing::TempFolder;
using testing::writeAudioFile;

constexpr int kFloatWavFormat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

TEST(ReadMonoFloat32, DecodesContainersAndMixesChannels) {
    TempFolder folder;
    const std::vector<float> stereo{0.5f, 0.25f, -0.5f, 0.0f, 0.125f, 0.125f};
    const std::vector<float> mono{0.375f, -0.25f, 0.125f};
    struct Case {
        std::string name;
        int format;
    };
    for (const Case& c : {Case{"a.wav", kFloatWavFormat}, Case{"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                          Case{"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
                          Case{"a.wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16}}) {
        writeAudioFile(folder / c.name, stereo, 44100, 2, c.format);
        const auto audio = AudioPrep::readMonoFloat32(folder / c.name);
        EXPECT_EQ(audio.sampleRate, 44100) << c.name;
        EXPECT_EQ(audio.channels, 2) << c.name;
        ASSERT_EQ(audio.samples.size(), 3u) << c.name;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(audio.samples[i], mono[i], 1e-4f) << c.name;
    }
}

TEST(ReadMonoFloat32, LossyContainersDecodeWithTheirFacts) {
    TempFolder folder;
    std::vector<float> stereo;
    for (float v : testing::sine(440, 1.0, 48000, 0.3f)) {
        stereo.push_back(v);
        stereo.push_back(v);
    }
    struct Case {
        std::string name;
        int format;
    };
    for (const Case& c : {Case{"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                          Case{"a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}}) {
        writeAudioFile(folder / c.name, stereo, 48000, 2, c.format);
        const auto audio = AudioPrep::readMonoFloat32(folder / c.name);
        EXPECT_EQ(audio.sampleRate, 48000) << c.name;
        EXPECT_EQ(audio.channels, 2) << c.name;
        // Encoders pad the ends; the length stays within a few codec frames.
        EXPECT_NEAR(static_cast<double>(audio.samples.size()), 48000.0, 4096.0) << c.name;
    }
}

TEST(ReadMonoFloat32, SixteenBitValuesScaleBy32768) {
    TempFolder folder;
    // Raw 16-bit WAV with the extreme values, written by hand.
    const auto path = folder / "extremes.wav";
    writeAudioFile(path, {0.0f, 0.0f}, 16000, 1);
    std::string bytes = testing::readFile(path);
    const std::int16_t values[2] = {-32768, 32767};
    std::memcpy(bytes.data() + bytes.size() - 4, values, 4);
    testing::writeFile(path, bytes);
    const auto audio = AudioPrep::readMonoFloat32(path);
    ASSERT_EQ(audio.samples.size(), 2u);
    EXPECT_EQ(audio.samples[0], -1.0f);
    EXPECT_EQ(audio.samples[1], 32767.0f / 32768.0f);
}

TEST(ReadMonoFloat32, RejectsWhatCannotBeRead) {
    TempFolder folder;
    testing::writeFile(folder / "junk.wav", "this is not audio at all, just text");
    writeAudioFile(folder / "zero-rate.wav", {0.1f, 0.2f}, 16000, 1);
    {
        std::string bytes = testing::readFile(folder / "zero-rate.wav");
        std::memset(bytes.data() + 24, 0, 8);  // sample rate and byte rate
        testing::writeFile(folder / "zero-rate.wav", bytes);
    }
    // 601 seconds at 1 Hz: a tiny file claiming more than the engine's limit.
    writeAudioFile(folder / "too-long.wav", std::vector<float>(601, 0.1f), 1, 1);
    writeAudioFile(folder / "limit.wav", std::vector<float>(600, 0.1f), 1, 1);
    for (const char* name : {"junk.wav", "zero-rate.wav", "too-long.wav", "missing.wav"}) {
        try {
            (void)AudioPrep::readMonoFloat32(folder / name);
            ADD_FAILURE() << name << " was read";
        } catch (const AudioPrepError& error) {
            EXPECT_EQ(error.kind(), AudioPrepError::Case::readFailed) << name;
            EXPECT_FALSE(error.payload().empty()) << name;
        }
    }
    EXPECT_EQ(AudioPrep::readMonoFloat32(folder / "limit.wav").samples.size(), 600u);
}

TEST(ReadMonoFloat32, NonFiniteSamplesReadAsSilence) {
    TempFolder folder;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<float> interleaved;
        int channels;
        std::vector<float> mono;
    };
    for (const Case& c :
         {Case{"mono.wav", {0.5f, nan, -0.25f, inf, -inf}, 1, {0.5f, 0, -0.25f, 0, 0}},
          Case{"stereo.wav", {nan, 0.5f, 0.25f, -inf, 0.5f, 0.5f}, 2, {0.25f, 0.125f, 0.5f}}}) {
        writeAudioFile(folder / c.name, c.interleaved, 16000, c.channels, kFloatWavFormat);
        const auto audio = AudioPrep::readMonoFloat32(folder / c.name);
        ASSERT_EQ(audio.samples.size(), c.mono.size()) << c.name;
        for (std::size_t i = 0; i < c.mono.size(); ++i) EXPECT_EQ(audio.samples[i], c.mono[i]) << c.name << i;
    }
}

TEST(ReadMonoFloat32, OnlyARegularFileIsReadAndNothingHangs) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo.wav").c_str(), 0600), 0);
    fs::create_directory(folder / "folder.wav");
    writeAudioFile(folder / "real.wav", {0.1f, 0.2f}, 16000, 1);
    fs::create_symlink(folder / "real.wav", folder / "link.wav");
    for (const fs::path& path : {folder / "fifo.wav", fs::path("/dev/zero"), folder / "folder.wav"}) {
        EXPECT_TRUE(testing::returnsWithin(5, [&] {
            try {
                (void)AudioPrep::readMonoFloat32(path);
                ::_exit(3);  // read as audio
            } catch (const AudioPrepError& error) {
                if (error.kind() != AudioPrepError::Case::readFailed) ::_exit(4);
            }
        })) << path;
    }
    // A link to a real recording is still that recording.
    EXPECT_EQ(AudioPrep::readMonoFloat32(folder / "link.wav").samples.size(), 2u);
}

TEST(ReadMonoFloat32, AHeaderClaimingAnAbsurdLengthIsNotBelieved) {
    TempFolder folder;
    const auto path = folder / "liar.wav";
    writeAudioFile(path, std::vector<float>(100, 0.25f), 16000, 1);
    std::string bytes = testing::readFile(path);
    const std::uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(bytes.data() + 4, &huge, 4);
    std::memcpy(bytes.data() + 40, &huge, 4);
    testing::writeFile(path, bytes);
    // Either the decoder sees through the claim and delivers the 100 real frames,
    // or the claim is refused; nothing of the claimed size is allocated.
    try {
        const auto audio = AudioPrep::readMonoFloat32(path);
        EXPECT_EQ(audio.samples.size(), 100u);
        EXPECT_LE(audio.samples.capacity(), bytes.size());  // room for what the file could hold, no more
    } catch (const AudioPrepError& error) {
        EXPECT_EQ(error.kind(), AudioPrepError::Case::readFailed);
    }
}

TEST(ReadMonoFloat32, ALengthBeyondTheLimitFoundWhileReadingFails) {
    TempFolder folder;
    writeAudioFile(folder / "long.wav", std::vector<float>(50000, 0.1f), 100, 1);
    AudioPrep::AudioFileReader reader(folder / "long.wav");
    EXPECT_EQ(reader.claimedSeconds(), 500.0);
    EXPECT_THROW((void)reader.readMono(10), AudioPrepError);
}

TEST(Resample, LinearInterpolationByTheFixedGrouping) {
    EXPECT_EQ(AudioPrep::resampleIfNeeded({0.1f, 0.2f}, 16000, 16000), (std::vector<float>{0.1f, 0.2f}));
    EXPECT_TRUE(AudioPrep::resampleIfNeeded({}, 8000, 16000).empty());
    EXPECT_EQ(AudioPrep::resampleIfNeeded({0.3f}, 8000, 16000), (std::vector<float>{0.3f, 0.3f}));
    // Upsampling by 2: every other value is the midpoint; the last repeats.
    EXPECT_EQ(AudioPrep::resampleIfNeeded({0.0f, 1.0f, 0.0f}, 8000, 16000),
              (std::vector<float>{0.0f, 0.5f, 1.0f, 0.5f, 0.0f, 0.0f}));
    // Downsampling 48 kHz by 3 picks every third sample (no anti-alias filter).
    std::vector<float> ramp(48);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);
    const auto down = AudioPrep::resampleIfNeeded(ramp, 48000, 16000);
    ASSERT_EQ(down.size(), 16u);
    for (std::size_t i = 0; i < down.size(); ++i) EXPECT_NEAR(down[i], 3.0f * static_cast<float>(i), 1e-4f);
    // Fewer than one output sample's worth still gives one.
    EXPECT_EQ(AudioPrep::resampleIfNeeded({0.7f}, 48000, 16000).size(), 1u);
}

double toneGain(double hz, int rate, double seconds) {
    const auto tone = testing::sine(hz, seconds, rate, 0.5f);
    const auto out = AudioPrep::applyHighPass(tone, rate, 80.0);
    double inSum = 0, outSum = 0;
    for (std::size_t i = 0; i < tone.size(); ++i) {
        inSum += tone[i] * tone[i];
        outSum += out[i] * out[i];
    }
    return std::sqrt(outSum / inSum);
}

TEST(HighPass, RaisedCosineBandAndHumNotches) {
    struct Case {
        double hz;
        double gain;
    };
    // Whole-second tones land on DFT bins, so the gains are the filter's own.
    // 45 Hz: 0.5 - 0.5 cos(pi 5/40); 70 Hz: 0.5 - 0.5 cos(pi 30/40).
    // A second is filtered through one whole-length spectrum, ten seconds through
    // the low band alone.
    for (const double seconds : {1.0, 10.0})
        for (const Case& c : {Case{30, 0}, Case{50, 0}, Case{60, 0}, Case{45, 0.0380602}, Case{70, 0.8535534},
                              Case{80, 1}, Case{200, 1}}) {
            EXPECT_NEAR(toneGain(c.hz, 16000, seconds), c.gain, 1e-4)
                << c.hz << " Hz over " << seconds << " s";
        }
    // 16001 and 160001 samples have large prime factors; the DC offset is removed all the same.
    for (const std::size_t length : {std::size_t{16001}, std::size_t{160001}}) {
        const std::vector<float> offset(length, 0.25f);
        float worst = 0;
        for (float v : AudioPrep::applyHighPass(offset, 16000, 80.0)) worst = std::max(worst, std::abs(v));
        EXPECT_LT(worst, 1e-5f) << length;
    }
}

TEST(HighPass, NoCutoffOrTooLittleInputLeavesTheSignal) {
    const std::vector<float> in{0.1f, 0.2f, 0.3f};
    EXPECT_EQ(AudioPrep::applyHighPass(in, 16000, std::nullopt), in);
    EXPECT_EQ(AudioPrep::applyHighPass(in, 16000, 0.0), in);
    EXPECT_EQ(AudioPrep::applyHighPass(in, 0, 80.0), in);
    EXPECT_EQ(AudioPrep::applyHighPass({0.5f}, 16000, 80.0), std::vector<float>{0.5f});
}

TEST(HighPass, AFailedTransformIsReportedAndTheInputKept) {
    const auto tone = testing::sine(30, 0.1, 16000, 0.5f);
    fft::ScopedPlanRefusal refuse;
    EXPECT_EQ(AudioPrep::tryHighPass(tone, 16000, 80.0), std::nullopt);
    EXPECT_EQ(AudioPrep::applyHighPass(tone, 16000, 80.0), tone);
}

}  // namespace
}  // namespace tarvello::engine
