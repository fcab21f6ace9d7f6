// Throughput of one 10-second request through phonemed's whole request path (base64 in, ONNX Runtime
// inference on a generated CTC model, half-precision logits and base64 out), as seconds of audio per wall
// second. Needs QUINDLE_ONNXRUNTIME_LIBRARY (or an installed runtime) and python3-onnx for the model.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/base64.hpp"
#include "common/float16.hpp"
#include "engine/phoneme_engine.hpp"
#include "main/daemon.hpp"
#include "testsupport/test_support.hpp"

namespace {

using namespace tarvello::phonemed;
namespace fs = std::filesystem;

// The sample count serves both the request builder and the throughput counter, so the two stay in
// step if the length changes.
constexpr int64_t kSamples = 160000;  // 10 s at 16 kHz

// Builds a one-model bundle in dir. The script is expected to leave <kind>.onnx there, and the
// rename to model.onnx is what lets detectLayout find it: with no manifest.json it looks for that
// name alone.
void makeBundle(const std::string& dir, const std::string& kind) {
    const char* python = std::getenv("TARVELLO_PYTHON");
    // The script path and folder are quoted for the shell and kind is not, so kind has to stay a
    // plain word such as flex or half.
    const std::string command = std::string(python != nullptr ? python : "/usr/bin/python3") + " '" +
                                TV_PHONEMED_MODEL_SCRIPT + "' '" + dir + "' " + kind;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("model generation failed");
    fs::rename(dir + "/" + kind + ".onnx", dir + "/model.onnx");
    tarvello::testing::writeFile(dir + "/vocab.json",
                                 R"({"vocab":["<pad>","|","a","b","c","d","e","f"],"blank_token_id":0})");
}

// The signal is a staircase that holds each level for 320 samples, one model frame stride, and
// repeats after 8 levels. Sample 640 gives 640 / 320 = 2, so 0.2; sample 2560 is back at 0.0.
std::string tenSecondRequest() {
    std::vector<float> samples(kSamples);
    for (int64_t i = 0; i < kSamples; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<float>((i / 320) % 8) / 10;
    // The raw float bytes are encoded in host byte order: 160000 samples are 640000 bytes, which
    // become 853336 base64 characters.
    return nlohmann::json{
        {"req_id", "bench"},
        {"input_values_b64", tarvello::common::base64Encode({reinterpret_cast<const uint8_t*>(samples.data()),
                                                             samples.size() * sizeof(float)})}}
        .dump();
}

// Model generation, engine loading and request building happen before the loop, so only
// handleRequest is timed.
void runRequests(benchmark::State& state, const std::string& kind) {
    const tarvello::testing::TempFolder folder("tv-phonemed-bench");
    const std::string dir = folder.path().string();
    makeBundle(dir, kind);
    PhonemeCoreMLEngine engine(dir, {}, {});
    const std::string line = tenSecondRequest();
    for (auto _ : state) {
        std::string out = handleRequest(engine, line);
        benchmark::DoNotOptimize(out);
        // An error reply comes back as ordinary text and would otherwise count as a very fast
        // request. SkipWithError does not leave the loop by itself, hence the break.
        if (out.find("\"error\"") != std::string::npos) {
            state.SkipWithError(out.c_str());
            break;
        }
    }
    // Each iteration stands for 160000 / 16000 = 10 seconds of audio, and kIsRate divides the sum
    // by the measured time: 50 iterations in 2 seconds report 250.
    state.counters["audio_s_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kSamples / 16000.0, benchmark::Counter::kIsRate);
}

void BM_TenSecondRequestFlexible(benchmark::State& state) {
    runRequests(state, "flex");
}
void BM_TenSecondRequestHalfLogits(benchmark::State& state) {
    runRequests(state, "half");
}
BENCHMARK(BM_TenSecondRequestFlexible)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenSecondRequestHalfLogits)->Unit(benchmark::kMillisecond);

// The logits of 10 s of a real 392-token vocabulary: 500 frames.
void BM_LogitsToHalf(benchmark::State& state) {
    std::vector<float> logits(500 * 392);
    // The values cycle through 97 steps from -12.0 to about 23.5, giving the conversion mixed
    // signs and magnitudes rather than one constant.
    for (std::size_t i = 0; i < logits.size(); ++i) logits[i] = static_cast<float>(i % 97) * 0.37f - 12.0f;
    std::vector<uint16_t> halves(logits.size());
    for (auto _ : state) {
        tarvello::common::floatsToHalves(logits.data(), logits.size(), halves.data());
        benchmark::DoNotOptimize(halves.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(logits.size()));
}
BENCHMARK(BM_LogitsToHalf);

}  // namespace
