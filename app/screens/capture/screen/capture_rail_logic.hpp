#pragma once

// What the capture rail computes from the live take: the pronunciation and pace sub-scores,
// which accent markers count as caught errors (the decoder-witness filter and the
// de-duplication of the panel), the verdict of one caught error, the microphone detail line,
// the status of the take's score, the pace marker's place, and the grammar lines shown under
// the transcript.

#include "data/prosody/records/live_result.hpp"
#include "engine/review/review_word_presentation.hpp"
#include "engine/scoring/word_pronunciation_score.hpp"
#include "engine/takes/phoneme_diff.hpp"
#include "services/audio/live_mic_quality.hpp"
#include "widgets/take_summary/pace_bar.hpp"

#include <QList>
#include <QString>

#include <optional>

namespace tarvello::app {

class AppLocalizations;

struct SubScores {
    std::optional<int> pronunciation;
    std::optional<int> paceScore;  // 92, 70, 45 or 40
    std::optional<int> wpm;
    bool operator==(const SubScores&) const = default;
};

// Empty before the take runs (`active` false). The pronunciation waits for four words.
SubScores deriveLiveSubScores(bool active, bool isScriptMode, const StitchedResult& result);

// The markers whose difference survives the decoder-witness test, in order: a marker is
// dropped when the only difference was a substitution the decoder cannot name for `language`.
QList<AccentMarker> decoderWitnessSupportedMarkers(const QList<AccentMarker>& markers,
                                                   const QString& language);

// The first marker of each word|heard|expected key, in order.
QList<AccentMarker> dedupeCaughtMarkers(const QList<AccentMarker>& markers);

// The verdict of a caught error's chip: near when only a near substitution, an insertion or
// an uncertain decoder stands behind it, off for a real substitution or any other difference.
FeedbackKind caughtMarkerKind(const AccentMarker& marker, const QString& language,
                              const NearEquivalence& nearEquivalent = {});

// What the card shows of a marker: the expected and heard IPA in the learner notation (the
// heard one with withheld phonemes as "·") and whether the decoder was uncertain.
struct CaughtMarkerTexts {
    QString expected;
    QString heard;
    bool uncertain = false;
};
CaughtMarkerTexts caughtMarkerTexts(const AccentMarker& marker, const QString& language);
// "Expected /…/ · Heard /…/" with the catalogue's two words.
QString caughtMarkerComparison(const AppLocalizations& l10n, const CaughtMarkerTexts& texts);

// "Mic quality good · 18 dBFS … " — the quality word, its reason, the level and the SNR.
QString micQualityDetail(const AppLocalizations& l10n, const LiveMicQualitySnapshot& snapshot);

// The status word and detail line beside the take's score in the rail header.
struct TakeScoreStatus {
    QString status;
    QString detail;
    bool operator==(const TakeScoreStatus&) const = default;
};
TakeScoreStatus takeScoreStatus(const AppLocalizations& l10n, bool recording, std::optional<int> score,
                                int stableWordCount, const PronunciationScoreThresholds& thresholds);

// The grammar corrections shown under the live transcript: at most the first three.
QList<GrammarError> shownGrammarErrors(const QList<GrammarError>& errors);
// The bold head of one correction: "original" → "corrected" — (then the explanation).
QString grammarNudgeHead(const GrammarError& error);

}  // namespace tarvello::app
