#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/coaching/pattern_mining.hpp"

namespace tarvello::app {
namespace {

constexpr std::int64_t kNowMs = 1'700'000'000'000;

// 2,000 free-speech takes over 30 days with 10 words each (20,000 word rows), four phones a word,
// one in five of them slipped.
std::vector<Capture> monthOfTakes() {
    const std::vector<std::string> phones = {"θ", "ð", "ɪ", "æ", "s", "t", "ŋ", "w"};
    std::vector<Capture> takes;
    for (int t = 0; t < 2000; ++t) {
        nlohmann::json words = nlohmann::json::array();
        nlohmann::json alignments = nlohmann::json::array();
        for (int w = 0; w < 10; ++w) {
            words.push_back({{"text", "word" + std::to_string((t * 7 + w) % 300) + ","}});
            for (int k = 0; k < 4; ++k) {
                const int n = t * 40 + w * 4 + k;
                alignments.push_back({{"word_index", w},
                                      {"ipa", phones[n % phones.size()]},
                                      {"score_0_100", 40 + n % 60},
                                      {"label", n % 5 == 0 ? "likely_issue" : "target_match"}});
            }
        }
        Capture c;
        c.id = t + 1;
        c.startedAt = QDateTime::fromMSecsSinceEpoch(kNowMs - 2'592'000'000 + t * 1'296'000LL, Qt::UTC);
        c.transcriptJson = nlohmann::json{{"words", words}, {"phoneme_alignments", alignments}}.dump();
        takes.push_back(std::move(c));
    }
    return takes;
}

void BM_MaterializePatterns(benchmark::State& state) {
    const std::vector<Capture> takes = monthOfTakes();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kNowMs, Qt::UTC);
    for (auto _ : state) benchmark::DoNotOptimize(materializePatterns(takes, "ru", "en", now));
}
// Wall time: the decoding is spread over the pool, so the calling thread's CPU time says little.
BENCHMARK(BM_MaterializePatterns)->Unit(benchmark::kMillisecond)->UseRealTime();
// The CPU column here is the whole pool's: what the mining costs on a machine with fewer cores.
BENCHMARK(BM_MaterializePatterns)
    ->Name("BM_MaterializePatternsPoolCpu")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace tarvello::app
