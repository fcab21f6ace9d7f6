/*
 * Declares the types and functions that carry one sentence from its word span through target and
 * observation to a verdict. Spans refer to words by their index in the take's token list.
 */
#pragma once

// The private steps of the sentence review, shared by its two sources and the tests.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/prosody/melody/sentence_prosody.hpp"

namespace tarvello::app::sentence_prosody {

struct SentenceSpan {
    int start = 0;
    int end = 0;  // inclusive
    // One of "?", "!" or ".", whichever variant of the mark the token really had.
    QString punctuation;
};

struct PitchSample {
    double semitones = 0.0;
    int timeMs = 0;
};

struct WordEvidence {
    int startMs = 0;
    int endMs = 0;
    QList<PitchSample> samples;
    QList<double> semitoneValues;
    int frameCount = 0;
    // Optional, so that a missing loudness stays distinct from a measured 0.0.
    std::optional<double> meanRms;

    double pitchExcursion() const;
    bool hasRiseFall() const;
};

// "?" , "!" or "." for a token that closes a sentence, else none.
std::optional<QString> terminalPunctuation(const QString& token);
QList<SentenceSpan> sentenceSpans(const QStringList& words);
QString joinWords(const QStringList& tokens);
ProsodyQuestionType classifyQuestion(const QStringList& tokens, const SentenceProsodyProfile& profile);

// One call covers the whole take, and the resulting table serves every span.
QHash<int, WordEvidence> buildWordEvidence(const QList<PhonemeAlignment>& alignments,
                                           const QList<double>& f0Hz, int f0HopMs, const QList<double>& rms,
                                           int rmsHopMs, int tokenCount);

SentenceProsodyTarget targetFor(const SentenceSpan& span, int sentenceIndex, const QStringList& words,
                                const std::optional<SentenceProsodyProfile>& profile);

// Takes the target's expected event, so targetFor has to run first.
SentenceProsodyObservation observeSentence(const SentenceSpan& span, const QHash<int, WordEvidence>& evidence,
                                           const QList<PhonemeAlignment>& alignments,
                                           const QStringList& words, ExpectedPitchEvent expected);

ObservedPitchEvent terminalEvent(const QList<const WordEvidence*>& entries,
                                 const QList<PhonemeAlignment>& alignments, ExpectedPitchEvent expected,
                                 const SentenceSpan& span);

struct Evaluation {
    ProsodyResultStatus status;
    // Unset only for a match; the other statuses each come with a short code.
    std::optional<QString> reason;
};
Evaluation evaluate(const SentenceProsodyTarget& target, const SentenceProsodyObservation& observation);

}  // namespace tarvello::app::sentence_prosody
