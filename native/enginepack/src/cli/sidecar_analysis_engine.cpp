#include "cli/sidecar_analysis_engine.hpp"

#include "coaching/grammar.hpp"
#include "scoring/calibration.hpp"
#include "service/live_evidence_cache.hpp"
#include "service/script_ipa_cache.hpp"
#include "service/sidecar_service.hpp"
#include "wire/wire_coding.hpp"

namespace tarvello::engine {

namespace {

class SidecarAnalysisEngine : public AnalysisEngine {
  public:
    explicit SidecarAnalysisEngine(SidecarService::Config config) : service_(std::move(config)) {}

    std::optional<AnalyzeResult> analyzeChunk(const AnalyzeChunkRequest& request) override {
        SidecarService::AnalyzeChunkParams params;
        params.audioPath = request.audioPath;
        params.includeGrammar = request.includeGrammar;
        params.languageCode = request.languageCode;
        params.targetText = request.targetText;
        params.targetPronunciations = request.targetPronunciations;
        params.displayTargetText = request.displayTargetText;
        params.highPassHz = request.highPassHz;
        params.denoiseLevel = request.denoiseLevel;
        params.edgeLeadingMs = request.edgeLeadingMs;
        params.edgeTrailingMs = request.edgeTrailingMs;
        params.detectLanguage = request.detectLanguage;
        params.skipAsr = request.skipAsr;
        params.targetScoredStartWord = request.targetScoredStartWord;
        params.isOneShot = request.isOneShot;
        params.liveCache = request.useLiveCache ? &liveCache_ : nullptr;
        params.scriptIpas = request.useLiveCache ? &scriptIpas_ : nullptr;
        if (request.liveContext)
            params.liveContext = LiveContext{request.liveContext->session, request.liveContext->windowStart};
        params.audioOffsetMs = request.audioOffsetMs;
        params.isFinal = request.isFinal;
        params.onProgress = request.onProgress;
        return service_.analyzeChunk(params);
    }
    void warmup() override { service_.warmup(); }
    void ensureAsrReady() override { service_.warmupAsr(); }
    void ensurePhonemeReady() override { service_.warmupPhoneme(); }
    bool isAsrReady() const override { return service_.isAsrReady(); }
    bool isPhonemeReady() const override { return service_.isPhonemeReady(); }
    ModelBundleInfo modelInfo() const override { return service_.modelInfo(); }
    void setWarmupStageHandler(std::function<void(const std::string&, const std::string&)> handler) override {
        service_.setWarmupStageHandler(std::move(handler));
    }
    void shutdown() override { service_.shutdown(); }

  private:
    SidecarService service_;
    LiveEvidenceCache liveCache_;
    ScriptIpaCache scriptIpas_;  // a stream's script, phonemised once
};

}  // namespace

std::unique_ptr<AnalysisEngine> makeSidecarAnalysisEngine(const SidecarSettings& settings) {
    SidecarService::Config config;
    config.asrdBinaryPath = settings.asrdBinaryPath;
    config.phonemedBinaryPath = settings.phonemedBinaryPath;
    config.asrVariant = settings.asrVariant;
    config.grammarProvider =
        fromRawValue<GrammarProvider>(settings.grammarProvider).value_or(GrammarProvider::none);
    config.calibration = Calibration::phase3aDefaults();
    config.calibrationModelKey = settings.calibrationModelKey;
    return std::make_unique<SidecarAnalysisEngine>(std::move(config));
}

}  // namespace tarvello::engine
