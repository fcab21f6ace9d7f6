#pragma once
// The prosody marks drawn on a transcript: comma pauses and the ribbon that spans each
// sentence's words.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/prosody/melody/sentence_prosody.hpp"

namespace tarvello::app {

struct TranscriptTokenParts {
    QString word;
    QString trailingPunctuation;
    bool operator==(const TranscriptTokenParts&) const = default;
};

enum class ProsodyRibbonPosition { single, start, middle, end };

// The prosody mark of one transcript word: a comma pause, or its sentence's ribbon.
struct TranscriptProsodyCue {
    QString punctuation;
    std::optional<SentenceProsodyReview> review;
    std::optional<int> pauseMs;
    std::optional<ProsodyRibbonPosition> position;
    bool operator==(const TranscriptProsodyCue&) const = default;
};

// "word." → ("word", "."); "”" and other closing marks stay with the punctuation.
TranscriptTokenParts splitTranscriptTrailingPunctuation(const QString& token);

// Cues by word index, or by drawn index when `scriptToRendered` projects script words
// onto the drawn ones.
QMap<int, TranscriptProsodyCue> buildTranscriptProsodyCues(
    const QList<PhonemeAlignment>& alignments, const std::optional<SentenceProsodyAnalysis>& analysis,
    const QStringList& words,
    const std::optional<QList<std::optional<int>>>& scriptToRendered = std::nullopt);

}  // namespace tarvello::app
