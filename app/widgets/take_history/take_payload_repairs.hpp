#pragma once

// Cleaning the recognised and heard words of a stored take before they are shown: closing
// phrases the recogniser invents after the learner stopped, a last heard word the decoder
// doubled, and the lexical-stress findings turned into per-word indexes and tooltip lines.
// Pure functions of their arguments.

#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

#include "data/prosody/records/review_timeline.hpp"
#include "data/prosody/records/stress_marker.hpp"
#include "engine/review/detail_transcript.hpp"

namespace tarvello::app {

class AppLocalizations;

// How many trailing words are a phantom closing phrase or word the script does not end with.
int trailingPhantomCount(const QStringList& words, const std::optional<QString>& script);

struct HeardWordLists {
    QStringList actualIpas;
    QStringList expectedIpas;
    QStringList words;
    bool operator==(const HeardWordLists&) const = default;
};

// Drops a last heard word that repeats the one before when the script ends with it and the
// heard timeline scored only the earlier one; its IPA moves back when the earlier has none.
HeardWordLists repairUnstableTerminalHeardDuplicate(HeardWordLists lists,
                                                    const std::optional<QString>& script,
                                                    const std::optional<ReviewTimeline>& heardTimeline);

// The first entry of a list that reads as a marker; a marker with non-numeric indexes throws.
std::optional<StressMarker> firstStressMarker(const nlohmann::json& value);
// Every readable marker of a list; empty for anything else.
QList<StressMarker> stressMarkersFromTopLevel(const nlohmann::json& value);

QString stressMarkerTooltip(const AppLocalizations& t, const StressMarker& marker);
// Joins with " — "; a line already in the tooltip is not added twice.
QString appendTooltip(const QString& tooltip, const QString& line);
// Where the stress should fall and, when elsewhere, where the learner put it; "" when it matches.
QString stressTooltipHint(const AppLocalizations& t, const QString& actualIpa, const QString& expectedIpa);

// The per-word lists of the recognised words that stress markers touch.
struct RecognizedStressLists {
    QStringList& words;
    std::vector<std::optional<viz::PhoSegKind>>& kinds;
    QStringList& tooltips;
    QStringList& expectedIpas;
    OptionalIndexes& expectedStressIndexes;
    OptionalIndexes& spokenStressIndexes;
};
void applyTopLevelStressMarkers(const AppLocalizations& t, const QList<StressMarker>& markers,
                                RecognizedStressLists lists);

OptionalIndexes scriptStressIndexes(int count, const QList<StressMarker>& markers);
OptionalIndexes projectStressIndexes(const OptionalIndexes& spoken,
                                     const std::optional<OptionalIndexes>& scriptToRecognized, int count);

}  // namespace tarvello::app
