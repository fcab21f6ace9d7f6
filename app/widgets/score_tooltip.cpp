#include "widgets/score_tooltip.hpp"

#include <algorithm>

namespace tarvello::app {

QString scoreChipTooltip(const ScoreTooltipTexts& texts, std::optional<int> score,
                         const std::optional<QString>& reason) {
    if (score) return texts.scoreChipScore ? texts.scoreChipScore(*score) : QString::number(*score);
    const QString why = notScoredReason(texts, reason);
    return texts.scoreChipNoScore ? texts.scoreChipNoScore(why) : why;
}

QString notScoredReason(const ScoreTooltipTexts& texts, const std::optional<QString>& reason) {
    if (!reason) return texts.scoreReasonGeneric;
    const QString& r = *reason;
    if (r == QLatin1String("too_short")) return texts.scoreReasonTooShort;
    if (r == QLatin1String("edge")) return texts.scoreReasonEdge;
    if (r == QLatin1String("unstable")) return texts.scoreReasonUnstable;
    if (r == QLatin1String("noisy")) return texts.scoreReasonNoisy;
    if (r == QLatin1String("clipped")) return texts.scoreReasonClipped;
    if (r == QLatin1String("unclear")) return texts.scoreReasonUnclear;
    return texts.scoreReasonGeneric;
}

std::optional<QString> dominantScoreReason(const std::vector<PhonemeAlignment>& alignments) {
    std::vector<QString> seen;
    for (const PhonemeAlignment& a : alignments) {
        if (a.scoreable || !a.reason) continue;
        if (std::find(seen.begin(), seen.end(), *a.reason) == seen.end()) seen.push_back(*a.reason);
    }
    if (seen.empty()) return std::nullopt;
    // The recording's faults first: they explain the others.
    for (const char* code : {"clipped", "noisy", "unstable", "edge", "too_short", "unclear"}) {
        const QString c = QString::fromLatin1(code);
        if (std::find(seen.begin(), seen.end(), c) != seen.end()) return c;
    }
    return seen.front();
}

}  // namespace tarvello::app
