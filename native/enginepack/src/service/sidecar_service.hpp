#pragma once
// The engine's analysis service: one speech and one phoneme recogniser and the
// configuration; runs a take through recognition, phonemisation, alignment,
// scoring and the assembly of its result. Immutable after construction; any
// number of analyses may run on it at once (each sidecar is driven one request
// at a time by its supervisor).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "coaching/grammar.hpp"
#include "scoring/calibration.hpp"
#include "service/analysis_helpers.hpp"
#include "service/front_end.hpp"
#include "service/live_evidence_cache.hpp"
#include "service/recognizers.hpp"
#include "service/script_ipa_cache.hpp"
#include "service/sidecar_error.hpp"
#include "wire/analysis_result.hpp"
#include "wire/model_bundle.hpp"

namespace tarvello::engine {

class SidecarService : public AnalysisHelpers, public RecognitionFrontEnd {
  public:
    struct Config {
        std::string asrdBinaryPath;
        std::string phonemedBinaryPath;
        std::string asrVariant;
        GrammarProvider grammarProvider = GrammarProvider::none;
        CalibrationConfig calibration;
        std::string calibrationModelKey;  // base key; see calibrationModelKey()
    };

    // The parameters of one analysis; every caller sets each of them.
    struct AnalyzeChunkParams {
        std::filesystem::path audioPath;
        bool includeGrammar = false;
        std::string languageCode;
        std::optional<std::string> targetText;
        std::optional<std::vector<std::string>> targetPronunciations;
        bool displayTargetText = false;
        std::optional<double> highPassHz;  // absent, <= 0 or 80
        int denoiseLevel = 0;
        double edgeLeadingMs = 0;
        double edgeTrailingMs = 0;
        bool detectLanguage = false;
        bool skipAsr = false;
        std::int64_t targetScoredStartWord = 0;
        bool isOneShot = true;
        LiveEvidenceCache* liveCache = nullptr;  // the caller's; changed by the analysis
        ScriptIpaCache* scriptIpas = nullptr;    // the caller's; the target text's word IPAs
        std::optional<LiveContext> liveContext;
        std::int64_t audioOffsetMs = 0;
        bool isFinal = false;
        std::function<void(const std::string& stage)> onProgress;
    };

    using WarmupHandler = std::function<void(const std::string& model, const std::string& stage)>;

    // Progress stages of analyzeChunk, in order.
    static constexpr const char* stageDecodingAudio = "decoding_audio";
    static constexpr const char* stageAligningPhonemes = "aligning_phonemes";
    static constexpr const char* stageScoring = "scoring";
    static constexpr const char* stageCrossRefErrors = "cross_ref_errors";
    static constexpr const char* stageTrainingSuggestions = "training_suggestions";

    static constexpr double asrReadyTimeoutS = 420;
    static constexpr double asrRequestTimeoutS = 30;
    static constexpr double phonemeReadyTimeoutS = 240;
    static constexpr double phonemeRequestTimeoutS = 60;
    static constexpr std::size_t phonemeChunkSamples = 80000;  // 5 s at 16 kHz

    SidecarService(Config config, std::shared_ptr<AsrRecognizing> asr,
                   std::shared_ptr<PhonemeRecognizing> phoneme);
    // Builds an AsrdDaemon and a PhonemedDaemon from the binary paths; starts nothing.
    explicit SidecarService(Config config);
    ~SidecarService();  // shuts both recognisers down
    SidecarService(const SidecarService&) = delete;
    SidecarService& operator=(const SidecarService&) = delete;

    const Config& config() const { return config_; }
    bool isAsrReady() const;
    bool isPhonemeReady() const;
    bool isWarm() const;  // asks the phoneme recogniser only when speech is ready
    // Installed on each recogniser that reports stages; model is "asr" or "phoneme".
    void setWarmupStageHandler(WarmupHandler handler);
    void shutdown() noexcept;

    // Throws SidecarError, AudioPrep::AudioPrepError, or the phonemiser's error.
    AnalyzeResult analyzeChunk(const AnalyzeChunkParams& params) const;

    // Starts both recognisers in parallel; throws the first recogniser error
    // once both starts have ended.
    void warmup() const;
    void warmupAsr() const;
    void warmupPhoneme() const;
    ModelBundleInfo modelInfo() const;

    // The calibration entry that fits the preprocessing: the base key for "raw",
    // the hp80 key (when the table has it) for "hp80" and "hp80.spectral", else none.
    static std::optional<std::string> calibrationModelKey(const std::string& baseKey,
                                                          const std::string& preprocessingVersion,
                                                          const CalibrationConfig& calibration);

  private:
    Config config_;
    std::shared_ptr<AsrRecognizing> asr_;
    std::shared_ptr<PhonemeRecognizing> phoneme_;
};

}  // namespace tarvello::engine
