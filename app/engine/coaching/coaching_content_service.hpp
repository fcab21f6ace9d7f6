#pragma once
// Which coaching the learner gets for a slipped sound: the on-device model's phrasing when it
// is enabled, answers and passes the validator; else the templated coaching when that passes;
// else one fixed safe sentence. Coaching never fails towards the learner.

#include <QFuture>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/coaching/coaching_validator.hpp"
#include "engine/coaching/llm_provider.hpp"
#include "engine/coaching/templated_coaching.hpp"

namespace tarvello::app {

inline constexpr const char* kCoachingSafeFallback =
    "Practice this sound slowly and listen closely as you repeat it.";
inline constexpr std::int64_t kCoachingPhraseLimitMs = 5'000;
inline constexpr const char* kAppleIntelligenceModelName = "Apple Intelligence";

// The model's explanation and at most two drill sentences; none when the answer says it is not
// available or has no explanation. Throws nlohmann::json::exception for an explanation that is
// not text or drill sentences that are not a list.
std::optional<std::pair<std::string, std::vector<std::string>>> coachingProseFromWireJson(
    const nlohmann::json& answer);

class CoachingLlmAdapter {
  public:
    virtual ~CoachingLlmAdapter() = default;
    virtual bool isEnabled() const = 0;
    virtual QFuture<std::optional<CoachingContent>> phrase(const CoachingEvidence& evidence) = 0;
};

class DisabledCoachingLlm final : public CoachingLlmAdapter {
  public:
    bool isEnabled() const override { return false; }
    QFuture<std::optional<CoachingContent>> phrase(const CoachingEvidence& evidence) override;
};

// Turns evidence into the wire JSON and asks the model for coaching over the engine channel.
class MethodChannelCoachingBridge {
  public:
    explicit MethodChannelCoachingBridge(const AppleIntelligenceLlmProvider& provider)
        : provider_(provider) {}
    QFuture<std::optional<nlohmann::json>> generate(const CoachingEvidence& evidence,
                                                    std::int64_t limitMs) const;

  private:
    AppleIntelligenceLlmProvider provider_;
};

// The model phrases the explanation and drill sentences; the sounds, pairs and practice words
// come from the templated coaching, so the model cannot invent them.
class AppleIntelligenceCoachingLlm final : public CoachingLlmAdapter {
  public:
    explicit AppleIntelligenceCoachingLlm(MethodChannelCoachingBridge bridge,
                                          const PhonemeCoachingAsset& asset = loadedPhonemeCoaching())
        : bridge_(std::move(bridge)), asset_(asset) {}
    bool isEnabled() const override { return true; }
    QFuture<std::optional<CoachingContent>> phrase(const CoachingEvidence& evidence) override;

  private:
    MethodChannelCoachingBridge bridge_;
    const PhonemeCoachingAsset& asset_;
};

class CoachingContentService {
  public:
    CoachingContentService(std::shared_ptr<CoachingLlmAdapter> adapter, TemplatedCoachingGenerator templated)
        : adapter_(std::move(adapter)), templated_(std::move(templated)) {}

    // Never fails.
    QFuture<CoachingContent> generate(const CoachingEvidence& evidence) const;
    // The templated coaching when it passes the validator, else the safe fallback.
    CoachingContent generateTemplated(const CoachingEvidence& evidence) const;

  private:
    std::shared_ptr<CoachingLlmAdapter> adapter_;
    TemplatedCoachingGenerator templated_;
    CoachingOutputValidator validator_;
};

// Shown when even the templated coaching is rejected: the general hint of the interface language,
// or the fixed sentence where the asset has none.
CoachingContent safeFallbackCoaching(const CoachingEvidence& evidence,
                                     const PhonemeCoachingAsset& asset = loadedPhonemeCoaching());

}  // namespace tarvello::app
