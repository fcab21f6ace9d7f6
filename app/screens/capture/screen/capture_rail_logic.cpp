/*
 * Turns the state of a live take into the values and texts shown beside it, through free functions
 * that keep nothing between calls. Accent markers can be filtered, reduced to one per key, judged
 * and worded here; filter, verdict and wording read the same decoder evidence through one helper,
 * so they agree on what was withheld. None of these steps calls another, so the caller chains
 * them. Status and microphone texts come from the localization passed in, so a change of language
 * needs a new call.
 */
#include "screens/capture/screen/capture_rail_logic.hpp"

#include "data/prosody/pace/live_pace.hpp"
#include "engine/scoring/decoder_witness_policy.hpp"
#include "engine/scoring/phoneme_equivalence.hpp"
#include "l10n/localization.hpp"
#include "util/ipa/ipa_display.hpp"
#include "widgets/review/feedback_display_policy.hpp"
#include "widgets/take_summary/capture_detail_rail.hpp"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvello::app {

SubScores deriveLiveSubScores(bool active, bool isScriptMode, const StitchedResult& result) {
    if (!active) return {};
    SubScores s;
    // A score over fewer than four words swings too much to show.
    if (result.overallScore && result.words.size() >= 4) s.pronunciation = result.overallScore;
    // The four-word rule does not cover pace: with three words the pronunciation stays empty while
    // the speed is whatever livePaceWpm returns. The pace score is taken from that same speed, so
    // the two cannot drift apart.
    s.wpm = livePaceWpm(result, isScriptMode);
    s.paceScore = paceScoreForWpm(s.wpm);
    return s;
}

namespace {

DecoderWitnessIpaEvidence evidenceOf(const AccentMarker& m, const QString& language) {
    return decoderWitnessIpaEvidence(m.actualIpa, m.expectedIpa, language.toStdString());
}

}  // namespace

QList<AccentMarker> decoderWitnessSupportedMarkers(const QList<AccentMarker>& markers,
                                                   const QString& language) {
    QList<AccentMarker> out;
    for (const AccentMarker& m : markers) {
        // Compares the raw IPA first, so a marker whose sounds count as heard correctly goes
        // before any evidence is computed.
        if (heardAsExpected(m.actualIpa, m.expectedIpa)) continue;
        const auto evidence = evidenceOf(m, language);
        // Both halves matter: a withheld substitution beside another difference, such as a missing
        // sound, keeps its marker, because the diff still has something to show.
        if (evidence.withheldSubstitution && !evidence.diff.hasAnyDiff()) continue;
        out << m;
    }
    return out;
}

QList<AccentMarker> dedupeCaughtMarkers(const QList<AccentMarker>& markers) {
    // The explicit std::vector picks the overload that does the work; passing the QList on would
    // call this function again without end.
    const std::vector<AccentMarker> kept =
        dedupeCaughtMarkers(std::vector<AccentMarker>(markers.begin(), markers.end()));
    return QList<AccentMarker>(kept.begin(), kept.end());
}

// Tests run from strongest to weakest evidence: substitutions, then extra or missing sounds, then
// any other difference, and last a withheld substitution. The first match decides, so a real
// substitution beside an insertion is off, not near.
FeedbackKind caughtMarkerKind(const AccentMarker& marker, const QString& language,
                              const NearEquivalence& nearEquivalent) {
    const auto evidence = evidenceOf(marker, language);
    const PhonemeDiff& diff = evidence.diff;
    const auto any = [](const std::vector<PhonemeToken>& tokens, PhonemeKind kind) {
        return std::any_of(tokens.begin(), tokens.end(),
                           [kind](const PhonemeToken& t) { return t.kind == kind; });
    };
    if (any(diff.heard, PhonemeKind::differ) || any(diff.expected, PhonemeKind::differ)) {
        // An empty equivalence stays empty instead of being wrapped, so the count below runs
        // without one.
        const NearEquivalence projected =
            nearEquivalent ? learnerProjectedNearEquivalence(nearEquivalent, language.toStdString())
                           : NearEquivalence{};
        // Only the substitutions weigh here: a missing sound beside a near one stays near.
        const auto missing =
            std::count_if(diff.expected.begin(), diff.expected.end(),
                          [](const PhonemeToken& t) { return t.kind == PhonemeKind::extra; });
        // Missing sounds are subtracted because the mismatch count includes them. A count of 1
        // with one missing sound leaves 0 and gives near; a count of 2 with one missing leaves 1,
        // a real substitution, and gives off.
        return countTargetMismatches(diff, projected) - int(missing) < 1 ? FeedbackKind::near
                                                                         : FeedbackKind::off;
    }
    if (any(diff.heard, PhonemeKind::extra) || any(diff.expected, PhonemeKind::extra))
        return FeedbackKind::near;
    if (diff.hasAnyDiff()) return FeedbackKind::off;
    return evidence.withheldSubstitution ? FeedbackKind::near : FeedbackKind::ok;
}

CaughtMarkerTexts caughtMarkerTexts(const AccentMarker& marker, const QString& language) {
    // The heard text is built from the evidence, not from the marker's raw IPA, so a phoneme the
    // decoder could not name is never displayed as if it were certain.
    const auto evidence = evidenceOf(marker, language);
    return {.expected = ipaForLearnerDisplay(QString::fromStdString(marker.expectedIpa), language),
            .heard = ipaForLearnerDisplay(QString::fromStdString(evidence.heardIpaForDisplay("·")), language),
            .uncertain = evidence.withheldSubstitution};
}

QString caughtMarkerComparison(const AppLocalizations& l10n, const CaughtMarkerTexts& texts) {
    return l10n.commonExpected() + QStringLiteral(" /") + texts.expected + QStringLiteral("/ · ") +
           l10n.commonHeard() + QStringLiteral(" /") + texts.heard + QStringLiteral("/");
}

namespace {

QString qualityWord(const AppLocalizations& l10n, LiveMicQuality quality) {
    switch (quality) {
        case LiveMicQuality::poor:
            return l10n.captureMicQualityPoor();
        case LiveMicQuality::fair:
            return l10n.captureMicQualityFair();
        case LiveMicQuality::good:
            return l10n.captureMicQualityGood();
        // There is no default label, so a compiler can warn when a new quality is added; unknown
        // leaves the switch for the pending text.
        case LiveMicQuality::unknown:
            break;
    }
    return l10n.captureMicQualityPending();
}

QString reasonText(const AppLocalizations& l10n, const std::optional<QString>& reason) {
    if (!reason) return {};
    const QList<std::pair<QString, QString>> texts{
        {QStringLiteral("waiting_for_speech"), l10n.captureMicSpeakToTest()},
        {QStringLiteral("clipped"), l10n.captureMicClipping()},
        {QStringLiteral("too_quiet"), l10n.captureMicTooQuiet()},
        {QStringLiteral("noisy"), l10n.captureMicNoiseWarning()},
        {QStringLiteral("low_level"), l10n.captureMicLowLevel()},
        {QStringLiteral("snr_unavailable"), l10n.captureMicBackgroundPending()}};
    for (const auto& [state, text] : texts)
        if (state == *reason) return text;
    // An unrecognised reason yields an empty text, which micQualityDetail drops, so a new reason
    // key goes unshown until it is added to the table.
    return {};
}

}  // namespace

// Joins whatever is known. A level of -18.4 and an SNR of 22.6 end the line with "-18 dBFS · SNR
// 23 dB"; a part that is absent or not finite is left out, since lround has no meaningful result
// for infinity or NaN.
QString micQualityDetail(const AppLocalizations& l10n, const LiveMicQualitySnapshot& snapshot) {
    QStringList items{qualityWord(l10n, snapshot.quality), reasonText(l10n, snapshot.reason)};
    const double dbfs = snapshot.levelDbfs();
    if (std::isfinite(dbfs)) items << QString::number(std::lround(dbfs)) + QStringLiteral(" dBFS");
    if (snapshot.snrDb && std::isfinite(*snapshot.snrDb))
        items << QStringLiteral("SNR ") + QString::number(std::lround(*snapshot.snrDb)) +
                     QStringLiteral(" dB");
    // Runs before the join, or a missing reason would leave two separators in a row.
    items.removeAll(QString());
    return items.join(QStringLiteral(" · "));
}

TakeScoreStatus takeScoreStatus(const AppLocalizations& l10n, bool recording, std::optional<int> score,
                                int stableWordCount, const PronunciationScoreThresholds& thresholds) {
    // The 0 is a placeholder that never reaches the screen: each return that uses this text is
    // reached with a score present.
    const QString gop = l10n.captureGopStable(score.value_or(0), stableWordCount);
    // Once recording stops, an existing score keeps its detail under the idle word; the invitation
    // to begin appears when there is none.
    if (!recording) return {l10n.captureIdle(), score ? gop : l10n.captureTapToBegin()};
    if (!score) return {l10n.captureListening(), l10n.captureScorePending(stableWordCount)};
    switch (FeedbackKindThreshold::forScore(score, thresholds)) {
        case FeedbackKind::ok:
            return {l10n.captureSolid(), gop};
        case FeedbackKind::near:
            return {l10n.captureSoft(), gop};
        case FeedbackKind::off:
            return {l10n.captureOff(), gop};
        // A muted verdict has no word of its own, so it falls back to listening while still giving
        // the score detail.
        case FeedbackKind::muted:
            break;
    }
    return {l10n.captureListening(), gop};
}

QList<GrammarError> shownGrammarErrors(const QList<GrammarError>& errors) {
    // With fewer than three errors mid returns what there is, and an empty list stays empty.
    return errors.mid(0, 3);
}

QString grammarNudgeHead(const GrammarError& error) {
    // Both values go into one arg call, which replaces in a single pass. With chained calls, an
    // original text containing "%2" would have the correction inserted into it.
    return QStringLiteral("\"%1\" → \"%2\" — ").arg(error.original, error.corrected);
}

}  // namespace tarvello::app
