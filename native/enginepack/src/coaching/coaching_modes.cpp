/*
 * Turns each coaching request into a status and two finished texts, leaving all writing and
 * exiting to the caller. Generation runs decode, generate, encode in that order, and the failing
 * end decides the status.
 */
#include "coaching/coaching_modes.hpp"

#include "coaching/apple_coach_generator.hpp"
#include "coaching/coaching_wire_codec.hpp"

namespace tarvello::engine::CoachingModes {

ModeOutput coachingAvailable(const SystemLanguageModel& model) {
    return {0, AppleCoachGenerator::isAvailable(model) ? "true\n" : "false\n", {}};
}

ModeOutput coachingAvailability(const SystemLanguageModel& model) {
    return {0, AppleCoachGenerator::availabilityReason(model) + "\n", {}};
}

ModeOutput generateCoachingJson(std::string_view standardInput, const SystemLanguageModel& model) {
    CoachingEvidenceWire evidence;
    try {
        // Unreadable evidence returns from the handler below, so the model is not asked in that
        // case.
        evidence = CoachingWireCodec::decodeEvidence(standardInput);
    } catch (const std::exception& error) {
        return {2, {}, std::string("engined --generate-coaching-json bad request: ") + error.what() + "\n"};
    }
    auto content = AppleCoachGenerator::generate(evidence, model);
    try {
        // The encoder ends without a newline, so the line break is added here.
        return {0, CoachingWireCodec::encodeContent(content) + "\n", {}};
    } catch (const std::exception& error) {
        return {1, {}, std::string("engined --generate-coaching-json encode failed: ") + error.what() + "\n"};
    }
}

}  // namespace tarvello::engine::CoachingModes
