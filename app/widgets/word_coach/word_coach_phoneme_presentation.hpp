#pragma once

// How one phone of a coached word looks wherever the word coach shows it (chips, short cards,
// the dialog header, the feedback report): its colour band, what the recogniser's evidence says,
// its two colours, the score to show and whether its mismatch is a known harmless one. One rule,
// so the same phone has the same colour everywhere.

#include <QRgb>

#include <optional>

#include "engine/scoring/feedback_profile.hpp"
#include "engine/scoring/pronunciation_score_band.hpp"
#include "engine/word_coach/word_coach_data.hpp"

namespace tarvello::app {

struct WordCoachPhonemePresentation {
    PhonemeVisual visual = PhonemeVisual::unscored;
    PhonemeEvidence evidence = PhonemeEvidence::recognized;
    QRgb color = 0;                   // foreground of the band
    QRgb background = 0;              // soft background of the band
    std::optional<int> displayScore;  // none when unscored or without an alignment
    bool likelyFalsePositiveCandidate = false;
    bool operator==(const WordCoachPhonemePresentation&) const = default;
};

// The band's strong and soft colours (green, amber, red, grey), opaque.
QRgb wordCoachVisualColor(PhonemeVisual visual);
QRgb wordCoachVisualBackground(PhonemeVisual visual);

WordCoachPhonemePresentation wordCoachPhonemePresentation(const WordCoachPhoneme& row,
                                                          const FeedbackDisplayProfile& profile);

// The band of a mismatch the language tolerates, or none.
std::optional<PhonemeVisual> _visualForTunedDiff(const WordCoachPhoneme& row,
                                                 const FeedbackDisplayProfile& profile);

}  // namespace tarvello::app
