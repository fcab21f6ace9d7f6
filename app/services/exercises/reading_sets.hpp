#pragma once
// Sentence sets cut from built-in scripts: the mixed checkpoint (phrases of the learner's level
// interleaved with sentences of that level's passages) and tongue-twister sets for chosen sounds,
// with which sounds and levels a language's twisters cover. Pure; the language code of the
// builders is accepted for their callers and does not change the result.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include "data/prosody/scripts/bundled_script.hpp"
#include "services/exercises/sentence_drill_set.hpp"

namespace tarvello::app {

// The fewest twisters that make a set to train a sound on: one line alone is no set.
inline constexpr int kMinTwisterSetLines = 2;

// Sound symbol → level (trimmed, upper case) → the number of usable twisters.
struct TwisterCoverage {
    QMap<QString, QMap<QString, int>> counts;

    bool isEmpty() const { return counts.isEmpty(); }
    // The sounds at least `atLeast` twisters cover, most twisters first, then by symbol.
    QStringList soundsFor(int atLeast = 1) const;
    // All five practice levels for a covered sound and a positive count; none otherwise.
    QStringList levelsFor(const QString& sound, int count) const;
};

// A twister counts for the sounds it repeats: every sound hit at least half as often as its
// most repeated one (at least twice). Twisters over 12 words and repeated texts are left out.
TwisterCoverage twisterCoverage(const QList<BundledScript>& scripts);

// Up to `count` twisters of the target sounds, drawn from the easiest 3 × count at a rotation
// given by the seed and ordered by ease (level, then length, then hits, then id).
std::optional<SentenceDrillSet> buildTwisterSet(int count, const QStringList& targetSounds,
                                                const QString& languageCode, const QString& level,
                                                const QList<BundledScript>& scripts, qint64 seed);

// Phrases interleaved with the sentences of the passages of the nearest level on the ladder that
// has any, else of every level (each sentence once, ids "<script>-cp-<line>"); nothing without
// both kinds or with fewer than 2 items.
std::optional<SentenceDrillSet> buildCheckpointSet(int count, const QString& languageCode,
                                                   const QString& level,
                                                   const std::optional<SentenceDrillSet>& phrases,
                                                   const QList<BundledScript>& scripts, qint64 seed);

}  // namespace tarvello::app
