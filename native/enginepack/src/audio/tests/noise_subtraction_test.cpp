#include "audio/noise_subtraction.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "audio/fft_plan.hpp"
#include "audio/recording_quality.hpp"
#include "audio_fixtures.hpp"

namespace tarvello::engine {
namespace {

using AudioPrep::applySpectralSubtractionIfNeeded;

RecordingQuality withSnr(std::optional<double> snrDb) {
    return RecordingQuality{"fair", false, snrDb, "noisy"};
}

double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// One second of noise, then a tone over the same noise.
std::vector<float> noisyTake() {
    std::vector<float> tone(16000, 0.0f);
    const auto voiced = testing::sine(300, 1.0, 16000, 0.2f);
    tone.insert(tone.end(), voiced.begin(), voiced.end());
    return testing::mix(tone, testing::noise(tone.size(), 0.01f, 5));
}

TEST(SpectralSubtraction, MinimumLengthAndSnrSkip) {
    const auto take = testing::noise(4000, 0.01f, 1);
    struct Case {
        std::size_t length;
        std::optional<double> snrDb;
        bool applied;
    };
    for (const Case& c : {Case{1023, std::nullopt, false}, Case{1024, std::nullopt, true},
                          Case{1024, 24.0, false}, Case{4000, 23.99, true}, Case{4000, 40.0, false}}) {
        const std::vector<float> in(take.begin(), take.begin() + static_cast<long>(c.length));
        const auto out = applySpectralSubtractionIfNeeded(in, 16000, withSnr(c.snrDb));
        EXPECT_EQ(out.applied, c.applied) << c.length;
        EXPECT_EQ(out.samples.size(), in.size());
        if (!c.applied) {
            EXPECT_EQ(out.samples, in) << c.length;
        }
    }
}

TEST(SpectralSubtraction, RemovesStationaryNoiseAndKeepsTheTone) {
    const auto take = noisyTake();
    const auto out = applySpectralSubtractionIfNeeded(take, 16000, withSnr(std::nullopt));
    ASSERT_TRUE(out.applied);
    // Noise-only second: cut to well under half. Voiced second: level within 10 %.
    EXPECT_LT(rms(out.samples, 2000, 14000), 0.5 * rms(take, 2000, 14000));
    EXPECT_NEAR(rms(out.samples, 18000, 30000), rms(take, 18000, 30000), 0.1 * rms(take, 18000, 30000));
    // Where no window reaches (first sample, tail after the last full frame) the input stands.
    EXPECT_EQ(out.samples.front(), take.front());
    const std::size_t covered = ((take.size() - 512) / 256) * 256 + 511;
    for (std::size_t i = covered; i < take.size(); ++i) EXPECT_EQ(out.samples[i], take[i]);
}

TEST(SpectralSubtraction, WithoutATransformNothingIsAppliedAndTheInputStands) {
    const auto take = noisyTake();
    fft::ScopedPlanRefusal refuse;
    const auto out = applySpectralSubtractionIfNeeded(take, 16000, withSnr(5.0));
    EXPECT_FALSE(out.applied);
    EXPECT_EQ(out.samples, take);
}

TEST(SpectralSubtraction, EightThreadsGiveTheSameResultsAsOne) {
    const auto take = noisyTake();
    const auto serial = applySpectralSubtractionIfNeeded(take, 16000, withSnr(std::nullopt));
    const auto serialQuality = AudioPrep::recordingQualityFromFrames(take, 16000, 40, 20);
    std::vector<AudioPrep::SpectralSubtraction> results(8);
    std::vector<RecordingQuality> qualities(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                results[t] = applySpectralSubtractionIfNeeded(take, 16000, withSnr(std::nullopt));
                qualities[t] = AudioPrep::recordingQualityFromFrames(take, 16000, 40, 20);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (std::size_t t = 0; t < results.size(); ++t) {
        EXPECT_TRUE(results[t].applied);
        EXPECT_EQ(results[t].samples, serial.samples) << t;
        EXPECT_EQ(qualities[t], serialQuality) << t;
    }
}

}  // namespace
}  // namespace tarvello::engine
