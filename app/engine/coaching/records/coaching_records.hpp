#pragma once
// What coaching for one slipped sound is asked with (evidence), what it answers (content) and the
// key it is cached under, with their JSON forms.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/takes/pronunciation_patterns.hpp"

namespace tarvello::app {

enum class CoachingSource { builtIn, appleIntelligence, onnxWindows };
std::string coachingSourceName(CoachingSource source);
// builtIn for any other name.
CoachingSource coachingSourceFromName(const std::string& name);

// Bumped whenever templates or their inputs change shape, so older cached coaching is not reused.
inline constexpr std::int64_t kCoachingContentVersion = 2;

struct CoachingEvidence {
    std::string targetLanguage;  // base subtag
    std::string l1;              // base subtag
    // Base subtag of the interface language: the explanation is written in it.
    std::string readerLanguage;
    std::string targetPhone;
    std::vector<std::string> observedCandidates;
    std::vector<std::string> exampleWords;
    double confidence = 0.0;
    std::int64_t recurrence = 0;
    PatternSeverity severity = PatternSeverity::low;
    std::vector<MinimalPairSeed> minimalPairs;
    std::vector<std::string> allowedClaims;
    std::vector<std::string> doNotClaim;
    bool isElision = false;
    std::optional<std::string> currentWord;
    std::optional<std::string> currentWordExpectedIpa;
    std::optional<std::string> currentWordActualIpa;
    bool currentWordTargetSlipped = false;

    bool operator==(const CoachingEvidence&) const = default;

    // The target phone, then the observed candidates, each once.
    std::vector<std::string> allowedPhones() const;

    static CoachingEvidence fromPrioritized(const PrioritizedPattern& pattern, const std::string& currentWord,
                                            const std::string& heardIpa, const std::string& expectedIpa,
                                            const std::string& nativeLanguage,
                                            const std::string& targetLanguage,
                                            const std::string& readerLanguage);
};

// The instruction text sent with every evidence, before the line naming the language to write in.
extern const char* const kCoachingInstructions;

// The evidence as the engine's coaching feature reads it, keys in its fixed order.
nlohmann::ordered_json coachingEvidenceToWireJson(const CoachingEvidence& evidence);

struct CoachingMinimalPair {
    std::string expectedWord;
    std::string confusableWord;
    std::string expectedIpa;
    std::string confusableIpa;
    bool operator==(const CoachingMinimalPair&) const = default;
};

struct CoachingContent {
    std::string explanation;
    CoachingSource source = CoachingSource::builtIn;
    std::optional<std::string> modelName;
    std::vector<std::string> referencedPhones;  // insertion-ordered, each once
    std::vector<CoachingMinimalPair> minimalPairs;
    std::vector<std::string> drillWords;
    std::vector<std::string> drillSentences;
    bool operator==(const CoachingContent&) const = default;
};

nlohmann::ordered_json toJson(const CoachingMinimalPair& pair);
CoachingMinimalPair coachingMinimalPairFromJson(const nlohmann::ordered_json& json);
nlohmann::ordered_json toJson(const CoachingContent& content);
// Throws nlohmann::json::exception for a member of the wrong kind.
CoachingContent coachingContentFromJson(const nlohmann::ordered_json& json);

struct CoachingCacheKey {
    std::string l2Code;
    // The evidence is chosen for the learner's native language, so it is part of the key.
    std::string l1Code;
    // The content is written in the interface language: another one is another entry.
    std::string readerCode;
    std::string tokenNorm;
    std::string expectedIpaNorm;
    std::string targetPhone;
    CoachingSource source = CoachingSource::builtIn;
    std::int64_t contentVersion = kCoachingContentVersion;

    bool operator==(const CoachingCacheKey&) const = default;
    std::string toString() const;

    static CoachingCacheKey fromEvidence(const CoachingEvidence& evidence, CoachingSource source);
};

}  // namespace tarvello::app

template <>
struct std::hash<tarvello::app::CoachingCacheKey> {
    std::size_t operator()(const tarvello::app::CoachingCacheKey& key) const noexcept;
};
