/*
 * Turns a scored sentence into display rows, one for each scored word and in the same order. Score
 * and status together choose the colour, status alone chooses the note handed to the tooltip, and
 * stress positions come from the word first and its marker second.
 */
#include "widgets/review/sentence_transcript_words.hpp"

namespace tarvello::app {

QList<TranscriptWordData> sentenceScoreTranscriptWords(
    const SentenceScore& score,
    const std::optional<QList<std::optional<TranscriptWordLink>>>& linksByPosition,
    const QString& missingNote, const FeedbackDisplayPolicy& policy, const QString& unscoredNote) {
    QList<TranscriptWordData> rows;
    rows.reserve(qsizetype(score.words.size()));
    for (const SentenceWordScore& w : score.words) {
        TranscriptWordData d;
        d.index = w.index;
        d.text = QString::fromStdString(w.word);
        // The index comes from the score and the link list may be shorter or absent, so a word
        // without an entry keeps no link.
        if (linksByPosition && w.index >= 0 && w.index < linksByPosition->size())
            d.linkAfter = (*linksByPosition)[w.index];
        // A missing word is muted even if it carries a score; d.score and scoreFeedbackVisible
        // below still follow the score itself.
        const bool unscored =
            w.status == SentenceWordStatus::missing || w.status == SentenceWordStatus::unscored || !w.score;
        d.feedbackKind = unscored ? FeedbackKind::muted : policy.feedbackKindForScore(w.score);
        d.expectedIpa = QString::fromStdString(w.expectedIpa);
        d.heardIpa = w.actualIpa ? QString::fromStdString(*w.actualIpa) : QString();
        d.stressMarker = w.stressMarker;
        if (w.stressMarker) d.expectedStressOrthoIndex = w.stressMarker->expectedStressOrthoIndex;
        d.spokenStressOrthoIndex = w.spokenStressIndex;
        // The marker's position only fills a gap and does not override the word's own spoken
        // index.
        if (!d.spokenStressOrthoIndex && w.stressMarker)
            d.spokenStressOrthoIndex = w.stressMarker->actualStressOrthoIndex;
        TranscriptTooltipParts parts;
        parts.unscoredNote = w.status == SentenceWordStatus::missing ? missingNote : unscoredNote;
        d.tooltip = transcriptWordTooltip(w.score, parts);
        d.stable = true;
        d.scoreFeedbackVisible = w.score.has_value();
        d.textTone = ReviewWordTextTone::defaultInk;
        d.heardView = false;
        d.score = w.score;
        rows.append(d);
    }
    return rows;
}

}  // namespace tarvello::app
