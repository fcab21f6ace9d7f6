#pragma once
// The coaching records: the evidence the App sends about one sound that keeps
// slipping, and the coaching content the engine answers with. The same JSON is
// read by the App, so keys, types and optionality are a contract.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "wire/wire_coding.hpp"

namespace tarvello::engine {

struct CoachingMinimalPairWire {
    std::string expectedWord{};
    std::string confusableWord{};
    std::string expectedIpa{};
    std::string confusableIpa{};
    bool operator==(const CoachingMinimalPairWire&) const = default;
};

struct CoachingEvidenceWire {
    std::string targetLanguage{};
    std::optional<std::string> l1{};
    std::string targetPhone{};
    std::vector<std::string> observedCandidates{};
    std::vector<std::string> exampleWords{};
    double confidence = 0;
    std::int64_t recurrence = 0;
    std::string severity{};  // any word; the App sends "low", "medium" or "high"
    bool isElision = false;
    std::optional<std::string> currentWord{};
    std::optional<std::string> currentWordExpectedIpa{};  // for the model's reasoning only
    std::optional<std::string> currentWordActualIpa{};    // for the model's reasoning only
    std::optional<bool> currentWordTargetSlipped{};
    std::optional<std::string> instructions{};
    std::vector<CoachingMinimalPairWire> minimalPairs{};
    // Carried with the record; neither the prompt nor the generator reads them.
    std::vector<std::string> allowedClaims{};
    std::vector<std::string> doNotClaim{};
    bool operator==(const CoachingEvidenceWire&) const = default;
};

struct CoachingContentWire {
    bool available = false;
    std::string explanation{};
    std::vector<std::string> referencedPhones{};
    std::vector<CoachingMinimalPairWire> minimalPairs{};
    std::vector<std::string> drillWords{};
    std::vector<std::string> drillSentences{};
    bool operator==(const CoachingContentWire&) const = default;

    // The reply whenever no coaching can be generated: not available, nothing in it.
    static CoachingContentWire unavailable();
};

template <>
struct RecordFields<CoachingMinimalPairWire> {
    using R = CoachingMinimalPairWire;
    static constexpr auto fields = std::tuple{
        field("expected_word", &R::expectedWord),
        field("confusable_word", &R::confusableWord),
        field("expected_ipa", &R::expectedIpa),
        field("confusable_ipa", &R::confusableIpa),
    };
};

template <>
struct RecordFields<CoachingEvidenceWire> {
    using R = CoachingEvidenceWire;
    static constexpr auto fields = std::tuple{
        field("target_language", &R::targetLanguage),
        field("l1", &R::l1),
        field("target_phone", &R::targetPhone),
        field("observed_candidates", &R::observedCandidates),
        field("example_words", &R::exampleWords),
        field("confidence", &R::confidence),
        field("recurrence", &R::recurrence),
        field("severity", &R::severity),
        field("is_elision", &R::isElision),
        field("current_word", &R::currentWord),
        field("current_word_expected_ipa", &R::currentWordExpectedIpa),
        field("current_word_actual_ipa", &R::currentWordActualIpa),
        field("current_word_target_slipped", &R::currentWordTargetSlipped),
        field("instructions", &R::instructions),
        field("minimal_pairs", &R::minimalPairs),
        field("allowed_claims", &R::allowedClaims),
        field("do_not_claim", &R::doNotClaim),
    };
};

template <>
struct RecordFields<CoachingContentWire> {
    using R = CoachingContentWire;
    static constexpr auto fields = std::tuple{
        field("available", &R::available),
        field("explanation", &R::explanation),
        field("referenced_phones", &R::referencedPhones),
        field("minimal_pairs", &R::minimalPairs),
        field("drill_words", &R::drillWords),
        field("drill_sentences", &R::drillSentences),
    };
};

TV_WIRE_EXTERN_CODING(CoachingMinimalPairWire)
TV_WIRE_EXTERN_CODING(CoachingEvidenceWire)
TV_WIRE_EXTERN_CODING(CoachingContentWire)

}  // namespace tarvello::engine
