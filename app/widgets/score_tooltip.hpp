#pragma once

// Texts of a score chip's tooltip: the score, or why a word has none. The caller
// passes the localised texts; nothing here holds a text of its own.

#include "data/prosody/records/phoneme_alignment.hpp"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tarvello::app {

struct ScoreTooltipTexts {
    std::function<QString(int score)> scoreChipScore;
    std::function<QString(const QString& reason)> scoreChipNoScore;
    QString scoreReasonClipped;
    QString scoreReasonNoisy;
    QString scoreReasonUnstable;
    QString scoreReasonEdge;
    QString scoreReasonTooShort;
    QString scoreReasonUnclear;
    QString scoreReasonGeneric;
};

// The score text (a score of 0 is a score), or the no-score text with the reason.
QString scoreChipTooltip(const ScoreTooltipTexts& texts, std::optional<int> score,
                         const std::optional<QString>& reason = std::nullopt);
// The reason's text by exact code; any other code, or none, reads as the generic one.
QString notScoredReason(const ScoreTooltipTexts& texts, const std::optional<QString>& reason);
// Of the reasons of a word's unscored phones, the one that explains it best.
std::optional<QString> dominantScoreReason(const std::vector<PhonemeAlignment>& alignments);

}  // namespace tarvello::app
