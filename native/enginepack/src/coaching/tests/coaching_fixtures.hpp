#pragma once
// Evidence records the coaching tests share.

#include "coaching/coaching_records.hpp"

namespace tarvello::engine::testing {

// French /ʁ/ heard as /ʀ/: one pair, two example words, every optional absent.
inline CoachingEvidenceWire frenchREvidence() {
    CoachingEvidenceWire evidence;
    evidence.targetLanguage = "fr";
    evidence.targetPhone = "ʁ";
    evidence.observedCandidates = {"ʀ"};
    evidence.exampleWords = {"rue", "roue"};
    evidence.confidence = 0.82;
    evidence.recurrence = 4;
    evidence.severity = "medium";
    evidence.minimalPairs = {{"rue", "lu", "ʁy", "ly"}};
    evidence.allowedClaims = {"tongue position"};
    evidence.doNotClaim = {"native speaker"};
    return evidence;
}

}  // namespace tarvello::engine::testing
