// Throughput of the take-sized audio steps, reported as audio seconds per wall second.
#include <benchmark/benchmark.h>

#include "audio/f0_tracker.hpp"
#include "audio/time_stretch.hpp"
#include "../tests/audio_fixtures.hpp"

namespace tarvello::engine {
namespace {

void reportAudioSeconds(benchmark::State& state, double secondsPerIteration) {
  state.counters["audio_s_per_wall_s"] =
      benchmark::Counter(secondsPerIteration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A voiced 60-second take at 16 kHz: a 150 Hz tone with harmonics over faint noise.
std::vector<float> voicedTake(double seconds) {
  auto take = testing::mix(testing::sine(150, seconds, 16000, 0.3f), testing::sine(300, seconds, 16000, 0.1f));
  return testing::mix(take, testing::noise(take.size(), 0.005f, 3));
}

void BM_F0Contour(benchmark::State& state) {
  const double seconds = 60;
  const auto take = voicedTake(seconds);
  const int frames = static_cast<int>(1 + (take.size() - 640) / 320);
  for (auto _ : state) benchmark::DoNotOptimize(F0Tracker::f0Contour(take, 16000, frames, 20));
  reportAudioSeconds(state, seconds);
}
BENCHMARK(BM_F0Contour)->Unit(benchmark::kMillisecond);

void BM_Wsola(benchmark::State& state) {
  const double seconds = 10;
  const auto take = voicedTake(seconds);
  for (auto _ : state) benchmark::DoNotOptimize(TimeStretch::wsola(take, 16000, 1.5f));
  reportAudioSeconds(state, seconds);
}
BENCHMARK(BM_Wsola)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::engine
