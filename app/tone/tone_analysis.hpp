#pragma once

// The Mandarin tone observation of a take: each target syllable with the learner's pitch
// over its time span, in semitones, or why it cannot be shown; and its stored JSON form
// under "tone_analysis". Nothing is graded. Pure functions.

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "data/prosody/records/phoneme_alignment.hpp"
#include "data/text_keys.hpp"
#include "engine/takes/tone_analysis_json.hpp"
#include "tone/tone_targets.hpp"

namespace tarvello::app {

enum class ToneUnavailableReason { noCapability, noTargets, noF0, noAlignment, poorQuality, noScorer };
QString toWire(ToneUnavailableReason reason);
std::optional<ToneUnavailableReason> toneUnavailableReasonFromWire(const std::optional<QString>& wire);
// The text the review views show for the reason.
TextKey toneUnavailableTextKey(ToneUnavailableReason reason);

nlohmann::ordered_json toJson(const ToneTarget& target);
// Nothing unless an object with a text "hanzi" and numbers "underlying_tone" and
// "surface_tone"; JsonTypeError for another member of the wrong type.
std::optional<ToneTarget> toneTargetFromJson(const nlohmann::json& value);

struct ToneSyllableObservation {
    ToneTarget target;
    int startMs = 0;
    int endMs = 0;
    QList<std::optional<double>> contourSemitones;  // none: unvoiced frame

    nlohmann::ordered_json toJson() const;  // contour values rounded to 2 decimals
    static std::optional<ToneSyllableObservation> fromJson(const nlohmann::json& value);
    bool operator==(const ToneSyllableObservation&) const = default;
};

struct ToneAnalysis {
    int version = 1;
    int targetsVersion = 1;
    std::optional<ToneUnavailableReason> unavailableReason;
    QList<ToneSyllableObservation> syllables;  // empty when a reason is set
    bool observeOnly = true;

    static ToneAnalysis unavailable(ToneUnavailableReason reason);
    nlohmann::ordered_json toJson() const;
    // Nothing for a version of 0 or less or an unknown reason; bad syllables are skipped.
    static std::optional<ToneAnalysis> fromJson(const nlohmann::json& value);
    bool operator==(const ToneAnalysis&) const = default;
};

struct SyllableSpan {
    int startMs = 0;
    int endMs = 0;
    bool operator==(const SyllableSpan&) const = default;
};

// One span per syllable around the vowel nuclei of the aligned phones, each syllable
// taking at most the consonant right before its nucleus; nothing when the nuclei do
// not number `count`.
std::optional<QList<SyllableSpan>> groupSyllableSpans(const QList<PhonemeAlignment>& alignments, int count);
bool isVowelNucleus(const QString& phoneIpa);

ToneAnalysis analyzeTones(const QList<double>& f0Hz, int hopMs, const QString& languageCode,
                          const MandarinLexicon& lexicon, const QList<PhonemeAlignment>& alignments,
                          const std::optional<QString>& recordingQualityLabel, const QString& targetText);

// The analyzer the capture writer stores takes with; `lexicon` gives the loaded lexicon,
// or null when it failed to load (the take then records "no_targets"). By default the
// shipped lexicon, loaded on first use.
ToneAnalyzer makeToneAnalyzer(std::function<std::shared_ptr<const MandarinLexicon>()> lexicon = {});

}  // namespace tarvello::app
