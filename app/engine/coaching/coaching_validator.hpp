#pragma once
// Checks coaching content against the evidence it was made for before the learner sees it.

#include <string>
#include <vector>

#include "engine/coaching/records/coaching_records.hpp"

namespace tarvello::app {

// The violations, in rule order; empty when the content may be shown.
struct CoachingValidation {
    std::vector<std::string> violations;
    bool operator==(const CoachingValidation&) const = default;
};

class CoachingOutputValidator {
  public:
    CoachingValidation validate(const CoachingContent& content, const CoachingEvidence& evidence) const;
    bool isValid(const CoachingContent& content, const CoachingEvidence& evidence) const {
        return validate(content, evidence).violations.empty();
    }
};

// The IPA cut into segments: a combining mark (U+0300–U+036F) joins the segment before it.
std::vector<std::string> ipaSegmentsOf(const std::string& ipa);
// Whether the phone is one whitespace-separated piece of the IPA, or else one of its segments.
bool ipaContainsPhone(const std::string& ipa, const std::string& phone);

}  // namespace tarvello::app
