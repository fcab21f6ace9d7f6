// Alignment and GOP of a whole take: time per take and the process's peak
// resident memory (ru_maxrss) after the run, for 60 s and 5 min of speech.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <random>

#include "scoring/calibration.hpp"
#include "scoring/ctc_alignment.hpp"
#include "scoring/gop.hpp"

namespace tarvello::engine {
namespace {

constexpr std::int64_t kVocabSize = 400;
constexpr std::int64_t kFramesPerToken = 10;  // 50 frames per second, 5 phonemes per second

struct Take {
    std::vector<std::string> vocab;
    std::vector<std::string> words;
    LogitsBuffer logits{0, 0, {}};
    std::vector<std::int32_t> predicted;
};

// A take whose frames favour its tokens in order, over noise.
Take makeTake(std::int64_t frames) {
    Take take;
    take.vocab.push_back("<pad>");
    for (std::int64_t v = 1; v < kVocabSize; ++v) take.vocab.push_back(std::to_string(v).insert(0, 1, 'p'));
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0, 1);
    const std::int64_t tokens = frames / kFramesPerToken;
    std::vector<std::int64_t> ids;
    std::string word;
    for (std::int64_t k = 0; k < tokens; ++k) {
        ids.push_back(1 + static_cast<std::int64_t>(rng() % (kVocabSize - 1)));
        if (!word.empty()) word += ' ';
        word += take.vocab[static_cast<std::size_t>(ids.back())];
        if (k % 4 == 3) take.words.push_back(std::exchange(word, {}));
    }
    if (!word.empty()) take.words.push_back(word);
    std::vector<float> values(static_cast<std::size_t>(frames * kVocabSize));
    for (float& v : values) v = noise(rng);
    for (std::int64_t t = 0; t < frames; ++t) {
        const std::int64_t k = std::min(t / kFramesPerToken, tokens - 1);
        const bool blank = t % kFramesPerToken >= 6;
        const std::int64_t top = blank ? 0 : ids[static_cast<std::size_t>(k)];
        values[static_cast<std::size_t>(t * kVocabSize + top)] += 8;
        take.predicted.push_back(static_cast<std::int32_t>(top));
    }
    take.logits = LogitsBuffer(frames, kVocabSize, std::move(values));
    return take;
}

void setPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_Alignment(benchmark::State& state) {
    const Take take = makeTake(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Alignment::alignWordsToLogits(take.vocab, 0, take.words, take.logits, take.predicted));
    setPeakMemory(state);
}

void BM_Gop(benchmark::State& state) {
    const Take take = makeTake(state.range(0));
    const CalibrationConfig& calibration = Calibration::phase3aDefaults();
    for (auto _ : state)
        benchmark::DoNotOptimize(Gop::compute(take.vocab, 0, take.words, take.logits, take.predicted,
                                              calibration, "en-US", std::nullopt));
    setPeakMemory(state);
}

// 3000 frames (60 s, 300 tokens) and 15000 frames (5 min, 1500 tokens).
BENCHMARK(BM_Alignment)->Arg(3000)->Arg(15000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gop)->Arg(3000)->Arg(15000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::engine
