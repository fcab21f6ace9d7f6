#pragma once
// An analysis service that answers from a script: a result to return (or an
// error to throw), the progress stages to report, and a record of every call.

#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/analysis_engine.hpp"

namespace tarvello::engine::testing {

class FakeAnalysisEngine : public AnalysisEngine {
  public:
    std::optional<AnalyzeResult> result = AnalyzeResult{};
    std::optional<std::string> analyzeError;
    std::exception_ptr analyzeFailure;  // thrown as it is, before analyzeError
    std::optional<std::string> warmupError;
    std::vector<std::string> stages{"decoding_audio", "aligning_phonemes", "scoring"};
    bool asrReady = false;
    bool phonemeReady = false;
    // Runs inside analyzeChunk, e.g. to look at the staged file.
    std::function<void(const AnalyzeChunkRequest&)> duringAnalysis;

    std::vector<AnalyzeChunkRequest> requests;
    std::vector<std::string> warmups;  // "all", "asr", "phoneme"
    int shutdowns = 0;

    std::optional<AnalyzeResult> analyzeChunk(const AnalyzeChunkRequest& request) override {
        requests.push_back(request);
        if (duringAnalysis) duringAnalysis(request);
        for (const auto& stage : stages)
            if (request.onProgress) request.onProgress(stage);
        if (analyzeFailure) std::rethrow_exception(analyzeFailure);
        if (analyzeError) throw std::runtime_error(*analyzeError);
        return result;
    }
    void warmup() override {
        warmups.push_back("all");
        if (stageHandler) stageHandler("asr", "loading");
        if (warmupError) throw std::runtime_error(*warmupError);
        asrReady = phonemeReady = true;
    }
    void ensureAsrReady() override {
        warmups.push_back("asr");
        if (warmupError) throw std::runtime_error(*warmupError);
        asrReady = true;
    }
    void ensurePhonemeReady() override {
        warmups.push_back("phoneme");
        if (warmupError) throw std::runtime_error(*warmupError);
        phonemeReady = true;
    }
    bool isAsrReady() const override { return asrReady; }
    bool isPhonemeReady() const override { return phonemeReady; }
    ModelBundleInfo modelInfo() const override { return ModelBundleInfo{"Tarvello", "0.2.0", {}}; }
    void setWarmupStageHandler(std::function<void(const std::string&, const std::string&)> handler) override {
        stageHandler = std::move(handler);
    }
    void shutdown() override { ++shutdowns; }

    std::function<void(const std::string&, const std::string&)> stageHandler;
};

}  // namespace tarvello::engine::testing
