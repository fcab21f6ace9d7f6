#pragma once

// A take's review timeline as the coloured row under its waveform: one segment per timed
// phoneme coloured by the feedback policy, fillers that join a word's phonemes into one
// band, muted segments for pauses, and labels for what was expected, what was heard and
// why a phoneme was not scored. A pure function.

#include "data/prosody/records/review_timeline.hpp"
#include "l10n/app_localizations.hpp"
#include "tv_viz/viz/waveform_source.hpp"
#include "widgets/review/feedback_display_policy.hpp"

#include <optional>
#include <vector>

namespace tarvello::app {

struct ReviewTimelineSegOptions {
    std::optional<FeedbackDisplayPolicy> displayPolicy;  // none: the default policy
    std::optional<int> playbackDurationMs;
    std::vector<double> rmsContour;
    double rmsHopMs = 0;
    bool showActualPhonemeLabels = false;
    QString targetLocale;
    bool targetReference = false;  // reference audio: nothing is judged
    std::vector<std::optional<viz::PhoSegKind>> wordKinds;
};

// Longest lead-in or tail of a word drawn as a filler, and longest pause between two
// words drawn as a muted segment.
inline constexpr int kMaxWordEdgeFillerMs = 400;
inline constexpr int kMaxKnownSilenceMs = 1200;

std::vector<viz::PhoSeg> reviewTimelineToPhoSegs(const std::optional<ReviewTimeline>& timeline,
                                                 const AppLocalizations* texts = nullptr,
                                                 const ReviewTimelineSegOptions& options = {});

// "Not scored: …" for a reason code, localised when texts are given.
QString notScoredLabel(const std::optional<QString>& reason, const AppLocalizations* texts);

}  // namespace tarvello::app
