#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/word_coach/stored_take_reading.hpp"
#include "engine/word_coach/word_coach_builders.hpp"
#include "engine/word_coach/word_coach_phoneme_rows.hpp"

namespace tarvello::app {
namespace {

// A stored 45 s scripted take: 120 script words, 500 aligned phonemes (four or five a word),
// one substituted phone in every seventh word and an inserted one in every eleventh, a stress
// marker and an accent marker on every tenth word. The French take repeats "les amis sont en
// avance et ils arrivent": a liaison site at five of every eight junctions, all judged.
std::string storedFortyFiveSecondTake(bool french = false) {
    constexpr int kWords = 120;
    constexpr int kPhonemes = 500;
    static const char* englishPhones[] = {"k", "æ", "t", "s", "ɪ", "n", "ə", "l", "oʊ", "m"};
    static const char* frenchPhones[] = {"a", "m", "i", "z", "ɛ", "l", "ɔ̃", "t", "ʁ", "e"};
    static const char* frenchWords[] = {"les", "amis", "sont", "en", "avance", "et", "ils", "arrivent"};
    const char** phones = french ? frenchPhones : englishPhones;
    nlohmann::ordered_json words = nlohmann::ordered_json::array();
    nlohmann::ordered_json tlWords = nlohmann::ordered_json::array();
    nlohmann::ordered_json tlPhonemes = nlohmann::ordered_json::array();
    std::string script;
    int phone = 0;
    for (int w = 0; w < kWords; ++w) {
        const int count = (kPhonemes - phone) > 4 * (kWords - w) ? 5 : 4;
        std::string expected, heard;
        const int start = w * 375;
        for (int k = 0; k < count; ++k, ++phone) {
            const std::string p = phones[(w + k) % 10];
            expected += (k ? " " : "") + p;
            heard += (k ? " " : "") + (w % 7 == 0 && k == 1 ? std::string("ɛ") : p);
            if (w % 11 == 0 && k == 2) heard += " ə";
            tlPhonemes.push_back({{"word_index", w},
                                  {"word", "word" + std::to_string(w)},
                                  {"ipa", p},
                                  {"start_ms", start + k * 70},
                                  {"end_ms", start + k * 70 + 70},
                                  {"score_0_100", 55 + (w * 13 + k * 7) % 45},
                                  {"scoreable", true}});
        }
        const std::string text = french ? frenchWords[w % 8] : "word" + std::to_string(w);
        script += (w ? " " : "") + text;
        nlohmann::ordered_json entry{{"text", text}, {"expected_ipa", expected}, {"actual_ipa", heard}};
        if (w % 10 == 0) {
            entry["actual_stress_ortho_index"] = 1;
            entry["accent_markers"] = {
                {{"actual_ipa", heard}, {"expected_ipa", expected}, {"edit_distance", 1}}};
            entry["stress_markers"] = {{{"word_index", w},
                                        {"expected_phoneme_index", 0},
                                        {"actual_phoneme_index", 1},
                                        {"expected_stress_ortho_index", 0},
                                        {"actual_stress_ortho_index", 1}}};
        }
        words.push_back(std::move(entry));
        tlWords.push_back({{"word_index", w},
                           {"word", text},
                           {"start_ms", start},
                           {"end_ms", start + count * 70},
                           {"expected_ipa", expected},
                           {"actual_ipa", heard},
                           {"score_0_100", 60 + (w * 11) % 40}});
    }
    nlohmann::ordered_json take{{"words", words},
                                {"expected_text", script},
                                {"elapsed_ms", 45000},
                                {"review_timeline",
                                 {{"source", "engine_forced_alignment"},
                                  {"duration_ms", 45000},
                                  {"words", tlWords},
                                  {"phonemes", tlPhonemes}}}};
    return take.dump();
}

void BM_ReadStoredTakeAndBuildEveryWordsRows(benchmark::State& state) {
    const std::string json = storedFortyFiveSecondTake();
    ParsedTranscriptOptions options;
    options.language = QStringLiteral("en-US");
    std::size_t rows = 0;
    for (auto _ : state) {
        const ParsedTranscript reading = ParsedTranscript::fromJson(json, options);
        std::vector<QList<PhonemeAlignment>> byWord(static_cast<std::size_t>(reading.words.size()));
        for (const PhonemeAlignment& a : reading.alignments)
            if (a.wordIndex >= 0 && a.wordIndex < reading.words.size())
                byWord[static_cast<std::size_t>(a.wordIndex)].append(a);
        rows = 0;
        for (int i = 0; i < reading.words.size(); ++i)
            rows += static_cast<std::size_t>(_phonemesFor(reading.actualIpas[i],
                                                          byWord[static_cast<std::size_t>(i)],
                                                          reading.expectedIpas[i], options.language)
                                                 .size());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ReadStoredTakeAndBuildEveryWordsRows)->Unit(benchmark::kMillisecond);

// The word coach's queue of a stored 45 s French take: every junction judged as a liaison.
void BM_ReviewItemsOfAStoredFrenchTake(benchmark::State& state) {
    Capture take;
    take.id = 1;
    take.score = 70;
    take.durationS = 45;
    take.transcriptJson = storedFortyFiveSecondTake(true);
    std::size_t items = 0;
    for (auto _ : state) {
        items = static_cast<std::size_t>(wordCoachReviewItemsForCapture(take, "en", "fr-FR").size());
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_ReviewItemsOfAStoredFrenchTake)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app
