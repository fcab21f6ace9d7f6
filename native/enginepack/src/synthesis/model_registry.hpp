#pragma once
// Which models the engine reports, and the fixed numbers of reference-audio pacing.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "coaching/grammar.hpp"
#include "wire/model_bundle.hpp"
#include "wire/synthesis_records.hpp"

namespace tarvello::engine {

namespace ModelRegistry {

inline constexpr const char* bundleBrand = "PemberwickVantor";
inline constexpr const char* bundleVersion = "0.1";
inline constexpr const char* asrModelVersion = "0.1";
inline constexpr const char* pronunModelVersion = "0.1";
inline constexpr const char* coachModelVersion = "0.1";
inline constexpr const char* ttsModelVersion = "0.9";

inline constexpr float ttsReferencePace = 0.85f;
inline constexpr float ttsTeachingPaceFactor = 0.912f;
inline constexpr float ttsSystemBaseRate = 0.425f;
inline constexpr float ttsSentenceGapSeconds = 0.2f;
inline constexpr float ttsWordGroupGapSeconds = 0.03f;
inline constexpr float ttsEdgeSilenceThreshold = 0.01f;
inline constexpr float ttsEdgeGuardSeconds = 0.03f;
inline constexpr float ttsJoinFadeSeconds = 0.008f;

// Recogniser, pronunciation model, coach and speech synthesis, in that order.
ModelBundleInfo snapshot(GrammarProvider grammarProvider, const std::string& asrRuntime,
                         const std::string& pronunRuntime, const std::string& activeTtsModelId,
                         const std::optional<std::string>& activeTtsVoiceId,
                         const std::optional<std::string>& fallbackReason);

}  // namespace ModelRegistry

namespace TtsModelRegistry {

inline constexpr const char* automaticModelId = "automatic";
inline constexpr const char* appleModelId = "apple.avspeech";
const std::vector<std::string>& allModelIds();

struct Resolution {
    std::string modelId;
    std::optional<std::string> artifactId;
    std::string runtime;
    std::optional<std::string> fallbackReason;
    bool operator==(const Resolution&) const = default;
};

ModelInfo modelInfo(const std::string& activeModelId, const std::optional<std::string>& activeVoiceId,
                    const std::optional<std::string>& fallbackReason);

// The system-voice path: always the system voices; any id other than none, "",
// "automatic" or "apple.avspeech" (trimmed, exact) is "requested_model_unavailable".
Resolution resolve(const std::optional<std::string>& requestedModelId, const PronunciationTarget& target);

std::map<std::string, std::string> recommendation(const PronunciationTarget& target,
                                                  const std::string& platform);

}  // namespace TtsModelRegistry

}  // namespace tarvello::engine
