#pragma once
// Detects where the learner put a word's stress (longest and loudest vowel) and compares it
// with the expected stress.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/prosody/records/phoneme_alignment.hpp"
#include "data/prosody/records/stress_marker.hpp"

namespace tarvello::app {

// False for French and Korean; a missing or blank code counts as a stress language.
bool languageHasLexicalStress(const std::optional<QString>& languageCode);

// Per word index, the position (within the word's aligned phones) of the phone judged
// stressed: the vowel both longest and loudest relative to the word's other phones.
QMap<int, int> inferUserStressedPhonemes(const QList<PhonemeAlignment>& alignments, const QList<double>& rms,
                                         int rmsHopMs);

// One marker per word whose stress the learner put on another vowel.
QList<StressMarker> detectStressMistakes(const QStringList& expectedIpas, const QString& languageCode,
                                         const QList<PhonemeAlignment>& alignments, const QList<double>& rms,
                                         int rmsHopMs, const QStringList& words);

// Per word index, the orthographic index of the vowel the learner stressed.
QMap<int, int> inferSpokenStressOrthoIndexes(const QString& languageCode,
                                             const QList<PhonemeAlignment>& alignments,
                                             const QList<double>& rms, int rmsHopMs,
                                             const QStringList& words);

}  // namespace tarvello::app
