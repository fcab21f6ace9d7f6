#include "services/exercises/training_set_planner.hpp"

#include <algorithm>
#include <memory>

#include "data/ipa_validation.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/scoring/mastery/sound_mastery_store.hpp"
#include "services/workspace/active_workspace.hpp"

namespace tarvello::app {
namespace {

constexpr int kDrillSeconds = 240;
constexpr int kPairSeconds = 180;

// The content's asset language; the learner's code itself while the registry is not loaded, so
// planning never fails.
QString contentLanguageOf(const QString& code) {
    try {
        return drillAssetLanguage(code);
    } catch (...) {
        return code;
    }
}

int kindRank(TrainingSetItemKind kind) {
    switch (kind) {
        case TrainingSetItemKind::phonemeDrill:
        case TrainingSetItemKind::pastedText:
            return 0;
        case TrainingSetItemKind::minimalPair:
            return 1;
        case TrainingSetItemKind::scriptReading:
            return 2;
    }
    return 2;
}

}  // namespace

int TrainingSetItem::totalHits() const {
    int total = 0;
    for (const auto& hit : hits) total += hit.second;
    return total;
}

int TrainingSet::estimatedSeconds() const {
    int total = 0;
    for (const TrainingSetItem& item : items) total += item.estimatedSeconds;
    return total;
}

int TrainingSetPlanner::hitWeightFor(const QString& sound) const {
    for (const PhonemeAggregate& error : input_.topErrorSounds)
        if (normalizePhonemeSymbol(QString::fromStdString(error.phoneme)) == sound)
            return static_cast<int>(error.count);
    const auto mastery = input_.mastery.find(sound);
    if (mastery == input_.mastery.end() || !mastery->second.score) return 1;
    return std::clamp(100 - *mastery->second.score, 1, 100);
}

QList<TrainingSetItem> TrainingSetPlanner::rankedItems(const QStringList& targets, int limit) const {
    QList<TrainingSetItem> items;
    for (const QString& sound : targets) {
        const QList<DrillSentence> sentences = input_.drills.drillSentencesFor(sound, 3);
        if (sentences.isEmpty()) continue;
        TrainingSetItem item;
        item.id = QStringLiteral("drill-") + sound;
        item.kind = TrainingSetItemKind::phonemeDrill;
        item.title = QStringLiteral("Drill /") + sound + QStringLiteral("/");
        item.subtitle = sentences.first().text;
        item.targetSounds = {sound};
        item.hits = {{sound, hitWeightFor(sound)}};
        item.estimatedSeconds = kDrillSeconds;
        items << item;
    }
    for (const MinimalPairSet& set : input_.pairs.setsForFocusSounds(targets)) {
        TrainingSetItem item;
        for (const QString& sound : set.contrast)
            if (targets.contains(sound)) item.hits << QPair<QString, int>{sound, hitWeightFor(sound)};
        if (item.hits.isEmpty()) continue;
        item.id = QStringLiteral("minimal-") + set.id;
        item.kind = TrainingSetItemKind::minimalPair;
        item.title = set.axis;
        item.subtitle = set.pairs.isEmpty()
                            ? QStringLiteral("Contrast ") + set.contrast.join(QStringLiteral(" / "))
                            : set.pairs.first().left + QStringLiteral(" / ") + set.pairs.first().right;
        item.targetSounds = set.contrast;
        item.estimatedSeconds = kPairSeconds;
        item.pairSet = set;
        items << item;
    }
    for (const BundledScript& script : input_.scripts) {
        if (script.type == QLatin1String("diagnostic")) continue;
        TrainingSetItem item;
        for (const QString& sound : targets)
            if (const int count = script.phonemeHits.value(sound); count > 0)
                item.hits << QPair<QString, int>{sound, count};
        if (item.hits.isEmpty()) continue;
        item.id = QStringLiteral("script-") + script.script.id;
        item.kind = TrainingSetItemKind::scriptReading;
        item.title = script.script.title;
        item.subtitle = script.summary;
        for (const auto& hit : item.hits) item.targetSounds << hit.first;
        item.estimatedSeconds = script.durationSecTarget > 0 ? script.durationSecTarget : 60;
        item.script = script;
        items << item;
    }
    std::stable_sort(items.begin(), items.end(), [](const TrainingSetItem& a, const TrainingSetItem& b) {
        if (a.totalHits() != b.totalHits()) return a.totalHits() > b.totalHits();
        if (kindRank(a.kind) != kindRank(b.kind)) return kindRank(a.kind) < kindRank(b.kind);
        return a.title < b.title;
    });
    if (items.size() > limit) items.resize(std::max(0, limit));
    return items;
}

TrainingSet TrainingSetPlanner::forSelectedSound(const QString& phoneme, int limit) const {
    const QString sound = normalizePhonemeSymbol(phoneme);
    TrainingSet set;
    set.language = contentLanguageOf(input_.languageCode);
    static const QStringList kPlanned = {QStringLiteral("en-US"), QStringLiteral("fr-FR"),
                                         QStringLiteral("ru-RU")};
    if (sound.isEmpty() || !kPlanned.contains(set.language)) {
        set.title = QStringLiteral("No alpha-safe practice");
        return set;
    }
    set.title = QStringLiteral("Practice /") + sound + QStringLiteral("/");
    set.targetSounds = {sound};
    set.items = rankedItems({sound}, limit);
    return set;
}

QFuture<TrainingSetPlannerInput> loadTrainingSetPlannerInput(const ErrorLibraryOpener& open,
                                                             const ActiveWorkspace& workspace,
                                                             const AssetLoader& loader) {
    auto input = std::make_shared<TrainingSetPlannerInput>();
    input->languageCode = workspace.l2Code;
    auto library = std::make_shared<std::shared_ptr<ErrorLibrary>>();
    const QString language = workspace.l2Code;
    const ErrorOverviewQuery query{.languageCode = language.toStdString(),
                                   .workspaceId = workspace.id.toStdString()};
    // Each step closes the library before a failure travels on.
    const auto orClose = [library](auto&& step) {
        try {
            return step();
        } catch (...) {
            closeErrorLibraryQuietly(*library);
            throw;
        }
    };
    return openErrorLibraryGuarded(open)
        .then(QtFuture::Launch::Sync,
              [library, query, orClose](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
                  *library = opened.result();
                  return orClose([&] {
                      if (!*library) throw std::runtime_error("the error library did not open");
                      return (*library)->queryErrorOverview(query);
                  });
              })
        .unwrap()
        .then(QtFuture::Launch::Sync,
              [library, input, language, orClose](QFuture<ErrorOverview> overview) {
                  return orClose([&] {
                      input->topErrorSounds = overview.result().topSounds();
                      return SoundMasteryStore(*library).load(language);
                  });
              })
        .unwrap()
        .then(QtFuture::Launch::Sync,
              [library, input, language, loader](QFuture<std::map<QString, SoundMastery>> mastery) {
                  closeErrorLibraryQuietly(*library);
                  input->mastery = mastery.result();
                  return DrillContentRepository(language, loader).load();
              })
        .unwrap()
        .then(QtFuture::Launch::Sync,
              [input, language, loader](const DrillCatalog& drills) {
                  input->drills = drills;
                  return MinimalPairRepository(language, loader).load();
              })
        .unwrap()
        .then(QtFuture::Launch::Sync,
              [input, language, loader](const MinimalPairCatalog& pairs) {
                  input->pairs = pairs;
                  return loader ? ScriptRepository::loadForLanguage(language, loader)
                                : ScriptRepository::loadForLanguage(language);
              })
        .unwrap()
        .then(QtFuture::Launch::Sync, [input](const QList<BundledScript>& scripts) {
            input->scripts = scripts;
            return *input;
        });
}

}  // namespace tarvello::app
