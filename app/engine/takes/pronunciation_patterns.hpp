#pragma once
// Recurring pronunciation errors mined from the takes of a rolling window, with their
// priority for practice.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/phoneme_families.hpp"
#include "engine/takes/pattern_terms.hpp"

namespace tarvello::app {

// A recurring error on one expected phone over a rolling window.
struct PronunciationPattern {
    std::string phone;
    PatternScope scope = PatternScope::rollingDays;
    std::int64_t hitCount = 0;           // flagged occurrences of the phone
    std::int64_t distinctWordCount = 0;  // distinct normalised words among them
    double captureShare = 0.0;           // share of the window's takes with a flagged occurrence
    PatternTrend trend;
    double confidence = 0.0;  // 0 to 1
    PatternSeverity severity = PatternSeverity::low;
    double recency = 0.0;                   // 0 to 1
    std::vector<std::string> exampleWords;  // newest first
    std::vector<std::int64_t> captureIds;   // newest first

    // The trouble family the phone belongs to, so patterns group like error aggregates do.
    PhonemeFamily family() const;
};

// A pattern ranked for practice; higher priority is more urgent.
struct PrioritizedPattern {
    PronunciationPattern pattern;
    double priority = 0.0;
    std::optional<ConfusionEntry> confusion;  // of the learner's language pair
};

}  // namespace tarvello::app
