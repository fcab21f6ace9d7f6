#pragma once
// The speech-provider protocol and its system-voice provider: the voices a
// target may be read with, and a render through the front door.
#include <optional>
#include <string>
#include <vector>

#include "synthesis_front/synthesizer.hpp"
#include "wire/synthesis_records.hpp"
#include "wire/wire_fields.hpp"

namespace tarvello::engine {

// One voice as a provider lists it.
struct TtsVoice {
    std::string id;
    std::string language;
    std::string name;
    std::string quality;  // "default", "enhanced" or "premium"
    bool operator==(const TtsVoice&) const = default;
};

template <>
struct RecordFields<TtsVoice> {
    using R = TtsVoice;
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("language", &R::language),
        field("name", &R::name),
        field("quality", &R::quality),
    };
};

// What a provider is asked to render.
struct TtsSynthesisRequest {
    std::string text;
    PronunciationTarget target;
    std::optional<std::string> requestedModelId{};
    std::optional<std::string> voiceId{};
    std::optional<float> rate{};
    std::optional<std::string> outPath{};
    bool operator==(const TtsSynthesisRequest&) const = default;
};

class TtsProvider {
  public:
    virtual ~TtsProvider() = default;
    virtual std::string modelId() const = 0;
    virtual std::vector<TtsVoice> listVoices(const PronunciationTarget& target) const = 0;
    // Prepares the provider for a target.
    virtual void warm(const PronunciationTarget& target) = 0;
    virtual SynthesizedAudio synthesize(const TtsSynthesisRequest& request) const = 0;
    // Releases what the provider holds.
    virtual void unload() noexcept = 0;
};

// The system voices (eSpeak NG) through a front door shared with its other users.
// It holds nothing of its own: warming and unloading have nothing to do.
class SystemVoiceTtsProvider final : public TtsProvider {
  public:
    explicit SystemVoiceTtsProvider(const Synthesizer& synthesizer) : synthesizer_(synthesizer) {}

    // "apple.avspeech", the id the engine's peers know the system voice by.
    std::string modelId() const override;
    // Every installed voice of the locale's language, other regions included, in
    // eSpeak NG's order. Throws EspeakLoadError when eSpeak NG cannot be loaded.
    std::vector<TtsVoice> listVoices(const PronunciationTarget& target) const override;
    void warm(const PronunciationTarget&) override {}
    // The front door with the request's text, target, model id, voice, rate and
    // output path; its result and errors pass through.
    SynthesizedAudio synthesize(const TtsSynthesisRequest& request) const override;
    void unload() noexcept override {}

  private:
    const Synthesizer& synthesizer_;
};

}  // namespace tarvello::engine
