#pragma once

// A word's 0–100 score from the engine's per-phoneme evidence: a base score (phoneme average,
// else the engine's word score, else a fallback) held down by evidence caps, so that a wrong,
// missing or weak sound, a stress mistake or a different word heard never shows a high score.
// The breakdown keeps every cap so views can say why.

#include <QList>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/prosody/records/phoneme_alignment.hpp"
#include "data/prosody/records/stress_marker.hpp"
#include "engine/takes/phoneme_diff.hpp"

namespace tarvello::app {

struct PronunciationScoreThresholds {
    int goodScore = 85;
    int nearScore = 70;
    int wordPassScore = 90;
    int wordNearScore = 75;
    int absentScore = 50;
    int weakSoundCapFloor = 65;
    int evidenceCapCeiling = 79;
    int wrongSoundCapFloor = 54;
    int stressMistakeCap = 79;
    double fullCapShare = 0.5;
    bool operator==(const PronunciationScoreThresholds&) const = default;

    std::optional<int> applyWordEvidenceCaps(std::optional<int> baseScore, int absentCount,
                                             bool hasStressMistake, std::optional<int> weakOrEngineCap,
                                             int mismatchCount, int phonemeCount) const;
    // A word the take left out: the score the engine gave it, else the absent score. Every view
    // of a left-out word reads it here, so the review, the coach and the drill rows agree.
    int leftOutWordScore(std::optional<int> engineWordScore) const;
    std::optional<int> capForMismatchCount(int count, int phonemeCount) const;
    std::optional<int> capForAbsentPhonemes(int count, int phonemeCount) const;
    std::optional<int> _capForAffectedShare(int affected, int floor, int ceiling, int total) const;
};

enum class WordPronunciationScoreSource { phonemeAverage, engineWordScore, fallbackScore, none };

enum class WordScoreCapKind { wrongSound, missedSound, weakSound, stress, engineWord };
// "Wrong sound", "Missed sound", "Weak sound", "Stress", "Different word heard".
std::string wordScoreCapLabel(WordScoreCapKind kind);
// Every kind but the weak sound is evidence against the word.
bool isEvidenceCap(WordScoreCapKind kind);

struct WordScoreCap {
    WordScoreCapKind kind = WordScoreCapKind::wrongSound;
    int value = 0;
    bool operator==(const WordScoreCap&) const = default;
};

struct WordPronunciationScoreBreakdown {
    std::optional<int> score;  // none: not scoreable
    WordPronunciationScoreSource source = WordPronunciationScoreSource::none;
    std::optional<int> engineWordScore;
    int targetMismatchCount = 0;
    std::optional<int> wrongSoundCap;
    std::optional<int> weakSoundCap;
    std::optional<int> engineWordCap;
    std::optional<int> missedSoundCap;
    std::optional<int> stressCap;
    bool operator==(const WordPronunciationScoreBreakdown&) const = default;

    // Lowest first; the weak-sound cap only when it set the score (all of them without a score).
    std::vector<WordScoreCap> activeCaps() const;
    // "Word score 67 — held back by wrong sound."
    std::string conciseExplanation() const;
};

struct WordScoreOptions {
    std::optional<int> engineWordScore;
    std::optional<int> fallbackScore;
    bool hasStressMistake = false;
    bool preserveLength = false;
    std::optional<std::string> promptWord;
    std::optional<std::string> recognizedWord;
};

WordPronunciationScoreBreakdown deriveWordScoreFromIpa(
    const std::string& heardIpa, const QList<PhonemeAlignment>& alignments, const std::string& expectedIpa,
    const NearEquivalence& nearEquivalent, const std::optional<std::string>& locale,
    const PronunciationScoreThresholds& thresholds, const WordScoreOptions& options = {});

struct WordScoreCounts {
    int absentCount = 0;
    bool differentWordHeard = false;
    std::optional<int> fallbackScore;
    bool hasStressMistake = false;
};

WordPronunciationScoreBreakdown deriveWordPronunciationScore(const QList<PhonemeAlignment>& alignments,
                                                             std::optional<int> engineWordScore,
                                                             int targetMismatchCount, int phonemeCount,
                                                             const PronunciationScoreThresholds& thresholds,
                                                             const WordScoreCounts& counts = {});

struct TakeWordScoreOptions {
    std::map<int, int> engineWordScores;
    QList<StressMarker> stressMarkers;
};

// Only words that get a score are in the map.
std::map<int, WordPronunciationScoreBreakdown> deriveWordPronunciationBreakdownsByWordIndex(
    const std::vector<std::string>& heardIpas, const QList<PhonemeAlignment>& alignments,
    const std::vector<std::string>& expectedIpas, const NearEquivalence& nearEquivalent, bool preserveLength,
    const std::string& locale, const PronunciationScoreThresholds& thresholds, int wordCount,
    const TakeWordScoreOptions& options = {});

// Nearest integer, halves away from zero, then clamped to 0..100.
int roundedScore(double value);

}  // namespace tarvello::app
