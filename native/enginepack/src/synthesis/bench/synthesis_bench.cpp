// Rendering a 20-word reference text, as a real-time factor (seconds of work per
// second of audio): with the toy Piper graph, whose run costs next to nothing, and
// through the unit rendering alone with no model run at all. Both measure the
// engine's own work around the model: phoneme ids, input tensors, trimming, fades,
// joining, and the 16 kHz resampling.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "synthesis/neural_render_dispatch.hpp"
#include "synthesis/neural_tts.hpp"
#include "synthesis/neural_unit_rendering.hpp"
#include "toy_models.hpp"

namespace tarvello::engine {
namespace {

constexpr const char* kTwentyWords =
    "The quick brown fox jumps over the lazy dog. Then it runs far away into the woods and hides under an "
    "old tree.";

void BM_PiperTwentyWords(benchmark::State& state) {
    ::setenv("QUINDLE_ONNXRUNTIME_LIBRARY", TV_BENCH_ONNXRUNTIME_LIBRARY, 0);
    const std::string folder = testing::piperFolder("piper", testing::piperConfig(22050));
    const PronunciationTarget target{"en-US", std::nullopt, "espeak.en-us"};
    const auto environment = testing::spellingEnvironment();
    double audioSeconds = 0;
    for (auto _ : state) {
        const NeuralPcm pcm =
            NeuralTts::synthesizePiper(kTwentyWords, target, folder, std::nullopt, std::nullopt, environment);
        const auto wav = NeuralRenderDispatch::resampleLinear(pcm.samples, pcm.sampleRate, 16000);
        benchmark::DoNotOptimize(wav.data());
        audioSeconds += static_cast<double>(pcm.samples.size()) / pcm.sampleRate;
    }
    state.counters["audio_s_per_render"] = audioSeconds / static_cast<double>(state.iterations());
    // Seconds of wall time per second of audio.
    state.counters["rtf"] =
        benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PiperTwentyWords)->Unit(benchmark::kMillisecond);

// The same text through the unit rendering alone: each unit's audio is what the toy
// graph would give (a block of 400 samples per id), made here without any model run.
void BM_UnitRenderingTwentyWords(benchmark::State& state) {
    const auto unit = [](const std::vector<std::string>& words) {
        std::size_t letters = 0;
        for (const std::string& w : words) letters += w.size() + 1;
        return std::vector<float>(2 * letters * testing::piperBlock, 0.3f);
    };
    double audioSeconds = 0;
    for (auto _ : state) {
        const auto rendered = NeuralUnitRendering::render(kTwentyWords, 22050, 0, 1.0f, unit);
        const auto wav = NeuralRenderDispatch::resampleLinear(rendered.samples, 22050, 16000);
        benchmark::DoNotOptimize(wav.data());
        audioSeconds += static_cast<double>(rendered.samples.size()) / 22050.0;
    }
    state.counters["rtf"] =
        benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UnitRenderingTwentyWords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::engine
