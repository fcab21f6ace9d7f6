/*
 * Decides the look of one phone in three steps: what the evidence says, which band follows from
 * it, and which colours and score go with that band. Recognised and uncertain phones take their
 * band from the score, mismatches take it from the language's tolerance, and absent ones have
 * none. The functions keep no state, so equal input gives an equal look.
 */
#include "widgets/word_coach/word_coach_phoneme_presentation.hpp"

#include <utility>

#include "tv_design_tokens/brand.hpp"
#include "widgets/review/feedback_display_policy.hpp"

namespace tarvello::app {
namespace {

using tokens::kTvBrand;

PhonemeEvidence evidenceOf(const WordCoachPhoneme& row) {
    if (row.expected.isEmpty()) return PhonemeEvidence::extra;
    if (!row.heard.isEmpty()) {
        // The diff's own verdict, when there is one, outranks comparing the strings, so two
        // different spellings can still count as recognised.
        const bool recognized = row.diffMatched ? *row.diffMatched : row.expected == row.heard;
        return recognized ? PhonemeEvidence::recognized : PhonemeEvidence::differs;
    }
    // Nothing was heard here. Only an alignment that gives this reason proves the phone absent; no
    // alignment or another reason leaves it uncertain.
    const bool absent = row.alignment && row.alignment->reason == QStringLiteral("absent");
    return absent ? PhonemeEvidence::absent : PhonemeEvidence::uncertain;
}

}  // namespace

namespace {

// Strong colour on soft background, by band.
std::pair<QRgb, QRgb> bandColors(PhonemeVisual visual) {
    switch (visual) {
        case PhonemeVisual::good:
            return {kTvBrand.success, kTvBrand.successSoft};
        case PhonemeVisual::near:
            return {kTvBrand.warning, kTvBrand.warningSoft};
        case PhonemeVisual::off:
            return {kTvBrand.danger, kTvBrand.dangerSoft};
        case PhonemeVisual::unscored:
            break;
    }
    return {kTvBrand.neutral, kTvBrand.neutralSoft};
}

}  // namespace

QRgb wordCoachVisualColor(PhonemeVisual visual) {
    return bandColors(visual).first;
}

QRgb wordCoachVisualBackground(PhonemeVisual visual) {
    return bandColors(visual).second;
}

std::optional<PhonemeVisual> _visualForTunedDiff(const WordCoachPhoneme& row,
                                                 const FeedbackDisplayProfile& profile) {
    // No kind means that the language makes no allowance for this pair, and the caller then falls
    // back to off.
    const std::optional<PhoSegKind> kind = kindForTunedMismatch(profile, row.heard, row.expected);
    if (!kind) return std::nullopt;
    switch (*kind) {
        case PhoSegKind::ok:
            return PhonemeVisual::good;
        case PhoSegKind::near:
            return PhonemeVisual::near;
        case PhoSegKind::off:
            return PhonemeVisual::off;
        case PhoSegKind::muted:
            return PhonemeVisual::unscored;
    }
    return std::nullopt;
}

WordCoachPhonemePresentation wordCoachPhonemePresentation(const WordCoachPhoneme& row,
                                                          const FeedbackDisplayProfile& profile) {
    // Without an alignment there is no score, and the phone is passed on as not scoreable.
    const std::optional<int> score = row.alignment ? row.alignment->score : std::nullopt;
    const PhonemeVisual band =
        phonemeVisualForScore(score, profile.thresholds, row.alignment && row.alignment->scoreable);

    WordCoachPhonemePresentation out;
    out.evidence = evidenceOf(row);
    switch (out.evidence) {
        case PhonemeEvidence::recognized:
            // The phone was heard as expected: a low score alone shows red only to a strict learner.
            out.visual = band == PhonemeVisual::off && profile.tolerance != FeedbackTolerance::strict
                             ? PhonemeVisual::unscored
                             : band;
            break;
        case PhonemeEvidence::uncertain:
            // Unlike for a recognised phone, a low score stays red here at any tolerance.
            out.visual = band;
            break;
        case PhonemeEvidence::absent:
            out.visual = PhonemeVisual::unscored;
            break;
        case PhonemeEvidence::differs:
        case PhonemeEvidence::extra:
            // The score plays no part in this band: a phone that scored 90 but differs is still
            // red unless the pair is tolerated.
            out.visual = _visualForTunedDiff(row, profile).value_or(PhonemeVisual::off);
            break;
    }
    out.color = wordCoachVisualColor(out.visual);
    out.background = wordCoachVisualBackground(out.visual);
    // This tests the final band, so a recognised phone whose red was softened to grey shows no
    // score either.
    if (out.visual != PhonemeVisual::unscored && row.alignment) out.displayScore = row.alignment->score;
    out.likelyFalsePositiveCandidate =
        row.kind != PhonemeKind::match && isLikelyFalsePositiveCandidate(profile, row.heard, row.expected);
    return out;
}

}  // namespace tarvello::app
