#include <benchmark/benchmark.h>

#include <QList>

#include <string>
#include <vector>

#include "engine/scoring/feedback_profile.hpp"
#include "engine/scoring/sentence_practice_scorer.hpp"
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

// The engine's result for a spoken sentence of 30 words, four phones each, with its review
// timeline, as the sentence practice recorder receives it.
nlohmann::json sentenceResult() {
    nlohmann::json words = nlohmann::json::array();
    nlohmann::json phonemes = nlohmann::json::array();
    nlohmann::json gop = nlohmann::json::array();
    nlohmann::json expected = nlohmann::json::array();
    std::string text;
    for (int i = 0; i < 30; ++i) {
        const int start = i * 400;
        words.push_back({{"word_index", i},
                         {"word", "word"},
                         {"start_ms", start},
                         {"end_ms", start + 400},
                         {"expected_ipa", "ˈwɜɹdə"},
                         {"actual_ipa", "wɜɹdə"},
                         {"score_0_100", 80 + i % 20}});
        nlohmann::json parts = nlohmann::json::array();
        for (int k = 0; k < 4; ++k) {
            const char* ipa = k % 2 ? "ɜ" : "d";
            phonemes.push_back({{"word_index", i},
                                {"word", "word"},
                                {"ipa", ipa},
                                {"start_ms", start + k * 100},
                                {"end_ms", start + k * 100 + 100},
                                {"score_0_100", 70 + k * 7}});
            parts.push_back({{"ipa", ipa},
                             {"frame_start", (start + k * 100) / 20},
                             {"frame_end", (start + k * 100 + 100) / 20},
                             {"score_0_100", 70 + k * 7}});
        }
        gop.push_back({{"word_index", i}, {"phonemes", parts}});
        expected.push_back("ˈwɜɹdə");
        text += text.empty() ? "word" : " word";
    }
    nlohmann::json rms = nlohmann::json::array();
    for (int i = 0; i < 1200; ++i) rms.push_back(0.1 + (i % 10) * 0.05);
    return {{"transcript", text},
            {"recognized_transcript", text},
            {"actual_ipa", ""},
            {"expected_ipa", ""},
            {"expected_word_ipas", expected},
            {"actual_word_ipas", expected},
            {"phoneme_frame_rate_hz", 50.0},
            {"gop_scores", gop},
            {"rms_contour", rms},
            {"rms_hop_ms", 10},
            {"review_timeline",
             {{"source", "engine"},
              {"duration_ms", 12000},
              {"audio_offset_ms", 0},
              {"words", words},
              {"phonemes", phonemes}}}};
}

// Reading that result into a sentence analysis: from the record (0) or from the JSON (1).
void BM_ReadSentenceAnalysis(benchmark::State& state) {
    const nlohmann::json object = sentenceResult();
    const std::string raw = object.dump();
    AnalyzeResponse response = AnalyzeResponse::fromEngineJson(object);
    response.debugJson = QString::fromStdString(object.dump(2));
    for (auto _ : state) {
        benchmark::DoNotOptimize(state.range(0) ? sentenceAttemptAnalysisFromAnalyzeJson(
                                                      {}, "en-US", "", RecordingQuality::ok, object, raw)
                                                : sentenceAttemptAnalysisFromAnalyzeResponse(
                                                      {}, "en-US", "", RecordingQuality::ok, response));
    }
}
BENCHMARK(BM_ReadSentenceAnalysis)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvello::app
