// Alignment and GOP of a whole take: time per take and the process's peak
// resident memory (ru_maxrss) after the run, for 60 s and 5 min of speech.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <random>
#include <string_view>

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

// A real model's kind of labels: IPA phones, with affricates and diphthongs a recogniser may
// also write as two labels, then their long, aspirated, palatalised and labialised forms (pieces
// of one phone to the search), to kVocabSize in all.
constexpr std::array<std::string_view, 64> kPhones{
    "p",  "b",  "t",  "d", "k", "ɡ", "f", "v", "θ",  "ð",  "s",  "z", "ʃ", "ʒ", "h",  "x",
    "m",  "n",  "ŋ",  "l", "ɹ", "r", "j", "w", "tʃ", "dʒ", "ts", "i", "ɪ", "e", "ɛ",  "æ",
    "a",  "ɑ",  "ɒ",  "ɔ", "o", "ʊ", "u", "ʌ", "ə",  "ɜ",  "y",  "ø", "œ", "ɨ", "aɪ", "aʊ",
    "eɪ", "oʊ", "ɔɪ", "ʁ", "ɲ", "ʎ", "β", "ɣ", "ç",  "ɾ",  "ʔ",  "ɐ", "ɯ", "ɤ", "ʂ",  "ʐ"};

std::vector<std::string> ipaLabels() {
    std::vector<std::string> labels{"<pad>"};
    labels.insert(labels.end(), kPhones.begin(), kPhones.end());
    for (const char* mark : {"ː", "ʰ", "ʲ", "ʷ", "̃", "ˤ"})
        for (const std::string_view phone : kPhones)
            if (static_cast<std::int64_t>(labels.size()) < kVocabSize)
                labels.push_back(std::string(phone) + mark);
    return labels;
}

// A take whose frames favour its tokens in order, over noise: of labels p1, p2, ... (no two alike),
// or, with `ipa`, of ipaLabels()'s phones (words of real phones: pieces, two-label sounds and the
// language's equivalents in the search's graph).
Take makeTake(std::int64_t frames, bool ipa = false) {
    Take take;
    if (ipa) {
        take.vocab = ipaLabels();
    } else {
        take.vocab.push_back("<pad>");
        for (std::int64_t v = 1; v < kVocabSize; ++v)
            take.vocab.push_back(std::to_string(v).insert(0, 1, 'p'));
    }
    // The phones words are made of: every label, or the plain phones (ipaLabels()'s first ones).
    const auto spoken = ipa ? static_cast<std::int64_t>(kPhones.size()) : kVocabSize - 1;
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0, 1);
    const std::int64_t tokens = frames / kFramesPerToken;
    std::vector<std::int64_t> ids;
    std::string word;
    for (std::int64_t k = 0; k < tokens; ++k) {
        ids.push_back(1 + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(spoken)));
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

// The same over IPA labels, read as American English: the search's graph as large as a real take's.
void BM_AlignmentOfPhones(benchmark::State& state) {
    const Take take = makeTake(state.range(0), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Alignment::alignWordsToLogits(take.vocab, 0, take.words, take.logits, take.predicted, "en-US"));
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
BENCHMARK(BM_AlignmentOfPhones)->Arg(15000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::engine
