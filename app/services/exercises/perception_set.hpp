#pragma once
// The listening exercise's questions: groups of words that differ in one contrast (minimal-pair
// sets, or Japanese pitch-accent groups) turned into a seeded, repeatable list of identify and
// same-different questions.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace tarvello::app {

struct MinimalPairCatalog;
struct PitchAccentCatalog;

enum class PerceptionContrast { phoneme, pitchPattern };
enum class PerceptionTask { identify, sameDifferent };

// "identify" or "sameDifferent", as the attempt's payload names it.
QString perceptionTaskName(PerceptionTask task);

struct PerceptionGroup {
    QString id;
    QStringList contrast;  // the set's sounds, or the words' pitch patterns
    QStringList words;     // at least two
    QStringList glosses;   // one per word for pitch-accent groups, else empty
    PerceptionContrast kind = PerceptionContrast::phoneme;
    bool operator==(const PerceptionGroup&) const = default;
};

struct PerceptionItem {
    QString id;
    PerceptionTask task = PerceptionTask::identify;
    QStringList prompt;   // what is played: one word, or two for same-different
    QStringList choices;  // identify: the group's words; same-different: empty
    int answerIndex = 0;  // identify: the played word's choice; same-different: 0 same, 1 different
    QString label;
    QStringList contrast;
    QStringList glosses;  // identify on a pitch-accent group only
    PerceptionContrast kind = PerceptionContrast::phoneme;

    // Phoneme symbols between slashes, pitch patterns as they are, joined by `separator`.
    QString contrastLabel(const QString& separator = QStringLiteral(" · ")) const;
    bool operator==(const PerceptionItem&) const = default;
};

struct PerceptionSet {
    QList<PerceptionItem> items;
    bool isEmpty() const { return items.isEmpty(); }
    bool operator==(const PerceptionSet&) const = default;
};

// `extraGroups` join only when no focus sounds are asked for.
PerceptionSet buildPerceptionSet(const MinimalPairCatalog& catalog, int itemCount,
                                 const QStringList& focusSounds, std::int64_t seed,
                                 const QList<PerceptionGroup>& extraGroups = {});

// One group per trainable contrast group, the particle joined to each word.
QList<PerceptionGroup> pitchAccentPerceptionGroups(const PitchAccentCatalog& catalog);

}  // namespace tarvello::app
