#pragma once
// Ranks mined error patterns for practice, using the confusion catalogue of the learner's pair.

#include <string>
#include <vector>

#include "engine/takes/pronunciation_patterns.hpp"

namespace tarvello::app {

struct PrioritizationResult {
    std::vector<PrioritizedPattern> patterns;
    bool isEmpty() const { return patterns.empty(); }
};

// Every pattern scored and ranked, most urgent first.
PrioritizationResult prioritizePatterns(const std::vector<PronunciationPattern>& patterns,
                                        const std::string& nativeLanguage, const std::string& targetLanguage);
// The score of one pattern against a catalogue, with the entry that matched it.
PrioritizedPattern scorePattern(const std::vector<ConfusionEntry>& catalogue,
                                const PronunciationPattern& pattern);
// Negative when `a` ranks before `b`.
int comparePrioritized(const PrioritizedPattern& a, const PrioritizedPattern& b);

}  // namespace tarvello::app
