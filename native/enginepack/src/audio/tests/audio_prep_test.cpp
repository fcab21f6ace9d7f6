/*
 * Checks audio preparation from file to normalised samples: the facts read from the source, the
 * errors for unusable files, the label of the steps that ran, and equal results across threads.
 * The tests write generated takes into a temporary folder, pass them to prepare or
 * denoisedPreview, and compare the result with values worked out from the same signal. Several
 * expectations are exact, which works because the takes are stored as floats and the reference
 * goes through the same resampling or normalising function.
 */
#include "audio/audio_prep.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "audio/fft_plan.hpp"
#include "audio/resampling.hpp"
#include "audio_fixtures.hpp"

namespace tarvello::engine {
namespace {
namespace fs = std::filesystem;

using AudioPrep::AudioPrepError;
using testing::TempFolder;
using testing::writeAudioFile;

// Float samples come back from the file as they were written; 16-bit storage would round them and
// break the exact comparisons.
constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

// Two seconds: a quiet floor, then a tone over noise (noisy enough to denoise).
std::vector<float> noisySpeech(int rate) {
    auto take = testing::noise(static_cast<std::size_t>(rate) * 2, 0.0008f, 9);
    const auto tone = testing::sine(200, 1.0, rate, 0.005f);
    // The tone starts at index rate, one second in, so the first second holds noise alone.
    for (std::size_t i = 0; i < tone.size(); ++i) take[static_cast<std::size_t>(rate) + i] += tone[i];
    return take;
}

// A clean take: silence, then a loud tone, for an SNR well above 24 dB.
std::vector<float> cleanSpeech(int rate) {
    std::vector<float> take(static_cast<std::size_t>(rate), 0.0f);
    const auto tone = testing::sine(200, 1.0, rate, 0.3f);
    take.insert(take.end(), tone.begin(), tone.end());
    return take;
}

// GoogleTest builds a new fixture for each test, so every test has its own folder and names such
// as noisy.wav can be used again.
class AudioPrepTest : public ::testing::Test {
  protected:
    fs::path file(const std::string& name, const std::vector<float>& frames, int rate, int channels = 1,
                  int format = kFloatWav) {
        writeAudioFile(folder / name, frames, rate, channels, format);
        return folder / name;
    }
    TempFolder folder;
};

TEST_F(AudioPrepTest, SourceFactsAndRawSamples) {
    // 48 kHz stereo: raw is every third channel average.
    std::vector<float> stereo;
    std::vector<float> averages;
    for (int i = 0; i < 48000; ++i) {
        const float left = 0.3f * static_cast<float>(std::sin(i * 0.01));
        const float right = 0.2f * static_cast<float>(std::cos(i * 0.003));
        stereo.push_back(left);
        stereo.push_back(right);
        averages.push_back((left + right) * 0.5f);
    }
    const auto prepared = AudioPrep::prepare(file("stereo48k.wav", stereo, 48000, 2), std::nullopt, 0);
    EXPECT_EQ(prepared.sourceSampleRate, 48000);
    EXPECT_EQ(prepared.sourceChannels, 2);
    EXPECT_EQ(prepared.sourceFrames, 48000);
    EXPECT_EQ(prepared.sampleRate, 16000);
    ASSERT_EQ(prepared.rawSamples.size(), 16000u);
    // Exact, because the reference averages the channels with the same float arithmetic and then
    // takes the same resampler.
    EXPECT_EQ(prepared.rawSamples, AudioPrep::resampleIfNeeded(averages, 48000, 16000));
    // 48000 to 16000 is a step of 3, so output 997 must lie on average 2991. The stride of 997
    // samples 17 places over the whole length.
    for (std::size_t i = 0; i < 16000; i += 997) EXPECT_NEAR(prepared.rawSamples[i], averages[3 * i], 1e-5f);

    const auto tone = testing::sine(300, 0.5, 16000, 0.4f);
    const auto mono = AudioPrep::prepare(file("mono16k.wav", tone, 16000), std::nullopt, 0);
    // Already mono at the target rate, so the samples must pass through untouched: 0.5 s at 16000
    // is 8000 frames.
    EXPECT_EQ(mono.rawSamples, tone);
    EXPECT_EQ(mono.sourceFrames, 8000);

    const auto single = AudioPrep::prepare(file("single8k.wav", {0.25f}, 8000), std::nullopt, 0);
    // One frame at 8000 Hz becomes two at 16000 Hz. There is no second frame to interpolate
    // towards, so the value is repeated.
    EXPECT_EQ(single.rawSamples, (std::vector<float>{0.25f, 0.25f}));
    EXPECT_EQ(single.sourceFrames, 1);
    EXPECT_EQ(single.preprocessingVersion, "raw");
}

TEST_F(AudioPrepTest, FilesThatCannotBePrepared) {
    const fs::path empty = file("empty.wav", {}, 16000);
    testing::writeFile(folder / "junk.wav", "RIFF....WAVEjunk");
    const fs::path zeroRate = file("zero-rate.wav", {0.1f, 0.2f}, 16000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::string bytes = testing::readFile(zeroRate);
    // Bytes 24 to 31 of the WAV header hold the sample rate and the byte rate; clearing them
    // leaves a file that is well formed apart from its rate.
    std::memset(bytes.data() + 24, 0, 8);
    testing::writeFile(zeroRate, bytes);
    // 6001 frames at 10 Hz last 600.1 seconds, so a long duration is tried with a very small file.
    const fs::path tooLong = file("too-long.wav", std::vector<float>(6001, 0.1f), 10);
    struct Case {
        fs::path path;
        AudioPrepError::Case kind;
    };
    for (const Case& c : {Case{folder / "missing.wav", AudioPrepError::Case::fileMissing},
                          Case{empty, AudioPrepError::Case::emptyAudio},
                          Case{folder / "junk.wav", AudioPrepError::Case::readFailed},
                          Case{zeroRate, AudioPrepError::Case::readFailed},
                          Case{tooLong, AudioPrepError::Case::readFailed}}) {
        // Both entry points must report the same error kind for the same file.
        for (bool preview : {false, true}) {
            try {
                if (preview) {
                    (void)AudioPrep::denoisedPreview(c.path, 80.0, 2);
                } else {
                    (void)AudioPrep::prepare(c.path, 80.0, 2);
                }
                // Reached when nothing was thrown. It records a failure without leaving the loop,
                // so the remaining cases still run.
                ADD_FAILURE() << c.path << " was prepared";
            } catch (const AudioPrepError& error) {
                EXPECT_EQ(error.kind(), c.kind) << c.path;
                if (c.kind == AudioPrepError::Case::fileMissing) {
                    EXPECT_EQ(error.payload(), c.path.string());
                    EXPECT_EQ(std::string(error.what()), c.path.string() + ": No such file or directory");
                }
            }
        }
    }
}

TEST_F(AudioPrepTest, LabelsFollowWhatRan) {
    const fs::path noisy = file("noisy.wav", noisySpeech(16000), 16000);
    const fs::path clean = file("clean.wav", cleanSpeech(16000), 16000);
    const fs::path shortTake = file("short.wav", testing::noise(1000, 0.01f, 2), 16000);
    struct Case {
        fs::path path;
        std::optional<double> highPassHz;
        int level;
        std::string label;
    };
    // In this table the spectral step is expected at level 2 alone, and there neither for the
    // clean take nor for the short one, whose 1000 samples last 62.5 ms. Without a cutoff above
    // zero the label is raw even at level 2. The label rounds the cutoff, so 79.5 reads hp80.
    const std::vector<Case> cases{
        {noisy, std::nullopt, 2, "raw"}, {noisy, 0.0, 2, "raw"},       {noisy, 80.0, 2, "hp80.spectral"},
        {noisy, 80.0, 0, "hp80"},        {noisy, 80.0, 1, "hp80"},     {noisy, 80.0, 3, "hp80"},
        {clean, 80.0, 2, "hp80"},        {shortTake, 80.0, 2, "hp80"}, {noisy, 79.5, 2, "hp80.spectral"},
    };
    for (const Case& c : cases) {
        const auto prepared = AudioPrep::prepare(c.path, c.highPassHz, c.level);
        EXPECT_EQ(prepared.preprocessingVersion, c.label) << c.path << " " << c.level;
        // The cutoff is reported as it was asked for, 79.5 and not 80, while 0.0 comes back as
        // absent.
        EXPECT_EQ(prepared.highPassHz, c.highPassHz && *c.highPassHz > 0 ? c.highPassHz : std::nullopt);
    }
    EXPECT_EQ(AudioPrep::prepare(clean, 80.0, 2).recordingQuality.quality, "good");
    EXPECT_EQ(AudioPrep::prepare(noisy, 80.0, 2).recordingQuality.reason, "noisy");
    // The label rule by itself: 80.4 rounds down to 80, and a negative cutoff counts as no filter
    // whatever the other two arguments are.
    EXPECT_EQ(AudioPrep::preprocessingVersion(80.4, 0, false), "hp80");
    EXPECT_EQ(AudioPrep::preprocessingVersion(-5.0, 2, true), "raw");
}

TEST_F(AudioPrepTest, QualityIsJudgedBeforeFiltering) {
    // A clipped 30 Hz tone: the high-pass would remove it, the verdict still sees the clip.
    const auto prepared =
        AudioPrep::prepare(file("clipped.wav", testing::sine(30, 1, 16000, 1.0f), 16000), 80.0, 2);
    EXPECT_EQ(prepared.recordingQuality, (RecordingQuality{"poor", true, std::nullopt, "clipped"}));
    EXPECT_EQ(prepared.preprocessingVersion, "hp80.spectral");
}

TEST_F(AudioPrepTest, NormalisedSamplesAndPreviewAgree) {
    const fs::path noisy = file("noisy.wav", noisySpeech(16000), 16000);
    const auto prepared = AudioPrep::prepare(noisy, 80.0, 2);
    const auto preview = AudioPrep::denoisedPreview(noisy, 80.0, 2);
    EXPECT_EQ(preview.sampleRate, 16000);
    const auto normalized = AudioPrep::wav2vec2Normalize(preview.samples);
    // Normalising the preview must give the prepared samples bit for bit, which shows that both
    // calls filter alike.
    EXPECT_EQ(prepared.samples, normalized.normalized);
    EXPECT_EQ(prepared.mean, normalized.mean);
    EXPECT_EQ(prepared.variance, normalized.variance);
    double sum = 0, squares = 0;
    for (float x : prepared.samples) {
        sum += x;
        squares += static_cast<double>(x) * x;
    }
    const double n = static_cast<double>(prepared.samples.size());
    EXPECT_NEAR(sum / n, 0.0, 1e-4);
    // Unit variance up to the epsilon that keeps the divisor positive.
    const double variance = prepared.variance;
    // On so quiet a take the epsilon shows: a variance of 1e-5 gives about 0.990, so comparing
    // with 1 would miss the tolerance of 1e-4.
    EXPECT_NEAR(squares / n, variance / (variance + 1e-7), 1e-4);
}

TEST(Wav2vec2Normalize, EdgeValues) {
    const auto empty = AudioPrep::wav2vec2Normalize({});
    EXPECT_TRUE(empty.normalized.empty());
    EXPECT_EQ(empty.mean, 0.0f);
    const auto zeros = AudioPrep::wav2vec2Normalize(std::vector<float>(100, 0.0f));
    // With zero variance the epsilon alone is the divisor, so silence stays zero and does not turn
    // into NaN.
    EXPECT_EQ(zeros.normalized, std::vector<float>(100, 0.0f));
    EXPECT_EQ(zeros.mean, 0.0f);
    EXPECT_EQ(zeros.variance, 0.0f);
    const auto pair = AudioPrep::wav2vec2Normalize({1.0f, 3.0f});
    EXPECT_EQ(pair.mean, 2.0f);
    // Divided by the count, not the count less one: (1 + 1) / 2 = 1, where the sample variance
    // would be 2.
    EXPECT_EQ(pair.variance, 1.0f);
    EXPECT_NEAR(pair.normalized[0], -1.0f, 1e-6f);
    EXPECT_NEAR(pair.normalized[1], 1.0f, 1e-6f);
}

TEST_F(AudioPrepTest, WithoutAnFftNothingFilteredIsClaimed) {
    const fs::path noisy = file("noisy.wav", noisySpeech(16000), 16000);
    // Declared after the take is written and held to the end of the test, so it covers the prepare
    // call.
    fft::ScopedPlanRefusal refuse;
    const auto prepared = AudioPrep::prepare(noisy, 80.0, 2);
    EXPECT_EQ(prepared.preprocessingVersion, "raw");
    // The requested cutoff is still reported although no filter ran; the label is what tells the
    // two cases apart.
    EXPECT_EQ(prepared.highPassHz, 80.0);
    EXPECT_EQ(prepared.samples, AudioPrep::wav2vec2Normalize(prepared.rawSamples).normalized);
}

TEST_F(AudioPrepTest, EightThreadsPrepareAsOne) {
    const fs::path noisy = file("noisy.wav", noisySpeech(44100), 44100);
    const auto serial = AudioPrep::prepare(noisy, 80.0, 2);
    // Sized before the threads start, so no element moves while they write. Each thread fills its
    // own slot, which needs no lock.
    std::vector<AudioPrep::PreparedAudio> results(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        // t is captured by value because the loop changes it while earlier threads may still be
        // starting.
        threads.emplace_back([&, t] { results[t] = AudioPrep::prepare(noisy, 80.0, 2); });
    }
    for (auto& thread : threads) thread.join();
    // Compared after the joins, and exactly: sharing the FFT code between threads must not change
    // a single value.
    for (const auto& result : results) EXPECT_TRUE(result == serial);
}

}  // namespace
}  // namespace tarvello::engine
