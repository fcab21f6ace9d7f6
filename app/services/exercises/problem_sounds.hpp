#pragma once
// What a learner is likely to get wrong and what to practise next: the target sounds their native
// language lacks, ranked by how often they slipped on them, and the weakest sounds of their sound
// mastery.

#include <QList>
#include <QMap>
#include <QString>

#include <map>
#include <optional>

#include "data/content/drill_content.hpp"
#include "data/content/minimal_pairs.hpp"
#include "engine/scoring/diagnostic.hpp"

namespace tarvello::app {

struct ProblemSound {
    QString symbol;
    int slips = 0;
    // How speakers of the native language tend to produce the sound (the phoneme table's note).
    std::optional<QString> contaminationHint;
    bool operator==(const ProblemSound&) const = default;
};

// The target accent's sounds the native language lacks, most slips first; equal counts keep the
// inventory's order. A native language the phoneme table does not know gives none.
QList<ProblemSound> problemSoundsFor(const QString& nativeLanguage, const std::optional<QString>& accent,
                                     const QString& targetLanguage, const QMap<QString, int>& slips);

int totalProblemSlips(const QList<ProblemSound>& sounds);

// The phonemes of the focus and improving records, lowest score first (no score counts as 0).
QStringList focusSoundsByScore(const std::map<QString, SoundMastery>& mastery);

}  // namespace tarvello::app
