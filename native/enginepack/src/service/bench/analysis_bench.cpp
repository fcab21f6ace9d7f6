// One 30-second take through the analysis service with recognisers that answer
// at once with fixed scores: the wall time of the engine's own work (audio
// preparation, chunking, phonemisation, alignment, scoring, contours, timeline,
// trace and result assembly).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "audio/wav_writer.hpp"
#include "phonetics/espeak.hpp"
#include "service/sidecar_service.hpp"
#include "tests/fake_recognizers.hpp"
#include "testsupport/test_support.hpp"

namespace tarvello::engine {
namespace {

const char* const script =
    "The quick brown fox jumps over the lazy dog while the farmer watches from the gate. "
    "Every morning she walks along the river to the market and buys fresh bread and apples. "
    "In the evening the children read stories aloud before they go to sleep.";

void BM_AnalyzeThirtySecondTake(benchmark::State& state) {
    const tarvello::testing::TempFolder dir("tv-analysis-bench");
    const auto wav = dir / "take.wav";
    AudioPrep::writePcm16Wav(testing::speechLike(30.0), 16000, wav);
    std::string ipa;
    for (const auto& word : Espeak::textToWordIpas(script, "en-US")) ipa += (ipa.empty() ? "" : " ") + word;

    auto asr = std::make_shared<testing::FakeAsr>(Transcription{script, {}, "en", 0.99});
    auto phonemes = std::make_shared<testing::FakePhonemes>(ipa);
    SidecarService service({"", "", "large-v3-626mb", GrammarProvider::none, Calibration::phase3aDefaults(),
                            std::string(CalibrationConfig::defaultModelKey)},
                           asr, phonemes);
    SidecarService::AnalyzeChunkParams params;
    params.audioPath = wav;
    params.languageCode = "en-US";
    params.targetText = script;
    params.highPassHz = 80;
    (void)service.analyzeChunk(params);  // eSpeak NG loaded, fake replies memoised
    for (auto _ : state) benchmark::DoNotOptimize(service.analyzeChunk(params));
}
BENCHMARK(BM_AnalyzeThirtySecondTake)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::engine
