#pragma once

// The decisions of the single-word repair panel that do not need a view: the practised token,
// the example's identity, the scoring policy under the learner's tolerance, the take record
// built from a scored take, the prompt after a take, the verdict of a take and the stages.

#include "engine/scoring/feedback_profile.hpp"
#include "engine/scoring/word_repair_scorer.hpp"
#include "engine/takes/practice_records.hpp"
#include "engine/takes/word_repair.hpp"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tarvello::app {

class SettingsStore;

// The text without a leading and a trailing run of white space and token punctuation, trimmed;
// punctuation inside the word stays.
std::string stripPracticeWordPunctuation(const std::string& text);

// "error-review:" + workspace (or "local") + ":" + source take id (or the practised token) +
// ":" + source word index (or 0).
QString wordRepairExampleSemanticKey(const WordRepairSeed& seed);

// The learner's tolerance (balanced without settings) for the language's profile.
FeedbackDisplayProfile measuredFeedbackProfile(const SettingsStore* settings,
                                               const std::string& languageCode);
WordRepairScoringPolicy measuredWordRepairPolicy(const SettingsStore* settings,
                                                 const std::string& languageCode);

enum class RepairStage { inspect, starting, recording, analyzing, compare, error };
const char* repairStageName(RepairStage stage);
// A take is under way: the recorder is cancelled when the panel goes.
inline bool repairStageBusy(RepairStage stage) {
    return stage == RepairStage::starting || stage == RepairStage::recording ||
           stage == RepairStage::analyzing;
}

// The record a scored take is saved as; the store numbers it.
WordRepairAttempt repairAttemptFromScore(const WordRepairSeed& seed, const std::string& sessionId,
                                         const WordRepairPrompt& prompt, const WordRepairScore& score,
                                         const WordAttemptAnalysis& analysis, const QDateTime& now);

// The bare word as the learner's first prompt.
WordRepairPrompt isolatedRepairPrompt(const WordRepairSeed& seed);

// The prompt after a take: a carrier take always returns to the bare word; a failing bare take
// of a short or function word escalates to the trimmed carrier text (once, for one take).
WordRepairPrompt repairPromptAfterTake(const WordRepairPrompt& current, const WordRepairScore& score,
                                       const WordRepairScorer& scorer,
                                       const std::optional<std::string>& carrierText,
                                       const WordRepairSeed& seed);

// The stored takes of the session as the panel shows them: numbered 1, 2, 3 … in order.
std::vector<WordRepairAttempt> renumberedRepairAttempts(std::vector<WordRepairAttempt> attempts);

// What the correction row says of the selected take.
enum class RepairVerdict { passed, keepPracticing, recognizedUnscored, unheard };
enum class RepairVerdictTone { good, near, off, muted };
struct RepairVerdictLook {
    RepairVerdict verdict;
    RepairVerdictTone tone;
    bool operator==(const RepairVerdictLook&) const = default;
};
// A failed take is off below the profile's amber floor (its word near score), near from it.
RepairVerdictLook repairVerdictFor(WordRepairStatus status, std::optional<std::int64_t> score,
                                   bool recognized, const FeedbackDisplayProfile& profile);

// A phoneme chip's value: the score moved by the offset, kept inside 0..100.
int phonemeDeltaValue(std::int64_t score, int offset);

}  // namespace tarvello::app
