// Reading a five-minute take's analysis (about 3,000 phonemes) into records.
#include <benchmark/benchmark.h>

#include <string>

#include "data/prosody/records/review_timeline_json.hpp"
#include "engine/records/analyze_response.hpp"

namespace {

using nlohmann::json;

// Returns text rather than a JSON object, so that the parse can be timed too. The sizes are tied
// together: 750 words of four phonemes make 3,000 entries, 750 words at 400 ms fill the 300,000 ms
// duration, and 15,000 contour values at 20 ms cover the same span. Change one and the others have
// to follow.
std::string fiveMinuteResult() {
    json gop = json::array();
    json words = json::array();
    json phonemes = json::array();
    int frame = 0;
    for (int w = 0; w < 750; ++w) {
        json wordPhonemes = json::array();
        for (int p = 0; p < 4; ++p, frame += 20) {
            wordPhonemes.push_back(json{{"ipa", "a"},
                                        {"vocab_id", 5},
                                        {"frame_start", frame},
                                        {"frame_end", frame + 20},
                                        {"score_0_100", 72.5},
                                        {"scoreable", true},
                                        {"label", "target_match"}});
            phonemes.push_back(json{{"word_index", w},
                                    {"word", "word"},
                                    {"ipa", "a"},
                                    {"start_ms", frame * 20},
                                    {"end_ms", frame * 20 + 400},
                                    {"score_0_100", 72},
                                    {"scoreable", true}});
        }
        // The phoneme scores go in twice, nested by word here and flat in the timeline's list,
        // because the two readers timed below take them from different places.
        gop.push_back(json{{"word_index", w}, {"word_ipa", "aaaa"}, {"phonemes", wordPhonemes}});
        words.push_back(json{{"word_index", w},
                             {"word", "word"},
                             {"start_ms", w * 400},
                             {"end_ms", w * 400 + 380},
                             {"expected_ipa", "aaaa"},
                             {"score_0_100", 70}});
    }
    json rms = json::array();
    // A float is widened to double when stored, so 0.01f prints as 0.009999999776482582 and gives
    // the parser more digits than 0.01 would.
    for (int i = 0; i < 15000; ++i)
        rms.push_back(0.01f * static_cast<float>(i % 100));  // 20 ms hops, floats as the engine writes them
    json result{{"transcript", std::string(750 * 5, 'w')},
                {"actual_ipa", ""},
                {"expected_ipa", ""},
                {"gop_scores", gop},
                {"phoneme_frame_rate_hz", 50.0},
                {"rms_contour", rms},
                {"f0_contour", rms},
                {"review_timeline",
                 {{"source", "engine_forced_alignment"},
                  {"duration_ms", 300000},
                  {"words", words},
                  {"phonemes", phonemes}}}};
    return result.dump();
}

void BM_ReadFiveMinuteAnalysis(benchmark::State& state) {
    // Built before the loop, so making the input is not part of the measured time.
    const std::string text = fiveMinuteResult();
    for (auto _ : state) {
        // Declared inside the loop, so each pass pays for parsing and for freeing the tree. Being
        // const, it also binds to the copying overload of fromEngineJson.
        const json decoded = json::parse(text);
        const tarvello::app::AnalyzeResponse response =
            tarvello::app::AnalyzeResponse::fromEngineJson(decoded, true);
        const auto rows = tarvello::app::phonemeAlignmentsFromAnalyze(response);
        // The optional is dereferenced unchecked, which holds because the built result has a
        // timeline with a non-empty source.
        const auto timeline = tarvello::app::reviewTimelineFromJson(*response.reviewTimeline);
        // Uses both results, so the optimiser can't drop the reads as dead code.
        benchmark::DoNotOptimize(rows.size() + timeline->phonemes.size());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadFiveMinuteAnalysis)->Unit(benchmark::kMillisecond);

// The same from the decoded object, which is what the transport hands over.
void BM_RecordsFromDecodedAnalysis(benchmark::State& state) {
    // Parsed once outside the loop: the gap to the benchmark above is the cost of the parse and of
    // freeing its tree.
    const json decoded = json::parse(fiveMinuteResult());
    for (auto _ : state) {
        const tarvello::app::AnalyzeResponse response =
            tarvello::app::AnalyzeResponse::fromEngineJson(decoded, true);
        const auto rows = tarvello::app::phonemeAlignmentsFromAnalyze(response);
        const auto timeline = tarvello::app::reviewTimelineFromJson(*response.reviewTimeline);
        benchmark::DoNotOptimize(rows.size() + timeline->phonemes.size());
    }
}
BENCHMARK(BM_RecordsFromDecodedAnalysis)->Unit(benchmark::kMillisecond);

// Decoding and reading when the decoded object is given away, as the engine client does.
void BM_ReadFiveMinuteAnalysisMoved(benchmark::State& state) {
    const std::string text = fiveMinuteResult();
    for (auto _ : state) {
        // The parse result is a temporary, so the overload that may move members out of it is
        // chosen.
        const tarvello::app::AnalyzeResponse response =
            tarvello::app::AnalyzeResponse::fromEngineJson(json::parse(text), true);
        const auto rows = tarvello::app::phonemeAlignmentsFromAnalyze(response);
        const auto timeline = tarvello::app::reviewTimelineFromJson(*response.reviewTimeline);
        benchmark::DoNotOptimize(rows.size() + timeline->phonemes.size());
    }
}
BENCHMARK(BM_ReadFiveMinuteAnalysisMoved)->Unit(benchmark::kMillisecond);

}  // namespace
