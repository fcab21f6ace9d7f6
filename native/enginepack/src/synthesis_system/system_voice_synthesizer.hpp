#pragma once
// The system voice: reference audio rendered with eSpeak NG's own voices
// (MBROLA voices left out), written as a 16 kHz mono WAV at teaching pace.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "synthesis_system/espeak_synthesis_binding.hpp"
#include "synthesis_system/system_voice_choice.hpp"

namespace tarvello::engine {

struct SystemRenderRequest {
    std::string text;
    std::string locale;
    std::optional<std::string> voiceId;  // an eSpeak identifier; an unknown one is ignored
    std::optional<float> rate;
    std::optional<float> paceScale;
    std::filesystem::path outPath;
};

struct SystemRenderResult {
    int64_t durationMs = 0;
    SystemVoiceChoice::SystemVoice voice;
    float systemRate = 0;
    std::optional<float> stretch;
};

class SystemVoiceSynthesizer {
  public:
    // The model id the engine reports for the system voice, kept for its peers.
    static constexpr const char* modelId = "apple.avspeech";
    static constexpr const char* displayName = "eSpeak NG";

    explicit SystemVoiceSynthesizer(EspeakSynthesisBinding& binding = EspeakSynthesisBinding::shared())
        : binding_(binding) {}

    // Throws EspeakLoadError when eSpeak NG cannot be loaded.
    std::vector<SystemVoiceChoice::SystemVoice> installedVoices() const;
    std::vector<SystemVoiceChoice::SystemVoice> listVoices(const std::string& locale) const;
    std::optional<SystemVoiceChoice::SystemVoice> bestVoice(const std::string& language) const;

    // Throws SynthesizerError (noVoiceForLocale, emptyAudio, writeFailed) and EspeakLoadError.
    SystemRenderResult render(const SystemRenderRequest& request) const;

  private:
    EspeakSynthesisBinding& binding_;
};

}  // namespace tarvello::engine
