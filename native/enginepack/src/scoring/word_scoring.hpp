#pragma once
// Heard-to-expected word scoring: the recognised phoneme tokens of a take are
// cut into the target's words by a global alignment, each word's distance from
// its expected tokens is measured, and differing words become accent markers.
// (phonemeEditDistance and tokensJoinTo live with the IPA comparison forms.)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "phonetics/phoneme_edit_distance.hpp"
#include "wire/analysis_result.hpp"
#include "wire/recognition_records.hpp"

namespace tarvello::engine::Scoring {

inline constexpr double substitutionFullCost = 1.0;
inline constexpr double substitutionNearCost = 0.4;
inline constexpr double gapCost = 0.9;

struct AlignedWord {
    std::string expected;  // expected tokens joined by single spaces
    std::string actual;    // heard tokens assigned to the word; empty when none
    std::int64_t editDistance = 0;
    bool operator==(const AlignedWord&) const = default;
};

struct AlignmentPair {
    std::optional<std::int64_t> expectedIndex;
    std::optional<std::int64_t> actualIndex;
    bool operator==(const AlignmentPair&) const = default;
};

struct WordRange {
    std::int64_t lowerBound = 0;
    std::int64_t upperBound = 0;  // exclusive
};

struct SpanScore {
    std::vector<std::string> actualWordIpas;  // one per target word, empty outside the range
    std::vector<AccentMarker> markers;
};

// The 11 near-equivalence classes, in index order.
const std::vector<std::vector<std::string>>& nearEquivalentClasses();
std::optional<std::size_t> nearEquivalentClass(const std::string& token);

double substitutionCost(const std::string& a, const std::string& b);

// Global alignment with the least total cost; ties prefer a substitution, then a
// skipped expected token. Searches a band of cells round the diagonal, moved
// onto the path found and widened while that path comes near the band's edge,
// so speech costs time and memory in proportion to its length; a cheaper
// alignment lying wholly outside the band would not be found.
std::vector<AlignmentPair> needlemanWunsch(const std::vector<std::string>& expected,
                                           const std::vector<std::string>& actual);

std::vector<AlignedWord> assignActualToWords(const std::vector<std::string>& expectedWordIpas,
                                             const std::string& actualIpa,
                                             const std::optional<std::string>& languageCode);

SpanScore scoreSpan(const std::vector<std::string>& words, const std::vector<std::string>& expectedWordIpas,
                    const std::string& actualIpa, WordRange range,
                    const std::optional<std::string>& languageCode);

// As scoreSpan, with what was heard of each word of the range already known (one text per
// word from range.lowerBound on): each word is measured against its own heard tokens.
SpanScore scoreHeardWords(const std::vector<std::string>& words,
                          const std::vector<std::string>& expectedWordIpas,
                          const std::vector<std::string>& heardWordIpas, WordRange range,
                          const std::optional<std::string>& languageCode);

std::vector<AccentMarker> accentMarkers(const std::vector<TranscriptWord>& transcriptWords,
                                        const std::vector<std::string>& expectedWordIpas,
                                        const std::string& actualIpa,
                                        const std::optional<std::string>& languageCode);

}  // namespace tarvello::engine::Scoring
