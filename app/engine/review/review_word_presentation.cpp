/*
 * Maps what is known of a word, with its feedback class, to an ink tone, a near or off mark and a
 * visibility flag, and builds the matching tooltip. The two functions keep no state and do not
 * call each other. Both switch on the same evidence, so a new evidence value needs a case in each.
 */
#include "engine/review/review_word_presentation.hpp"

namespace tarvello::app {

ReviewWordPresentation reviewWordPresentation(ReviewWordEvidence evidence, std::optional<FeedbackKind> kind) {
    // Drops ok and muted, so an identified word of kind ok gets the good ink and no mark, while
    // near keeps the default ink and carries the mark.
    const std::optional<FeedbackKind> shown =
        kind == FeedbackKind::near || kind == FeedbackKind::off ? kind : std::nullopt;
    switch (evidence) {
        case ReviewWordEvidence::unknown:
            return {ReviewWordTextTone::defaultInk, shown, kind != FeedbackKind::muted};
        case ReviewWordEvidence::identified:
            return {shown ? ReviewWordTextTone::defaultInk : ReviewWordTextTone::good, shown, true};
        case ReviewWordEvidence::unscoreable:
            return {ReviewWordTextTone::unscoreable, std::nullopt, false};
        case ReviewWordEvidence::expectedMissed:
            return {ReviewWordTextTone::expectedMissed, std::nullopt, false};
        case ReviewWordEvidence::offScript:
            // Tests kind, not shown: ok is visible without a mark, and a missing kind hides the
            // feedback, unlike under unknown.
            return {ReviewWordTextTone::offScript, shown, kind.has_value() && kind != FeedbackKind::muted};
    }
    return {};
}

QString reviewWordTooltip(const QString& baseTooltip, ReviewWordEvidence evidence, const QString& word) {
    QString note;
    switch (evidence) {
        case ReviewWordEvidence::offScript:
            note = QStringLiteral("Additional word\nNot expected in this script.");
            break;
        case ReviewWordEvidence::expectedMissed:
            note = QStringLiteral("Expected word\nNot detected in your recording.");
            break;
        case ReviewWordEvidence::unscoreable:
            note = QStringLiteral("Heard by speech recognition\nCould not score clearly.");
            break;
        case ReviewWordEvidence::identified:
        case ReviewWordEvidence::unknown:
            return baseTooltip;
    }
    // A base of blanks counts as none; any other is kept untrimmed.
    if (!baseTooltip.trimmed().isEmpty()) return baseTooltip + QLatin1Char('\n') + note;
    if (!word.trimmed().isEmpty()) return word + QStringLiteral(": ") + note;
    return note;
}

}  // namespace tarvello::app
