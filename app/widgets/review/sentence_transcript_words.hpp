#pragma once

// The transcript rows of a practised sentence: each word of its score coloured by the
// feedback display policy, with its IPA, stress, link to the next word and tooltip.

#include <QList>
#include <QString>

#include <optional>

#include "engine/review/transcript_word_data.hpp"
#include "engine/scoring/sentence_practice_scorer.hpp"
#include "widgets/review/feedback_display_policy.hpp"

namespace tarvello::app {

// A missing word carries `missingNote` as its tooltip, another unscored word `unscoredNote`.
QList<TranscriptWordData> sentenceScoreTranscriptWords(
    const SentenceScore& score,
    const std::optional<QList<std::optional<TranscriptWordLink>>>& linksByPosition,
    const QString& missingNote, const FeedbackDisplayPolicy& policy, const QString& unscoredNote);

}  // namespace tarvello::app
