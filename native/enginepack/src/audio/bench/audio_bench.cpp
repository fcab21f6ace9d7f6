// Throughput of the take-sized audio steps, reported as audio seconds per wall second.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include "../tests/audio_fixtures.hpp"
#include "audio/audio_prep.hpp"
#include "audio/f0_tracker.hpp"
#include "audio/noise_subtraction.hpp"
#include "audio/recording_quality.hpp"
#include "audio/time_stretch.hpp"

namespace tarvello::engine {
namespace {

constexpr double kTakeSeconds = 60;

void reportAudioSeconds(benchmark::State& state, double secondsPerIteration) {
    state.counters["audio_s_per_wall_s"] = benchmark::Counter(
        secondsPerIteration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A voiced take: a 150 Hz tone with a harmonic over faint noise.
std::vector<float> voicedTake(double seconds, int rate) {
    auto take =
        testing::mix(testing::sine(150, seconds, rate, 0.3f), testing::sine(300, seconds, rate, 0.1f));
    return testing::mix(take, testing::noise(take.size(), 0.005f, 3));
}

// 60 s of 48 kHz stereo, 16-bit WAV, as a microphone take arrives.
void BM_Prepare(benchmark::State& state) {
    testing::TempFolder folder;
    const auto left = voicedTake(kTakeSeconds, 48000);
    const auto right = testing::noise(left.size(), 0.01f, 4);
    std::vector<float> stereo;
    stereo.reserve(2 * left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        stereo.push_back(left[i]);
        stereo.push_back(right[i]);
    }
    const auto path = folder / "take.wav";
    testing::writeAudioFile(path, stereo, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    for (auto _ : state) benchmark::DoNotOptimize(AudioPrep::prepare(path, 80.0, 2));
    reportAudioSeconds(state, kTakeSeconds);
}
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpectralSubtraction(benchmark::State& state) {
    const auto take = voicedTake(kTakeSeconds, 16000);
    const RecordingQuality noisy{"fair", false, 12.0, "noisy"};
    for (auto _ : state)
        benchmark::DoNotOptimize(AudioPrep::applySpectralSubtractionIfNeeded(take, 16000, noisy));
    reportAudioSeconds(state, kTakeSeconds);
}
BENCHMARK(BM_SpectralSubtraction)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_F0Contour(benchmark::State& state) {
    const auto take = voicedTake(kTakeSeconds, 16000);
    const int frames = static_cast<int>(1 + (take.size() - 640) / 320);
    for (auto _ : state) benchmark::DoNotOptimize(F0Tracker::f0Contour(take, 16000, frames, 20));
    reportAudioSeconds(state, kTakeSeconds);
}
BENCHMARK(BM_F0Contour)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Wsola(benchmark::State& state) {
    const double seconds = 10;
    const auto take = voicedTake(seconds, 16000);
    for (auto _ : state) benchmark::DoNotOptimize(TimeStretch::wsola(take, 16000, 1.5f));
    reportAudioSeconds(state, seconds);
}
BENCHMARK(BM_Wsola)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tarvello::engine
