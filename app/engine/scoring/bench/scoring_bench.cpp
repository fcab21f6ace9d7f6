#include <benchmark/benchmark.h>

#include <QList>

#include <string>
#include <vector>

#include "engine/scoring/feedback_profile.hpp"
#include "engine/scoring/word_pronunciation_score.hpp"

namespace tarvello::app {
namespace {

// A 5-minute take of about 600 words: rotating common English words, one wrong sound in every
// third word and one dropped sound in every seventh.
struct Take {
    std::vector<std::string> heard;
    std::vector<std::string> expected;
    QList<PhonemeAlignment> alignments;
};

Take fiveMinuteTake() {
    const std::vector<std::pair<std::string, std::vector<std::string>>> words{
        {"ðə", {"ð", "ə"}},
        {"kwɪk", {"k", "w", "ɪ", "k"}},
        {"bɹaʊn", {"b", "ɹ", "aʊ", "n"}},
        {"fɑks", {"f", "ɑ", "k", "s"}},
        {"dʒʌmpt", {"dʒ", "ʌ", "m", "p", "t"}},
        {"oʊvɚ", {"oʊ", "v", "ɚ"}},
        {"leɪzi", {"l", "eɪ", "z", "i"}},
        {"θɪŋkɪŋ", {"θ", "ɪ", "ŋ", "k", "ɪ", "ŋ"}}};
    Take t;
    int ms = 0;
    for (int i = 0; i < 600; ++i) {
        const auto& [ipa, phones] = words[static_cast<std::size_t>(i) % words.size()];
        // Every third word starts with a wrong sound, every seventh drops its last one.
        const std::size_t kept = i % 7 == 0 && phones.size() > 2 ? phones.size() - 1 : phones.size();
        std::string heard;
        for (std::size_t k = 0; k < kept; ++k) {
            if (k == 0 && i % 3 == 0)
                heard.push_back('s');
            else
                heard.append(phones[k]);
        }
        t.heard.push_back(heard);
        t.expected.push_back(ipa);
        for (const std::string& p : phones) {
            t.alignments.append(
                {i, QString::fromStdString(p), ms, ms + 80, 60 + (ms / 80) % 40, true, {}, {}});
            ms += 80;
        }
    }
    return t;
}

void BM_ScoreEveryWordOfAFiveMinuteTake(benchmark::State& state) {
    const Take take = fiveMinuteTake();
    const FeedbackDisplayProfile profile =
        FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::balanced);
    for (auto _ : state) {
        auto scores = deriveWordPronunciationBreakdownsByWordIndex(
            take.heard, take.alignments, take.expected, profile.scoringNearEquivalence(),
            profile.contrastsLength, "en-US", profile.thresholds, static_cast<int>(take.expected.size()));
        benchmark::DoNotOptimize(scores);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(take.expected.size()));
}
BENCHMARK(BM_ScoreEveryWordOfAFiveMinuteTake)->Unit(benchmark::kMillisecond);

// The phoneme diff alone, with and without the learner notation of a locale: most of the
// cost above.
void BM_DiffOfEveryWord(benchmark::State& state) {
    const Take take = fiveMinuteTake();
    const std::string locale = state.range(0) ? "en-US" : "";
    for (auto _ : state)
        for (std::size_t i = 0; i < take.heard.size(); ++i)
            benchmark::DoNotOptimize(diffPhonemes(take.heard[i], take.expected[i], locale));
}
BENCHMARK(BM_DiffOfEveryWord)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app
