#pragma once

// The words of a reviewed take as practice candidates: one per distinct word, the worst
// verdict first, without blanks, junk and function words.

#include <QDateTime>
#include <QList>
#include <QString>

#include "engine/review/detail_transcript.hpp"
#include "l10n/app_localizations.hpp"

namespace tarvello::app {

struct ReviewTakePracticeCandidate {
    QString key;   // the normalised word
    QString word;  // as it occurred (the worst occurrence)
    QString expectedIpa;
    QString heardIpa;
    int rank = 2;  // 0 worst, 1 close, 2 unscored, 3 good
    int count = 0;
    int firstIndex = 0;
    QDateTime lastSeen;  // the take's start, in UTC
    bool operator==(const ReviewTakePracticeCandidate&) const = default;
};

struct ReviewTakePracticeWords {
    QList<ReviewTakePracticeCandidate> candidates;
    int skipped = 0;
    QString targetLanguage;
};

// "Worst", "Close", "Unscored" or "Good".
QString practiceRankLabel(const AppLocalizations& t, int rank);

// With the heard words shown and a heard stream, its lists stand in for the transcript's own
// (each list it lacks comes from the transcript).
ReviewTakePracticeWords buildReviewTakePracticeWords(const DetailTranscript& transcript,
                                                     const QString& targetLanguage,
                                                     const QDateTime& startedAt, bool showHeard);

}  // namespace tarvello::app
