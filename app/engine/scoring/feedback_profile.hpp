#pragma once

// What the learner's feedback tolerance means for one target language: the score thresholds,
// the family's likely false positives and near-equivalence test, and whether it contrasts length.

#include <string>

#include "data/display_modes/display_modes.hpp"
#include "engine/scoring/phoneme_equivalence.hpp"
#include "engine/scoring/word_pronunciation_score.hpp"

namespace tarvello::app {

// "ru" has its own relaxed and balanced sets; strict is the default set everywhere.
PronunciationScoreThresholds pronunciationScoreThresholdsFor(const std::string& family,
                                                             FeedbackTolerance tolerance);

// What a drill judges one drilled sound by: the given thresholds, with the near line no lower than
// the most lenient one the shared sets draw. A language's lower line suits its words, whose scores
// gather low; a drilled sound scored below it was said as another sound, in every language.
PronunciationScoreThresholds drillSoundThresholds(PronunciationScoreThresholds thresholds);

struct FeedbackDisplayProfile {
    std::string family;
    PronunciationScoreThresholds thresholds;
    PhoneTable likelyFalsePositives;
    NearEquivalence nearEquivalence;
    bool contrastsLength = false;
    FeedbackTolerance tolerance = FeedbackTolerance::balanced;

    // By the primary subtag of the tag.
    static FeedbackDisplayProfile forLanguage(const std::string& languageTag, FeedbackTolerance tolerance);
    // None under the strict tolerance.
    NearEquivalence scoringNearEquivalence() const;
};

}  // namespace tarvello::app
