#pragma once

// What the screens show of the learner's recent errors: sounds grouped by phoneme family, the
// words most often wrong with a five-day trend, and recurring grammar patterns. Pure functions over
// decoded rows (newest first); the ErrorLibrary reads the rows and calls them.

#include <QDateTime>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/phoneme_families.hpp"
#include "data/word_aggregate.hpp"
#include "engine/dao/error_rows.hpp"

namespace tarvello::app {

// The errors of one sound.
struct PhonemeAggregate {
    std::string phoneme;
    PhonemeFamily family = PhonemeFamily::other;
    std::int64_t count = 0;
    QDateTime lastSeen;
    std::vector<std::string> exampleWords;  // at most 3 distinct tokens, newest first

    std::optional<std::string> hint() const;
    bool operator==(const PhonemeAggregate&) const = default;
};

struct GrammarExample {
    std::string original;  // never empty
    std::string corrected;
    bool operator==(const GrammarExample&) const = default;
};

// The grammar errors that share one summary.
struct GrammarPattern {
    std::string summary;
    std::int64_t count = 0;
    QDateTime lastSeen;
    std::vector<GrammarExample> examples;  // at most 3
    std::string explanation;
    bool operator==(const GrammarPattern&) const = default;
};

// Every family is a key, in family order (the enumeration's order).
using PhonemeFamilyMap = std::map<PhonemeFamily, std::vector<PhonemeAggregate>>;

struct ErrorOverview {
    PhonemeFamilyMap byFamily;
    std::vector<WordAggregate> topWords;
    std::vector<GrammarPattern> grammarPatterns;

    // Every sound of every family, highest count first.
    std::vector<PhonemeAggregate> topSounds() const;
    std::int64_t totalWords() const { return static_cast<std::int64_t>(topWords.size()); }
    std::int64_t totalSounds() const;
    std::int64_t totalGrammar() const;
    bool operator==(const ErrorOverview&) const = default;
};

struct ErrorFrequency {
    std::string token;
    std::int64_t count = 0;
    bool operator==(const ErrorFrequency&) const = default;
};

// The error windows the aggregates read.
inline constexpr std::chrono::seconds kErrorAggregateWindow{2'592'000};  // 30 days

PhonemeFamilyMap aggregateByFamily(const std::vector<AggregateRow>& rows,
                                   const std::optional<std::string>& languageCode);
// Keeps the `limit` sounds with the highest counts across all families, each in its own family.
PhonemeFamilyMap limitByFamily(const PhonemeFamilyMap& byFamily, std::optional<int> limit);
std::vector<WordAggregate> aggregateTopWords(const std::vector<AggregateRow>& rows, std::int64_t nowMs,
                                             const std::optional<std::string>& languageCode,
                                             bool includeFunctionWords, int limit);
std::vector<GrammarPattern> aggregateGrammarPatterns(const std::vector<AggregateRow>& rows, int limit);
// The three tokens with the most errors (per token and kind), ties by token.
std::vector<ErrorFrequency> topFrequencies(const std::vector<AggregateRow>& rows);

}  // namespace tarvello::app
