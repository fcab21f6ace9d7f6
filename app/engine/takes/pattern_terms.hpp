#pragma once
// The terms recurring error patterns are described in: window, severity, trend and the
// confusions behind them.

#include <string>
#include <vector>

namespace tarvello::app {

// The vocabulary that mined error patterns are described in. The miner and the confusion
// catalogue that fill these values live with the scoring and exercise code; the take records
// only carry them.

// The window a pattern was mined over.
enum class PatternScope { rollingDays };

enum class PatternSeverity { low, medium, high };

enum class TrendDirection { improving, flat, worsening };

// Where a pattern is heading, in score points per take.
struct PatternTrend {
    TrendDirection direction = TrendDirection::flat;
    double slope = 0.0;

    static PatternTrend flat() { return {}; }
    bool operator==(const PatternTrend&) const = default;
};

// Why speakers of one language miss a sound of another.
enum class ConfusionRuleType { missingInL1, nearMerger, allophoneMismatch };

// A word with the target sound and its counterpart with the substitute.
struct MinimalPairSeed {
    std::string word;
    std::string contrastWord;
    std::string wordIpa;
    std::string contrastIpa;

    bool operator==(const MinimalPairSeed&) const = default;
};

// One sound that speakers of a native language typically miss in the target language.
struct ConfusionEntry {
    std::string target;
    std::vector<std::string> substitutes;  // "∅" when the sound is dropped
    ConfusionRuleType ruleType = ConfusionRuleType::missingInL1;
    std::string explanation;
    double weight = 0.0;    // 0 to 1
    std::string sourceTag;  // "contrastive-inventory" or "contrastive-analysis"
    std::vector<MinimalPairSeed> seeds;

    bool operator==(const ConfusionEntry&) const = default;
};

}  // namespace tarvello::app
