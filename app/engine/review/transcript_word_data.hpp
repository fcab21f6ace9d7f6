#pragma once

// The drawn words of a detail transcript: each word with its score, ink, IPA, stress, tone and
// intonation marks, liaison mark and tooltip, the extra words the learner clearly inserted,
// and the off-script verdict that shows the heard words alone.

#include <QList>
#include <QMap>
#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "data/prosody/melody/transcript_cues.hpp"
#include "engine/review/detail_transcript.hpp"
#include "engine/review/transcript_word_link.hpp"
#include "tv_viz/viz/intonation_marks.hpp"

namespace tarvello::app {

struct TranscriptToneMark {
    QString character;
    int tone = 0;  // surface tone 1..4; anything else is neutral
    std::optional<QList<std::optional<double>>> contour;
    bool operator==(const TranscriptToneMark&) const = default;
};

enum class TranscriptKaraokeState { upcoming, current, spoken, window };

struct TranscriptWordData {
    std::optional<TranscriptWordLink> linkAfter;
    std::optional<int> score;
    QString text;
    int index = -1;  // -1: an extra or off-script word, which does not react to taps
    std::optional<FeedbackKind> feedbackKind;
    QString expectedIpa;
    QString heardIpa;
    std::optional<StressMarker> stressMarker;
    std::optional<int> expectedStressOrthoIndex;
    std::optional<int> spokenStressOrthoIndex;
    QString tooltip;
    bool stable = true;
    std::optional<TranscriptKaraokeState> karaokeState;
    bool scoreFeedbackVisible = true;
    ReviewWordTextTone textTone = ReviewWordTextTone::defaultInk;
    std::optional<viz::IntonationWordMark> intonation;
    QList<TranscriptToneMark> toneMarks;
    bool heardView = false;
    std::optional<TranscriptProsodyCue> prosodyCue;
    bool operator==(const TranscriptWordData&) const = default;
};

struct TranscriptWordDataOptions {
    bool showHeard = false;
    QString targetLanguageCode;
    LiaisonNotes liaisonNotes;
    // The boundary evaluations after each drawn word, for languages with liaison marks.
    QList<std::optional<FrenchLiaisonEvaluation>> liaisonEvaluations;
    // The intonation marks of the transcript's own words; used when `includeIntonation` is set.
    QList<viz::IntonationWordMark> intonationMarks;
    bool includeIntonation = false;
    QMap<int, TranscriptProsodyCue> prosodyCues;
};

QList<TranscriptWordData> detailTranscriptWordData(const DetailTranscript& transcript,
                                                   const TranscriptWordDataOptions& options = {});

// The liaison verdicts after each word the transcript draws (its heard words when those are
// shown and present), judged from the words' heard and expected IPA; empty for a language
// without liaison marks.
QList<std::optional<FrenchLiaisonEvaluation>> transcriptLiaisonEvaluations(const DetailTranscript& transcript,
                                                                           bool showHeard,
                                                                           const QString& languageCode);

struct TranscriptTooltipParts {
    QString pronunciation;
    std::optional<viz::IntonationWordMark> intonation;
    QList<TranscriptToneMark> tones;
    std::optional<ProsodyResultStatus> prosodyStatus;
    QString unscoredNote;
};

// "Word score: 80 / 100", the pronunciation text, tone lines and the word melody line.
QString transcriptWordTooltip(std::optional<int> score, const TranscriptTooltipParts& parts = {});

// "voice went up (3 of 10)", "voice went down (…)" or "voice stayed level".
QString transcriptMovementLabel(std::optional<double> changeSemitones);

// Unmatched recognised words shown as extra words, filed under the script word they follow
// (-1: before the first); only for refined takes with few unmatched words.
std::map<int, QStringList> confidentInsertionsByScriptIndex(const DetailTranscript& transcript);

// The learner evidently read something other than the script.
bool hasOffScriptVerdict(const DetailTranscript& transcript);
QList<TranscriptWordData> offScriptVerdictWordData(const DetailTranscript& transcript);

// Whether any drawn word (the heard words when asked for and present) would carry an
// intonation mark with a measured median pitch; `intonationMarks` are those of the
// transcript's own words, as for `detailTranscriptWordData`.
bool detailTranscriptHasAnchoredIntonation(const DetailTranscript& transcript, bool showHeard,
                                           const QList<viz::IntonationWordMark>& intonationMarks);

}  // namespace tarvello::app
