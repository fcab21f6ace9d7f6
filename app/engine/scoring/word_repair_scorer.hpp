#pragma once

// One take of the single-word repair panel: passed or failed on the word score and the scores
// of the word's target phones, and whether the panel should move on to a carrier phrase.

#include <QList>

#include <map>
#include <optional>
#include <string>

#include "data/prosody/records/phoneme_alignment.hpp"
#include "data/prosody/records/stress_marker.hpp"
#include "engine/scoring/feedback_profile.hpp"
#include "engine/scoring/recording_quality.hpp"
#include "engine/takes/take_enums.hpp"
#include "engine/takes/word_repair.hpp"

namespace tarvello::app {

// What the repair recorder took from the engine's result for the target word.
struct WordAttemptAnalysis {
    std::optional<std::string> heardIpa;
    std::optional<int> score;                  // 0..100
    std::map<std::string, int> phonemeScores;  // by expected phoneme symbol
    bool scoreable = false;
    std::string audioPath;
    std::optional<std::string> expectedIpa;
    QList<PhonemeAlignment> phonemes;
    std::optional<StressMarker> stressMarker;  // the word's first stress mistake
    RecordingQuality quality = RecordingQuality::ok;

    // Something was heard: IPA beyond white space, or a phoneme with a duration.
    bool recognized() const;
    bool operator==(const WordAttemptAnalysis&) const = default;
};

struct WordRepairScoringPolicy {
    PronunciationScoreThresholds thresholds;
    std::string language;
    NearEquivalence nearEquivalent;
    bool preserveLength = false;
    std::optional<int> passScore;
    std::optional<int> targetPhoneScore;
};

WordRepairScoringPolicy wordRepairScoringPolicyForProfile(const FeedbackDisplayProfile& profile,
                                                          const std::string& language);

enum class WordRepairPromptKind { isolated, carrierPhrase };

// What the learner is asked to say: the bare word, or a carrier phrase holding it.
struct WordRepairPrompt {
    WordRepairPromptKind kind = WordRepairPromptKind::isolated;
    std::string text;
    bool operator==(const WordRepairPrompt&) const = default;
};

struct WordRepairThresholds {
    int takePassScore = 90;
    int targetPhoneScore = 85;
};

struct WordRepairScore {
    WordRepairStatus status = WordRepairStatus::unscored;
    WordRepairPromptKind promptKind = WordRepairPromptKind::isolated;
    std::optional<std::string> carrierPhrase;
    std::optional<int> score;
    std::optional<std::string> heardIpa;
    std::optional<std::string> audioPath;
    std::map<std::string, int> targetPhonemeScores;
};

struct WordRepairScorer {
    WordRepairThresholds thresholds;

    // The seed's target phones are its `missedPhonemes`.
    WordRepairScore scoreAnalysis(const WordAttemptAnalysis& analysis, const WordRepairScoringPolicy& policy,
                                  const WordRepairPrompt& prompt, const WordRepairSeed& seed) const;
    bool shouldEscalate(const std::optional<std::string>& carrierPhrase, const WordRepairScore& score,
                        const WordRepairSeed& seed) const;
    bool isFunctionWord(const WordRepairSeed& seed) const;
    // Fewer than 5 phoneme tokens (the non-blank pieces of the expected IPA).
    bool isPhoneticallyShort(const WordRepairSeed& seed) const;
};

}  // namespace tarvello::app
