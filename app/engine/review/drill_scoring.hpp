#pragma once

// Scoring one sound-drill attempt: a row per occurrence of the drilled sound with a score,
// colour band and note, an overall median, the two phoneme strips shown with the attempt,
// how long the drill records, and the IPA segmenter the phoneme views share.

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

#include "data/content/drill_content.hpp"
#include "engine/records/analyze_response.hpp"
#include "engine/scoring/feedback_profile.hpp"
#include "tv_viz/viz/waveform_source.hpp"

namespace tarvello::app {

using viz::PhoSeg;
using viz::PhoSegKind;

// What a row's verdict says about its sound; the view words it in the interface language.
enum class DrillNoteKind {
    landed,
    close,
    work,
    missed,
    leftOut,
    unobservable,
    noEvidence,
    cannotName,
    heardFor
};

struct DrillNote {
    DrillNoteKind kind = DrillNoteKind::landed;
    // heardFor: what was heard, and what was expected in its place ("/ʃ/" or a word's IPA).
    QString heard;
    QString expected;
    bool operator==(const DrillNote&) const = default;
};

struct DrillScoreRow {
    QString phoneme;
    QString word;
    DrillNote note;
    int score = 0;
    PhoSegKind kind = PhoSegKind::muted;
    bool unobservable = false;  // never counts towards the overall score
    // The stretch of the take the row's word was said in, as fractions of the take; none where the
    // take has no times for it (a word left out has none).
    std::optional<viz::FractionRange> window;
    bool leftOut() const { return note.kind == DrillNoteKind::leftOut; }
    bool operator==(const DrillScoreRow&) const = default;
};

struct DrillScoreModel {
    std::optional<int> overall;  // none: nothing measurable, shown as unscored
    QList<DrillScoreRow> rows;
    std::vector<PhoSeg> expectedSegs;
    std::vector<PhoSeg> userSegs;
};

// Words × 720 ms + target segments × 180 ms + 1200 ms, within 3.5..9 s.
std::chrono::milliseconds targetTakeDurationForSentence(const DrillSentence& sentence);

// g → ɡ, ":" → ː, "'" → ˈ.
QString canonicalizeIpa(const QString& ipa);
// Base letters with their marks, the ten two-letter units (tʃ, aɪ …) and tie-barred pairs;
// stress marks, blanks and stray leading marks are dropped.
QStringList splitIpa(const QString& ipa);

bool isUnobservablePhone(const QString& phone);

// Sentence words as shown on rows: the sentence's written words in any script, punctuation
// dropped (see writtenWords).
QStringList drillSentenceWords(const QString& text);

std::vector<PhoSeg> segsFromSentence(const DrillSentence& sentence, const QString& target);

DrillScoreModel scoreDrillAttempt(const FeedbackDisplayProfile& policy, const AnalyzeResponse& analysis,
                                  const DrillSentence& sentence, const QString& languageCode,
                                  const QString& targetPhoneme);

// The median of the measurable rows; none when no row is measurable.
std::optional<int> drillMedianOverall(const QList<DrillScoreRow>& rows);

}  // namespace tarvello::app
