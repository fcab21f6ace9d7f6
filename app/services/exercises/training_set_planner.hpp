#pragma once
// A training set: a short, mixed list of things to practise for one or more problem sounds
// (sound drills, minimal-pair sets, built-in scripts rich in the sound, the learner's pasted
// texts), ranked by how much practice of the learner's weak sounds each one gives. The planner
// makes the first three kinds; a pasted-text item is made by the screen that holds the text.

#include <QFuture>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

#include "data/content/drill_content.hpp"
#include "data/content/minimal_pairs.hpp"
#include "data/language_registry.hpp"
#include "data/prosody/scripts/bundled_script.hpp"
#include "engine/dao/error_aggregates.hpp"
#include "engine/scoring/diagnostic.hpp"
#include "services/exercises/content_helpers.hpp"

namespace tarvello::app {

struct ActiveWorkspace;

// In this order; drills and pasted texts rank before pairs, pairs before scripts.
enum class TrainingSetItemKind { phonemeDrill, minimalPair, scriptReading, pastedText };

struct TrainingSetItem {
    QString id;  // "drill-" + sound, "minimal-" + set id, "script-" / "paste-" + script id
    TrainingSetItemKind kind = TrainingSetItemKind::phonemeDrill;
    QString title;
    QString subtitle;
    QStringList targetSounds;
    QList<QPair<QString, int>> hits;  // phoneme → weight, in insertion order
    int estimatedSeconds = 0;
    std::optional<MinimalPairSet> pairSet;  // minimal-pair items only
    std::optional<BundledScript> script;    // script and pasted-text items only

    int totalHits() const;
    bool operator==(const TrainingSetItem&) const = default;
};

struct TrainingSet {
    QString title;
    QString language;  // the content's asset language
    QStringList targetSounds;
    QList<TrainingSetItem> items;

    int estimatedSeconds() const;
    bool operator==(const TrainingSet&) const = default;
};

struct TrainingSetPlannerInput {
    QString languageCode;
    DrillCatalog drills;
    MinimalPairCatalog pairs;
    QList<BundledScript> scripts;
    std::vector<PhonemeAggregate> topErrorSounds;  // most frequent first
    std::map<QString, SoundMastery> mastery;       // phoneme → mastery
};

// The workspace's error sounds and sound mastery from the learner's database (closed again on
// every path), and the drill, minimal-pair and script content of its target language. Any
// failure reaches the caller, after the library is closed. An empty loader reads the App's assets.
QFuture<TrainingSetPlannerInput> loadTrainingSetPlannerInput(const ErrorLibraryOpener& open,
                                                             const ActiveWorkspace& workspace,
                                                             const AssetLoader& loader = {});

class TrainingSetPlanner {
  public:
    explicit TrainingSetPlanner(TrainingSetPlannerInput input) : input_(std::move(input)) {}

    const TrainingSetPlannerInput& input() const { return input_; }

    // The best `limit` items for one sound. Never fails: content in a language other than
    // en-US, fr-FR or ru-RU, or an empty symbol, gives the empty "No alpha-safe practice" set;
    // a sound without content gives a set without items.
    TrainingSet forSelectedSound(const QString& phoneme, int limit = 8) const;

    // How much one practice chance of `sound` is worth for this learner: its error count when
    // it is among the top error sounds, else 100 minus its mastery score (1..100), else 1.
    int hitWeightFor(const QString& sound) const;

  private:
    QList<TrainingSetItem> rankedItems(const QStringList& targets, int limit) const;

    TrainingSetPlannerInput input_;
};

}  // namespace tarvello::app
