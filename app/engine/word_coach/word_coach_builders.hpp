#pragma once

// The public ways to get a coached word, one per source: a word (or every flagged word) of a
// stored take, of the live take in progress, a single-word repair recording, or a word known
// only by its text and expected IPA. Each gathers its source's per-word lists and hands them
// to the word assembly. Pure, for the UI thread.

#include <QList>
#include <QString>

#include <chrono>
#include <map>
#include <optional>

#include "data/prosody/records/live_result.hpp"
#include "engine/takes/take_records.hpp"
#include "engine/word_coach/word_coach_assembly.hpp"

namespace tarvello::app {

struct CaptureCoachOptions {
    NearEquivalence nearEquivalent;  // empty: none
    bool preserveLength = false;
    bool projectOntoScript = true;
    PronunciationScoreThresholds thresholds;
};

// None when the index is outside the words the take reads as.
WordCoachDataPtr wordCoachDataForCapture(const Capture& take, const QString& defaultNativeLanguage,
                                         const QString& targetLanguage, int wordIndex,
                                         const CaptureCoachOptions& options = {});
QList<WordCoachDataPtr> wordCoachReviewItemsForCapture(const Capture& take,
                                                       const QString& defaultNativeLanguage,
                                                       const QString& targetLanguage,
                                                       const CaptureCoachOptions& options = {});

WordCoachDataPtr wordCoachDataForStitched(const QString& nativeLanguage, const StitchedResult& result,
                                          const QString& targetLanguage,
                                          const PronunciationScoreThresholds& thresholds,
                                          const std::optional<QString>& audioPath,
                                          std::optional<std::chrono::milliseconds> clipDuration,
                                          int wordIndex);
QList<WordCoachDataPtr> wordCoachReviewItemsForStitched(
    const QString& nativeLanguage, const StitchedResult& result, const QString& targetLanguage,
    const PronunciationScoreThresholds& thresholds, const std::optional<QString>& audioPath,
    std::optional<std::chrono::milliseconds> clipDuration);

struct RepairTakeOptions {
    std::optional<int> actualStressOrthoIndex;
    std::optional<QString> engineExpectedIpa;
    std::optional<int> engineWordScore;
    std::optional<QString> recognizedWord;
    RecordingQuality recordingQuality = RecordingQuality::ok;
    std::optional<StressMarker> stressMarker;
    std::map<QString, int> targetPhonemeScores;
};

// None for a blank word.
WordCoachDataPtr wordCoachDataForRepairTake(const QString& heardIpa,
                                            const QList<PhonemeAlignment>& alignments,
                                            const QString& expectedIpa, const QString& nativeLanguage,
                                            std::optional<int> fallbackScore, const QString& language,
                                            const std::optional<QString>& audioPath, const QString& word,
                                            const RepairTakeOptions& options = {});

// None for a blank word.
WordCoachDataPtr wordCoachDataForProposedWord(const QString& expectedIpa, const QString& nativeLanguage,
                                              const QString& language, const QString& word);

// The expected IPA a repair shows: the caller's unless the engine's differs from it in a way
// the learner would see.
QString _engineExpectedIpaForDisplay(const QString& engineExpectedIpa, const QString& callerExpectedIpa,
                                     const QString& language);

// The heard IPA with expected phones restored where the alignment clearly confirms them.
QString _actualIpaForTrustedAlignments(const QString& heardIpa, const QList<PhonemeAlignment>& alignments,
                                       const QString& expectedIpa, const QString& language);

}  // namespace tarvello::app
