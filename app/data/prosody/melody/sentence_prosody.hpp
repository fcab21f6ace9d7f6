#pragma once
// Sentence intonation of a take: what each sentence's punctuation and wording lead one to
// expect at its end, what the pitch contour shows there, and the verdict.

#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/prosody/melody/prosody_profiles.hpp"
#include "data/prosody/records/phoneme_alignment.hpp"

namespace tarvello::app {

enum class SentenceIntent { statement, question, exclamation };
enum class ProsodyEventAnchor { sentenceEnd, focusWord, unknown };
enum class ObservedPitchEvent { boundaryRise, boundaryFall, boundaryLevel, nuclearRiseFall, unavailable };
enum class ProsodyResultStatus { match, partialMatch, needsWork, observeOnly, unavailable };

// What the sentence's punctuation and wording lead one to expect.
struct SentenceProsodyTarget {
    int sentenceIndex = 0;
    int startWordIndex = 0;
    int endWordIndex = 0;
    QString excerpt;
    QString punctuation;  // "?", "!" or "."
    SentenceIntent intent = SentenceIntent::statement;
    ProsodyQuestionType questionType = ProsodyQuestionType::none;
    ExpectedPitchEvent expectedEvent = ExpectedPitchEvent::unknown;
    ProsodyEventAnchor anchor = ProsodyEventAnchor::unknown;
    QString source;
    std::optional<QString> profileId;
    ProsodyVerdictMode verdictMode = ProsodyVerdictMode::observe;
    double confidence = 0.0;

    nlohmann::ordered_json toJson() const;
    bool operator==(const SentenceProsodyTarget&) const = default;
};

// What the learner's pitch did in the sentence.
struct SentenceProsodyObservation {
    ObservedPitchEvent observedEvent = ObservedPitchEvent::unavailable;
    ObservedPitchEvent terminalEvent = ObservedPitchEvent::unavailable;
    double voicedCoverage = 0.0;
    double pitchRangeSemitones = 0.0;
    std::optional<int> prominentWordIndex;
    std::optional<QString> prominentWord;
    std::optional<bool> prominentWordHasRiseFall;
    int durationMs = 0;
    double speechRateWpm = 0.0;
    double alignedPhonesPerSecond = 0.0;
    int internalPauseMs = 0;
    int longestInternalPauseMs = 0;
    double alignmentCoverage = 0.0;

    nlohmann::ordered_json toJson() const;
    bool operator==(const SentenceProsodyObservation&) const = default;
};

struct SentenceProsodyReview {
    SentenceProsodyTarget target;
    SentenceProsodyObservation observation;
    ProsodyResultStatus status = ProsodyResultStatus::unavailable;
    std::optional<QString> unscoredReason;

    nlohmann::ordered_json toJson() const;
    bool operator==(const SentenceProsodyReview&) const = default;
};

struct SentenceProsodyAnalysis {
    int version = 1;
    int profileVersion = 1;
    QString languageCode;
    QList<SentenceProsodyReview> sentences;
    std::optional<QString> suppressedReason;  // "lexical_pitch_lane"

    nlohmann::ordered_json toJson() const;
    bool operator==(const SentenceProsodyAnalysis&) const = default;
};

QString toJsonName(SentenceIntent value);
QString toJsonName(ProsodyEventAnchor value);
QString toJsonName(ObservedPitchEvent value);
QString toJsonName(ProsodyResultStatus value);
QString toJsonName(ProsodyQuestionType value);
QString toJsonName(ExpectedPitchEvent value);
QString toJsonName(ProsodyVerdictMode value);

// The review of every punctuated sentence of a take. Words are the take's tokens
// with their punctuation; an alignment's word index refers to them.
SentenceProsodyAnalysis analyzeSentenceProsody(const QList<PhonemeAlignment>& alignments,
                                               const SentenceProsodyProfileCatalog& catalog,
                                               const QList<double>& f0Hz, int f0HopMs,
                                               const QString& languageCode,
                                               const std::optional<QString>& family, const QList<double>& rms,
                                               int rmsHopMs, const QStringList& words);

}  // namespace tarvello::app
