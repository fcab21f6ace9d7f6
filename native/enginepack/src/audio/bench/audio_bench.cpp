// Throughput of the take-sized audio steps, reported as audio seconds per wall second.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include "../tests/audio_fixtures.hpp"
#include "audio/audio_prep.hpp"
#include "audio/f0_tracker.hpp"
#include "audio/high_pass.hpp"
#include "audio/noise_subtraction.hpp"
#include "audio/recording_quality.hpp"
#include "audio/tests/reference_time_stretch.hpp"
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

// A five-minute take of 16 kHz mono as the analysis prepares it: high-passed, its raw samples
// let go, normalised (the steps on one thread before the recogniser and the pitch can start).
void BM_PrepareFiveMinuteTake(benchmark::State& state) {
    testing::TempFolder folder;
    const auto path = folder / "take.wav";
    testing::writeAudioFile(path, testing::speechLikeTake(300, 16000, 5), 16000, 1,
                            SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    for (auto _ : state)
        benchmark::DoNotOptimize(AudioPrep::prepare(path, 80.0, 0, AudioPrep::RawSamples::dropped));
    reportAudioSeconds(state, 300);
}
BENCHMARK(BM_PrepareFiveMinuteTake)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// x1.5 of a 60 s take, the current stretch (range 0) and its earlier form (1).
void BM_WsolaSixtySeconds(benchmark::State& state) {
    const auto take = testing::speechLikeTake(60, 16000, 5);
    auto stretch = state.range(0) == 0 ? &TimeStretch::wsola : &TimeStretch::reference::referenceWsola;
    for (auto _ : state) benchmark::DoNotOptimize(stretch(take, 16000, 1.5f));
    reportAudioSeconds(state, 60);
}
BENCHMARK(BM_WsolaSixtySeconds)
    ->ArgName("before")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The pitch contour of a 60 s take at the analysis's 20 ms hop.
void BM_F0ContourOfSpeech(benchmark::State& state) {
    const auto take = testing::speechLikeTake(60, 16000, 5);
    const int frames = static_cast<int>(take.size() / 320);
    for (auto _ : state) benchmark::DoNotOptimize(F0Tracker::f0Contour(take, 16000, frames, 20));
    reportAudioSeconds(state, 60);
}
BENCHMARK(BM_F0ContourOfSpeech)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 80 Hz high-pass of takes of 10, 60 and 300 s plus range(1) samples: one
// makes a length of large prime factors, the slowest kind for a transform of the
// take's own length.
void BM_HighPass(benchmark::State& state) {
    auto take = testing::speechLikeTake(static_cast<double>(state.range(0)), 16000, 5);
    take.resize(take.size() + static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(AudioPrep::tryHighPass(take, 16000, 80.0));
    reportAudioSeconds(state, static_cast<double>(state.range(0)));
}
BENCHMARK(BM_HighPass)->ArgsProduct({{10, 60, 300}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tarvello::engine
