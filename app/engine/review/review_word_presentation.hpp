#pragma once

// How one transcript word is inked and what its tooltip adds, from what is known of the word
// (heard and scored, heard but unscoreable, expected but missed, heard off the script).

#include <QString>

#include <optional>

namespace tarvello::app {

// The colour class of a phoneme or word under the feedback display policy.
enum class FeedbackKind { ok, near, off, muted };

enum class ReviewWordEvidence { unknown, identified, unscoreable, expectedMissed, offScript };
enum class ReviewWordTextTone { defaultInk, good, unscoreable, expectedMissed, offScript };

struct ReviewWordPresentation {
    ReviewWordTextTone textTone = ReviewWordTextTone::defaultInk;
    std::optional<FeedbackKind> feedbackKind;  // only near or off
    bool scoreFeedbackVisible = false;
    bool operator==(const ReviewWordPresentation&) const = default;
};

ReviewWordPresentation reviewWordPresentation(ReviewWordEvidence evidence, std::optional<FeedbackKind> kind);

// The base tooltip with the evidence's fixed English note below it; with a blank base, the
// word, ": " and the note.
QString reviewWordTooltip(const QString& baseTooltip, ReviewWordEvidence evidence, const QString& word);

}  // namespace tarvello::app
