#pragma once
// What the front end needs of the analysis service: one take or chunk in, one
// AnalyzeResult out, plus warm-up, readiness and the model report. The program
// wires the real service behind it; tests put a fake in.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/sidecar_settings.hpp"
#include "wire/analysis_result.hpp"
#include "wire/model_bundle.hpp"

namespace tarvello::engine {

// The live window a stream chunk belongs to; lets the service reuse evidence.
struct ChunkLiveContext {
    std::string session;
    std::int64_t windowStart = 0;
    bool operator==(const ChunkLiveContext&) const = default;
};

struct AnalyzeChunkRequest {
    std::filesystem::path audioPath;
    bool includeGrammar = true;
    std::string languageCode = "en-US";
    std::optional<std::string> targetText;
    std::optional<std::vector<std::string>> targetPronunciations;
    bool displayTargetText = true;
    std::optional<double> highPassHz;
    int denoiseLevel = 0;
    double edgeLeadingMs = 0;
    double edgeTrailingMs = 0;
    bool detectLanguage = false;
    bool skipAsr = false;
    std::int64_t targetScoredStartWord = 0;
    bool isOneShot = true;
    // Set only by the stream session, whose engine keeps the live evidence cache.
    bool useLiveCache = false;
    std::optional<ChunkLiveContext> liveContext;
    std::int64_t audioOffsetMs = 0;
    bool isFinal = false;
    // Called with each analysis stage ("decoding_audio", ...); from any thread.
    std::function<void(const std::string&)> onProgress;
};

class AnalysisEngine {
  public:
    virtual ~AnalysisEngine() = default;

    // Throws on failure; the exception's what() is the error's text. No value
    // means the analysis ended without a result.
    virtual std::optional<AnalyzeResult> analyzeChunk(const AnalyzeChunkRequest& request) = 0;
    // Starts both recognizers (in parallel); throws on failure.
    virtual void warmup() = 0;
    virtual void ensureAsrReady() = 0;
    virtual void ensurePhonemeReady() = 0;
    virtual bool isAsrReady() const = 0;
    virtual bool isPhonemeReady() const = 0;
    virtual ModelBundleInfo modelInfo() const = 0;
    // Receives ("asr" | "phoneme", stage) while a sidecar starts; from any thread.
    virtual void setWarmupStageHandler(
        std::function<void(const std::string&, const std::string&)> handler) = 0;
    // Ends the sidecars that were started: speech recognizer first.
    virtual void shutdown() = 0;
};

using AnalysisEngineFactory = std::function<std::unique_ptr<AnalysisEngine>(const SidecarSettings&)>;

}  // namespace tarvello::engine
