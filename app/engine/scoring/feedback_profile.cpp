#include "engine/scoring/feedback_profile.hpp"

#include <QString>

#include <algorithm>

#include "engine/takes/word_occurrence_builder.hpp"
#include "util/ipa/language_code.hpp"

namespace tarvello::app {

PronunciationScoreThresholds pronunciationScoreThresholdsFor(const std::string& family,
                                                             FeedbackTolerance tolerance) {
    const bool ru = family == "ru";
    switch (tolerance) {
        case FeedbackTolerance::relaxed:
            return ru ? PronunciationScoreThresholds{55, 20, 72, 55, 60, 75, 85, 60, 85, 0.75}
                      : PronunciationScoreThresholds{65, 40, 75, 62, 60, 75, 85, 60, 85, 0.6};
        case FeedbackTolerance::balanced:
            return ru ? PronunciationScoreThresholds{65, 25, 80, 50, 55, 70, 80, 55, 80, 0.65}
                      : PronunciationScoreThresholds{75, 50, 82, 62, 55, 70, 80, 55, 80, 0.5};
        case FeedbackTolerance::strict:
            break;
    }
    return PronunciationScoreThresholds{};
}

PronunciationScoreThresholds drillSoundThresholds(PronunciationScoreThresholds thresholds) {
    static const int floor =
        pronunciationScoreThresholdsFor(std::string(), FeedbackTolerance::relaxed).nearScore;
    thresholds.nearScore = std::max(thresholds.nearScore, floor);
    return thresholds;
}

FeedbackDisplayProfile FeedbackDisplayProfile::forLanguage(const std::string& languageTag,
                                                           FeedbackTolerance tolerance) {
    FeedbackDisplayProfile p;
    p.family = baseLanguageCode(QString::fromStdString(languageTag), QString()).toStdString();
    p.thresholds = pronunciationScoreThresholdsFor(p.family, tolerance);
    p.likelyFalsePositives = likelyFalsePositivePairsFor(p.family);
    p.nearEquivalence = nearEquivalenceForFamily(p.family);
    p.contrastsLength = familyContrastsLength(p.family);
    p.tolerance = tolerance;
    return p;
}

NearEquivalence FeedbackDisplayProfile::scoringNearEquivalence() const {
    return tolerance == FeedbackTolerance::strict ? NearEquivalence{} : nearEquivalence;
}

}  // namespace tarvello::app
