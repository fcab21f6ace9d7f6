#pragma once
// Coaching text on the on-device language model. The model writes only the
// explanation and practice sentences (a CoachingDraft); sounds, pairs and drill
// words come from CoachingAssembly. Every failure gives the unavailable reply.
// Calls block while the model works and may run on several threads at once.

#include <string>
#include <string_view>
#include <vector>

#include "coaching/coaching_records.hpp"
#include "coaching/system_language_model.hpp"

namespace tarvello::engine::AppleCoachGenerator {

namespace Availability {
inline constexpr std::string_view available = "available";
inline constexpr std::string_view deviceNotEligible = "device_not_eligible";
inline constexpr std::string_view notEnabled = "not_enabled";
inline constexpr std::string_view modelNotReady = "model_not_ready";
}  // namespace Availability

// What the model is asked to produce, by guided generation.
struct CoachingDraft {
    std::string explanation{};
    std::vector<std::string> drillSentences{};
    bool operator==(const CoachingDraft&) const = default;

    // Two properties, explanation then drillSentences, no description or guides.
    static GenerationSchema generationSchema();
    // Throws LanguageModelError when a property is missing or of the wrong kind.
    static CoachingDraft fromGeneratedContent(const GeneratedContent& content);
    GeneratedContent generatedContent() const;
};

// One of the four Availability texts; reasons the platform adds later read as
// "device_not_eligible".
std::string availabilityReason(const SystemLanguageModel& model = SystemLanguageModel::defaultModel());
bool isAvailable(const SystemLanguageModel& model = SystemLanguageModel::defaultModel());

// Never fails: an unavailable model, a failed or refused request and a blank
// explanation all give CoachingContentWire::unavailable().
CoachingContentWire generate(const CoachingEvidenceWire& evidence,
                             const SystemLanguageModel& model = SystemLanguageModel::defaultModel());

}  // namespace tarvello::engine::AppleCoachGenerator
