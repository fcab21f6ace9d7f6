#pragma once
// The one entry of reference-audio synthesis: resolves the accent route, renders
// with a neural voice or the system voice (eSpeak NG), and caches every WAV
// under a key over everything that shapes it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scoring/tts_render_segment.hpp"
#include "synthesis/neural_tts_error.hpp"
#include "synthesis/neural_tts_model.hpp"
#include "synthesis/tts_input.hpp"
#include "synthesis_routes/accent_route_resolution.hpp"
#include "synthesis_system/synthesizer_error.hpp"
#include "synthesis_system/system_voice_synthesizer.hpp"
#include "wire/synthesis_records.hpp"

namespace tarvello::engine {

struct SynthesizedAudio {
    std::string wavPath;
    int64_t durationMs = 0;
    std::string voiceId;
    std::string locale;
    std::string ttsModelId;
    std::optional<std::string> ttsArtifactId;
    std::optional<std::string> fallbackReason;
    std::string cacheKey;
    std::string cacheDirectory;
    std::vector<TtsRenderSegment> segments;
    TtsBackend nativeBackend = TtsBackend::system;
    TtsInputMode inputMode = TtsInputMode::text;
    std::optional<std::string> personaId;
    std::optional<std::string> systemVoiceQuality;
    std::optional<std::string> ttsRouteId;
    std::optional<std::string> ttsRouteVersion;
    std::optional<std::string> ttsCertificationVersion;
    std::optional<std::string> resolvedStyleId;
    std::optional<std::string> styleSha256;
};

struct SynthesisOptions {
    std::optional<std::string> requestedModelId{};
    std::optional<std::string> ttsModelDir{};
    std::optional<std::string> ttsArtifactId{};
    std::optional<std::string> voiceId{};
    std::optional<float> rate{};
    std::optional<float> paceScale{};
    std::optional<std::string> authoredPhonemes{};
    std::optional<std::string> personaId{};
    std::optional<std::string> ttsAuditStyleId{};
    bool allowExperimentalAccentRoutes = false;
    std::optional<std::string> outPath{};
};

// What a neural render gets; it renders, caches and reports, or throws.
struct NeuralRenderCall {
    NeuralTtsModel model;
    std::string text;
    PronunciationTarget target;
    std::string modelDir;
    std::optional<std::string> artifactId;
    std::optional<float> rate, paceScale;
    std::optional<std::string> authoredPhonemes, personaId, styleId;
    std::optional<TtsAccentRouteRegistry::Route> route;
    std::optional<std::string> outPath;
    std::filesystem::path cacheDirectory;
};
using NeuralRenderer = std::function<SynthesizedAudio(const NeuralRenderCall&)>;

class Synthesizer {
  public:
    // No folder: the per-user cache folder "reference-tts". No neural renderer:
    // the engine's own (NeuralRender::renderer()).
    explicit Synthesizer(std::optional<std::filesystem::path> cacheDirectory = std::nullopt,
                         NeuralRenderer neuralRenderer = nullptr,
                         SystemVoiceSynthesizer systemVoice = SystemVoiceSynthesizer());

    const std::filesystem::path& cacheDirectory() const { return cacheDirectory_; }

    // Throws SynthesizerError, NeuralTtsError (invalidPace), std::filesystem::filesystem_error
    // and EspeakLoadError (eSpeak NG missing).
    SynthesizedAudio synthesize(const std::string& text, const PronunciationTarget& target,
                                const SynthesisOptions& options) const;
    // The same for a bare locale: its target without an accent, the system voices' options only.
    SynthesizedAudio synthesize(const std::string& text, const std::string& locale,
                                const std::optional<std::string>& voiceId = std::nullopt,
                                std::optional<float> rate = std::nullopt,
                                std::optional<float> paceScale = std::nullopt,
                                const std::optional<std::string>& outPath = std::nullopt) const;

    const SystemVoiceSynthesizer& systemVoices() const { return systemVoice_; }

    static std::string neuralFallbackReason(const std::exception& error);

  private:
    SynthesizedAudio systemVoice(const std::string& text, const PronunciationTarget& target,
                                 const SynthesisOptions& options,
                                 const std::optional<TtsAccentRouteRegistry::Route>& route,
                                 const std::optional<std::string>& modelName,
                                 const std::optional<std::string>& carriedReason) const;

    std::filesystem::path cacheDirectory_;
    NeuralRenderer neuralRenderer_;
    SystemVoiceSynthesizer systemVoice_;
};

}  // namespace tarvello::engine
