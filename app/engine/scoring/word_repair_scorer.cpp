/*
 * Judges a single attempt at repairing a mispronounced word and decides whether to move on to a
 * carrier phrase. The policy built from a feedback profile supplies thresholds, near-equivalence
 * and pass marks; scoring runs the attempt through the shared word score and then checks the
 * phonemes the learner had missed. Escalation reads the resulting status together with traits of
 * the word itself.
 */
#include "engine/scoring/word_repair_scorer.hpp"

#include <QRegularExpression>
#include <QString>

#include "engine/scoring/word_filter.hpp"

namespace tarvello::app {

WordRepairScoringPolicy wordRepairScoringPolicyForProfile(const FeedbackDisplayProfile& profile,
                                                          const std::string& language) {
    WordRepairScoringPolicy p;
    p.thresholds = profile.thresholds;
    p.language = language;
    p.nearEquivalent = profile.scoringNearEquivalence();
    p.preserveLength = profile.contrastsLength;
    p.passScore = profile.thresholds.wordPassScore;
    p.targetPhoneScore = profile.thresholds.goodScore;
    return p;
}

// Non-blank heard IPA is enough; failing that, one phoneme with a positive time span counts as
// speech.
bool WordAttemptAnalysis::recognized() const {
    if (heardIpa && !QString::fromStdString(*heardIpa).trimmed().isEmpty()) return true;
    for (const PhonemeAlignment& p : phonemes)
        if (p.startMs < p.endMs) return true;
    return false;
}

WordRepairScore WordRepairScorer::scoreAnalysis(const WordAttemptAnalysis& analysis,
                                                const WordRepairScoringPolicy& policy,
                                                const WordRepairPrompt& prompt,
                                                const WordRepairSeed& seed) const {
    WordRepairScore out;
    out.promptKind = prompt.kind;
    if (prompt.kind == WordRepairPromptKind::carrierPhrase) out.carrierPhrase = prompt.text;
    out.heardIpa = analysis.heardIpa;
    if (!analysis.audioPath.empty()) out.audioPath = analysis.audioPath;
    out.targetPhonemeScores = analysis.phonemeScores;
    // An unscoreable attempt keeps the score it came with but gets no verdict, so it counts as
    // neither passed nor failed.
    if (!analysis.scoreable) {
        out.status = WordRepairStatus::unscored;
        out.score = analysis.score;
        return out;
    }
    WordScoreOptions o;
    // No engine word score is set here, so the analysis score becomes the base only when no
    // phoneme has a score.
    o.fallbackScore = analysis.score;
    o.hasStressMistake = analysis.stressMarker.has_value();
    o.preserveLength = policy.preserveLength;
    const auto b = deriveWordScoreFromIpa(analysis.heardIpa.value_or(""), analysis.phonemes,
                                          analysis.expectedIpa.value_or(seed.expectedIpa),
                                          policy.nearEquivalent, policy.language, policy.thresholds, o);
    // The policy's own marks win; the scorer's thresholds step in only for a policy that leaves
    // them empty.
    const int passScore = policy.passScore.value_or(thresholds.takePassScore);
    const int phoneScore = policy.targetPhoneScore.value_or(thresholds.targetPhoneScore);
    bool passed = b.score && *b.score >= passScore;
    // A good word score does not make up for a target sound. With marks of 90 and 85, a word at 93
    // fails if a missed phoneme has 80 or no score. Without missed phonemes the word score decides
    // alone.
    for (const std::string& phone : seed.missedPhonemes) {
        const auto it = out.targetPhonemeScores.find(phone);
        if (it == out.targetPhonemeScores.end() || it->second < phoneScore) passed = false;
    }
    out.status = passed ? WordRepairStatus::passed : WordRepairStatus::failed;
    out.score = b.score;
    return out;
}

bool WordRepairScorer::isFunctionWord(const WordRepairSeed& seed) const {
    return isFunctionWordToken(QString::fromStdString(seed.word), QString::fromStdString(seed.l2Code));
}

// Counts the pieces of the expected IPA between white space, so "θ ɪ ŋ k" has 4 and is short,
// while 5 are not. An empty string has none and is short as well.
bool WordRepairScorer::isPhoneticallyShort(const WordRepairSeed& seed) const {
    static const QRegularExpression kSpace(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    return QString::fromStdString(seed.expectedIpa).split(kSpace, Qt::SkipEmptyParts).size() < 5;
}

bool WordRepairScorer::shouldEscalate(const std::optional<std::string>& carrierPhrase,
                                      const WordRepairScore& score, const WordRepairSeed& seed) const {
    // Only a pass stops escalation here, so an unscored attempt can escalate just like a failed
    // one.
    if (score.status == WordRepairStatus::passed) return false;
    // A missing or blank phrase leaves nothing to escalate to.
    if (!carrierPhrase || QString::fromStdString(*carrierPhrase).trimmed().isEmpty()) return false;
    return isFunctionWord(seed) || isPhoneticallyShort(seed);
}

}  // namespace tarvello::app
