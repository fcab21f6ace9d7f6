// A five-minute script read through the --stream session, chunk by chunk as the App sends
// it: a 16-word window of the script around the reader's cursor, the live context, the
// scored start word and 400 ms of overlap. The recognisers answer at once and hear the
// script once over. Counters: the result line's size and the round trip (the request
// handled, its result line written and parsed back) of the first and the last ten chunks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio/wav_writer.hpp"
#include "cli/analysis_engine.hpp"
#include "cli/stream_session.hpp"
#include "common/base64.hpp"
#include "phonetics/espeak.hpp"
#include "scoring/calibration.hpp"
#include "service/live_evidence_cache.hpp"
#include "service/script_ipa_cache.hpp"
#include "service/sidecar_service.hpp"
#include "tests/fake_recognizers.hpp"
#include "testsupport/test_support.hpp"

namespace tarvello::engine {
namespace {

using nlohmann::json;

// The stream's engine over the analysis service with recognisers that answer at once.
class FakeStreamEngine : public AnalysisEngine {
  public:
    FakeStreamEngine(std::shared_ptr<testing::FakeAsr> asr, std::shared_ptr<testing::FakePhonemes> phonemes)
        : service_(SidecarService::Config{"", "", "large-v3-626mb", GrammarProvider::none,
                                          Calibration::phase3aDefaults(),
                                          std::string(CalibrationConfig::defaultModelKey)},
                   std::move(asr), std::move(phonemes)) {}

    std::optional<AnalyzeResult> analyzeChunk(const AnalyzeChunkRequest& r) override {
        SidecarService::AnalyzeChunkParams p;
        p.audioPath = r.audioPath;
        p.includeGrammar = r.includeGrammar;
        p.languageCode = r.languageCode;
        p.targetText = r.targetText;
        p.displayTargetText = r.displayTargetText;
        p.highPassHz = r.highPassHz;
        p.edgeLeadingMs = r.edgeLeadingMs;
        p.edgeTrailingMs = r.edgeTrailingMs;
        p.skipAsr = r.skipAsr;
        p.targetScoredStartWord = r.targetScoredStartWord;
        p.isOneShot = r.isOneShot;
        p.liveCache = &liveCache_;
        p.scriptIpas = &scriptIpas_;
        if (r.liveContext) p.liveContext = LiveContext{r.liveContext->session, r.liveContext->windowStart};
        p.audioOffsetMs = r.audioOffsetMs;
        p.isFinal = r.isFinal;
        return service_.analyzeChunk(p);
    }
    void warmup() override {}
    void ensureAsrReady() override {}
    void ensurePhonemeReady() override {}
    bool isAsrReady() const override { return true; }
    bool isPhonemeReady() const override { return true; }
    ModelBundleInfo modelInfo() const override { return service_.modelInfo(); }
    void setWarmupStageHandler(std::function<void(const std::string&, const std::string&)>) override {}
    void shutdown() override {}

  private:
    SidecarService service_;
    LiveEvidenceCache liveCache_;
    ScriptIpaCache scriptIpas_;
};

std::string fiveMinuteScript() {
    const std::string sentences[] = {
        "The quick brown fox jumps over the lazy dog while the farmer watches from the gate. ",
        "Every morning she walks along the river to the market and buys fresh bread and apples. ",
        "In the evening the children read stories aloud before they go to sleep. ",
        "A cold wind came down from the hills and the travellers hurried towards the village. "};
    std::string text;
    std::size_t words = 0;
    for (std::size_t i = 0; words < 825; ++i) {
        text += sentences[i % 4];
        for (char c : sentences[i % 4]) words += c == ' ';
    }
    return text;
}

void BM_ScriptStreamFiveMinutes(benchmark::State& state) {
    constexpr int chunkMs = 2400;
    constexpr int overlapMs = 400;
    constexpr int takeMs = 300'000;
    const std::string script = fiveMinuteScript();
    std::vector<std::string> words;
    for (std::size_t at = 0; at < script.size();) {
        const auto end = std::min(script.find(' ', at), script.size());
        if (end > at) words.push_back(script.substr(at, end - at));
        at = end + 1;
    }
    std::string ipa;
    for (const auto& word : Espeak::textToWordIpas(script, "en-US")) ipa += (ipa.empty() ? "" : " ") + word;

    tarvello::testing::TempFolder dir{"tv-stream-bench"};
    AudioPrep::writePcm16Wav(testing::speechLike(chunkMs / 1000.0), 16000, dir / "chunk.wav");
    const std::string wav = tarvello::testing::readFile(dir / "chunk.wav");
    const std::string audio =
        common::base64Encode({reinterpret_cast<const std::uint8_t*>(wav.data()), wav.size()});
    const int chunks = takeMs / (chunkMs - overlapMs);

    std::vector<double> roundTrips, lineBytes;
    for (auto _ : state) {
        auto phonemes = std::make_shared<testing::FakePhonemes>(ipa);
        phonemes->paceOver(static_cast<std::size_t>(chunks) * chunkMs * 16);
        FakeStreamEngine engine(std::make_shared<testing::FakeAsr>(Transcription{}), phonemes);
        std::string resultLine;
        EngineStreamSession session(
            engine, false,
            [&](const json& line) {
                if (line.contains("result")) resultLine = line.dump();
            },
            [](const std::string&) {}, dir.path());
        roundTrips.clear();
        lineBytes.clear();
        int cursor = 0;
        const int n = static_cast<int>(words.size());
        for (int k = 0; k < chunks; ++k) {
            const int start = std::clamp(cursor - 6, 0, n);
            const int end = std::clamp(cursor + 10, start, n);
            std::string window;
            for (int w = start; w < end; ++w) window += (window.empty() ? "" : " ") + words[w];
            const json request{{"op", "analyze"},
                               {"chunk_id", "s_" + std::to_string(k)},
                               {"audio_b64", audio},
                               {"audio_offset_ms", k * (chunkMs - overlapMs)},
                               {"language_code", "en-US"},
                               {"target_text", window},
                               {"transcript_window", window},
                               {"skip_asr", true},
                               {"edge_ms", overlapMs},
                               {"is_final", k + 1 == chunks},
                               {"target_scored_start_word", std::clamp(cursor - start, 0, end - start)},
                               {"live_context", {{"session", "s_"}, {"window_start", start}}}};
            const std::string line = request.dump();
            const auto t0 = std::chrono::steady_clock::now();
            session.handle(line);
            const json answer = json::parse(resultLine);
            const auto t1 = std::chrono::steady_clock::now();
            roundTrips.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            lineBytes.push_back(static_cast<double>(resultLine.size()));
            const json& debug = answer["result"]["phoneme_debug"];
            if (debug.contains("script_words_reached") && debug.value("script_confidence", 0.0) >= 0.15)
                cursor = std::max(cursor, std::min(start + debug["script_words_reached"].get<int>(),
                                                   cursor + chunkMs * 5 / 1000 + 3));
            else
                cursor = std::min(n, cursor + 5);
        }
    }
    const auto mean = [](const std::vector<double>& v, std::size_t from) {
        return std::accumulate(v.begin() + static_cast<std::ptrdiff_t>(from),
                               v.begin() + static_cast<std::ptrdiff_t>(from + 10), 0.0) /
               10.0;
    };
    const std::size_t last = roundTrips.size() - 10;
    state.counters["first10_ms"] = mean(roundTrips, 0);
    state.counters["last10_ms"] = mean(roundTrips, last);
    state.counters["last_over_first"] = mean(roundTrips, last) / mean(roundTrips, 0);
    state.counters["first10_KB"] = mean(lineBytes, 0) / 1024;
    state.counters["last10_KB"] = mean(lineBytes, last) / 1024;
}
BENCHMARK(BM_ScriptStreamFiveMinutes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tarvello::engine
