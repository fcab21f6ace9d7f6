#pragma once
// The analysis service's view of its two recognisers: a speech recogniser that
// turns a WAV file into words, a phoneme recogniser that turns samples into
// frame scores, and the optional warm-up stage reports of either. The engine's
// implementations are the sidecar supervisors; tests use fakes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/any_codable.hpp"
#include "wire/recognition_records.hpp"

namespace tarvello::engine {

// Stage names the recognisers report while they start; any other text a sidecar
// sends is passed on as it came.
namespace WarmupStage {
inline constexpr const char* unpacking = "unpacking";
inline constexpr const char* loading = "loading";
inline constexpr const char* optimizing = "optimizing";
inline constexpr const char* ready = "ready";
}  // namespace WarmupStage

using JsonObject = std::map<std::string, AnyCodable>;

// What the engine keeps of the phoneme recogniser's ready banner.
struct PhonemeReadyPayload {
    std::vector<std::string> vocab{};  // tokens by id
    std::int64_t blankTokenId = 0;
    JsonObject raw{};  // every key of the banner as received
    bool operator==(const PhonemeReadyPayload&) const = default;
};

// One phoneme recognition.
struct PhonemeRecognizeResponse {
    std::string ipa{};
    LogitsBuffer logits{0, 0, {}};
    std::vector<std::int32_t> predictedIds{};
    double frameRate = 0;  // frames per second
    JsonObject raw{};      // every key of the reply as received
};

using WarmupStageHandler = std::function<void(const std::string& stage)>;

class WarmupStageReporting {
  public:
    virtual ~WarmupStageReporting() = default;
    // Called synchronously, on the starting thread, while the recogniser starts.
    virtual void setOnWarmupStage(WarmupStageHandler handler) = 0;
};

class AsrRecognizing {
  public:
    virtual ~AsrRecognizing() = default;
    virtual bool isReady() = 0;
    virtual void ensureReady() = 0;
    virtual Transcription transcribe(const std::filesystem::path& audioPath, const std::string& languageCode,
                                     bool detectLanguage) = 0;
    virtual void shutdown() noexcept = 0;
};

class PhonemeRecognizing {
  public:
    virtual ~PhonemeRecognizing() = default;
    virtual bool isReady() = 0;
    virtual std::optional<PhonemeReadyPayload> readyPayload() const = 0;
    virtual PhonemeReadyPayload ensureReady() = 0;
    // 16 kHz mono samples.
    virtual PhonemeRecognizeResponse recognize(const std::vector<float>& samples) = 0;
    virtual void shutdown() noexcept = 0;
};

}  // namespace tarvello::engine
