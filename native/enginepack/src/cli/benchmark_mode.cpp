// --benchmark <dir>: every WAV below a folder through one analysis service, one
// after the other, with per-stage timings and a summary table.
#include <chrono>
#include <future>

#include <nlohmann/json.hpp>

#include "cli/benchmark_table.hpp"
#include "cli/mode_context.hpp"

namespace tarvello::engine {

namespace {

double stageMs(const AnyCodable::Object& timing, const char* key) {
    auto it = timing.find(key);
    if (it == timing.end()) return 0;
    if (auto value = it->second.doubleValue()) return *value;
    if (auto value = it->second.intValue()) return static_cast<double>(*value);
    return 0;
}

AnyCodable::Object timingOf(const AnalyzeResult& result) {
    if (!result.phonemeDebug) return {};
    auto it = result.phonemeDebug->find("timing_ms");
    if (it == result.phonemeDebug->end()) return {};
    return it->second.objectValue().value_or(AnyCodable::Object{});
}

}  // namespace

int runBenchmark(ModeContext& context) {
    EngineIO& io = context.io;
    const std::string folder = context.commandLine.at(2);
    const bool noGrammar = context.commandLine.flag("--no-grammar");
    SidecarSettings settings = context.locator.settings(context.commandLine, !noGrammar);
    std::vector<std::filesystem::path> wavs = collectWavs(folder);
    if (wavs.empty()) {
        io.writeError("no .wav files under " + folder + "\n");
        return 1;
    }

    std::unique_ptr<AnalysisEngine> service = context.services.makeAnalysisEngine(settings);
    std::async(std::launch::async, [&] {
        std::vector<BenchmarkRow> rows;
        std::optional<double> coldStart;
        for (std::size_t i = 0; i < wavs.size(); ++i) {
            const std::string name = wavs[i].filename().string();
            AnalyzeChunkRequest request;
            request.audioPath = wavs[i];
            request.includeGrammar = !noGrammar;
            request.displayTargetText = true;
            request.isOneShot = true;
            const auto start = std::chrono::steady_clock::now();
            try {
                std::optional<AnalyzeResult> result = service->analyzeChunk(request);
                if (!result) throw std::runtime_error("no result");
                const double totalMs =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count();
                AnyCodable::Object timing = timingOf(*result);
                rows.push_back({name, totalMs, stageMs(timing, "asr"), stageMs(timing, "phoneme"),
                                stageMs(timing, "gop"), result->transcript});
                // The file name is escaped like the transcript: a quote in it must
                // not break the line.
                io.writeError("{\"fixture\":" + jsonString(name) +
                              ",\"total_ms\":" + nlohmann::json(totalMs).dump() +
                              ",\"transcript\":" + jsonString(result->transcript) + "}\n");
                if (i == 0) coldStart = totalMs;
            } catch (...) {
                io.writeError(name + ": error: " + currentErrorText() + "\n");
                rows.push_back({name, -1, 0, 0, 0, "<error>"});
            }
        }
        io.write(benchmarkTable(rows, coldStart));
    }).wait();
    try {
        service->shutdown();
    } catch (...) {
    }
    return 0;
}

}  // namespace tarvello::engine
