#include "services/curriculum/curriculum_scenarios.hpp"

#include <QPromise>
#include <QSet>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "data/content/training_manifest.hpp"
#include "services/rewards/catalog/reward_bundles.hpp"
#include "util/ipa/language_code.hpp"

static void initCurriculumAssets() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(curriculum_assets);
        return true;
    }();
    (void)registered;
}

namespace tarvello::app {
namespace {

using CatalogJson = nlohmann::json;

[[noreturn]] void curriculumFail(const QString& message) {
    throw CurriculumFormatError(message);
}

QString quotedValue(const QString& value) {
    return QLatin1Char('"') + value + QLatin1Char('"');
}

// The integer a positive integral number stands for (1.0 is 1); none for anything else. Values
// beyond what an int holds are refused rather than wrapped.
std::optional<int> positiveInteger(const CatalogJson& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    if (!std::isfinite(value) || value != std::floor(value) || value < 1.0 ||
        value > static_cast<double>(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(value);
}

// The trimmed text under `key` when it is a string that is not blank; none otherwise.
std::optional<QString> nonEmptyText(const CatalogJson& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    const QString text = QString::fromStdString(it->get_ref<const std::string&>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

QString requireText(const CatalogJson& object, const char* key) {
    if (auto text = nonEmptyText(object, key)) return *text;
    curriculumFail(QStringLiteral("\"%1\" must be a non-empty string.").arg(QLatin1String(key)));
}

QString primarySubtag(const QString& language) {
    return baseLanguageCode(language, QString());
}

const QStringList& lessonKinds() {
    static const QStringList kinds{"sounds", "minimalPairs", "passage", "checkpoint"};
    return kinds;
}

const QStringList& evidencePolicies() {
    static const QStringList policies{"segment-production-v1", "contrast-production-v1",
                                      "connected-speech-v1", "checkpoint-production-v1"};
    return policies;
}

// Every id of the catalogue, scenarios, stages, lessons and milestones alike.
class CatalogIds {
  public:
    bool add(const QString& id) {
        if (ids_.contains(id)) return false;
        ids_.insert(id);
        return true;
    }

  private:
    QSet<QString> ids_;
};

CurriculumScenarioLesson parseLesson(const CatalogJson& entry, CatalogIds& ids) {
    if (!entry.is_object()) curriculumFail(QStringLiteral("Lesson must be an object."));
    CurriculumScenarioLesson lesson;
    lesson.id = requireText(entry, "id");
    if (!ids.add(lesson.id))
        curriculumFail(QStringLiteral("Duplicate lesson id %1.").arg(quotedValue(lesson.id)));
    lesson.kind = requireText(entry, "kind");
    if (!lessonKinds().contains(lesson.kind))
        curriculumFail(QStringLiteral("Unsupported lesson kind %1.").arg(quotedValue(lesson.kind)));
    lesson.evidencePolicyId = requireText(entry, "evidencePolicyId");
    if (!evidencePolicies().contains(lesson.evidencePolicyId))
        curriculumFail(
            QStringLiteral("Unsupported evidence policy %1.").arg(quotedValue(lesson.evidencePolicyId)));
    const auto content = entry.find("content");
    if (content == entry.end() || !content->is_object())
        curriculumFail(QStringLiteral("Lesson %1 needs content.").arg(quotedValue(lesson.id)));
    if (const auto targets = content->find("targetPhonemes"); targets != content->end()) {
        if (!targets->is_array()) curriculumFail(QStringLiteral("targetPhonemes must be strings."));
        for (const CatalogJson& target : *targets) {
            if (!target.is_string()) curriculumFail(QStringLiteral("targetPhonemes must be strings."));
            const QString text = QString::fromStdString(target.get_ref<const std::string&>()).trimmed();
            if (!text.isEmpty()) lesson.targetPhonemes.append(text);
        }
    }
    const bool pairs = lesson.kind == QLatin1String("minimalPairs");
    if ((pairs || lesson.kind == QLatin1String("sounds")) && lesson.targetPhonemes.isEmpty())
        curriculumFail(QStringLiteral("Lesson %1 needs target phonemes.").arg(quotedValue(lesson.id)));
    if (pairs && (lesson.targetPhonemes.size() != 2 || lesson.targetPhonemes[0] == lesson.targetPhonemes[1]))
        curriculumFail(QStringLiteral("Minimal pair %1 needs exactly two distinct targets.")
                           .arg(quotedValue(lesson.id)));
    lesson.skillTargetId = requireText(entry, "skillTargetId");
    return lesson;
}

CurriculumScenarioStage parseStage(const CatalogJson& entry, CatalogIds& ids) {
    if (!entry.is_object()) curriculumFail(QStringLiteral("Stage must be an object."));
    CurriculumScenarioStage stage;
    stage.id = requireText(entry, "id");
    if (!ids.add(stage.id))
        curriculumFail(QStringLiteral("Duplicate stage id %1.").arg(quotedValue(stage.id)));
    stage.titleKey = requireText(entry, "titleKey");
    if (!curriculumStageTitleKeys().contains(stage.titleKey))
        curriculumFail(QStringLiteral("Unknown curriculum title key %1.").arg(quotedValue(stage.titleKey)));
    const auto lessons = entry.find("lessons");
    if (lessons == entry.end() || !lessons->is_array() || lessons->empty())
        curriculumFail(QStringLiteral("Stage %1 needs lessons.").arg(quotedValue(stage.id)));
    for (const CatalogJson& lesson : *lessons) stage.lessons.append(parseLesson(lesson, ids));
    const auto milestone = entry.find("milestone");
    if (milestone == entry.end() || !milestone->is_object())
        curriculumFail(QStringLiteral("Stage %1 needs a milestone.").arg(quotedValue(stage.id)));
    stage.milestone.id = requireText(*milestone, "id");
    if (!ids.add(stage.milestone.id))
        curriculumFail(QStringLiteral("Duplicate milestone id %1.").arg(quotedValue(stage.milestone.id)));
    stage.milestone.rewardBundleId = requireText(*milestone, "rewardBundleId");
    if (!rewardBundleGrants(stage.milestone.rewardBundleId))
        curriculumFail(
            QStringLiteral("Unknown reward bundle %1.").arg(quotedValue(stage.milestone.rewardBundleId)));
    return stage;
}

std::shared_ptr<const CurriculumScenarioCatalog>& catalogSlot() {
    static std::shared_ptr<const CurriculumScenarioCatalog> slot;
    return slot;
}

}  // namespace

const QStringList& curriculumStageTitleKeys() {
    static const QStringList keys{
        "curriculumUnitEnTh",      "curriculumUnitEnRl",     "curriculumUnitEnVowelLength",
        "curriculumUnitEnEndings", "curriculumUnitEnRhythm", "curriculumUnitFrR",
        "curriculumUnitFrRounded", "curriculumUnitFrNasals", "curriculumUnitFrLiaison"};
    return keys;
}

const CurriculumScenario* CurriculumScenarioCatalog::forLanguage(const QString& language) const {
    const QString subtag = primarySubtag(language);
    for (const CurriculumScenario& scenario : scenarios)
        if (scenario.isDefault && primarySubtag(scenario.language) == subtag) return &scenario;
    return nullptr;
}

const CurriculumScenario* CurriculumScenarioCatalog::byId(const QString& scenarioId) const {
    for (const CurriculumScenario& scenario : scenarios)
        if (scenario.scenarioId == scenarioId) return &scenario;
    return nullptr;
}

CurriculumScenarioCatalog parseCurriculumScenarioCatalog(const QByteArray& text) {
    const CatalogJson root = CatalogJson::parse(text.constData(), text.constData() + text.size());
    if (!root.is_object()) curriculumFail(QStringLiteral("Curriculum scenario catalog must be an object."));
    const auto scenarios = root.find("scenarios");
    if (scenarios == root.end() || !scenarios->is_array() || scenarios->empty())
        curriculumFail(QStringLiteral("Curriculum scenario catalog needs scenarios."));

    CurriculumScenarioCatalog catalog;
    CatalogIds ids;
    QSet<QString> scenarioIds, defaulted;
    QStringList subtags;  // first-seen order
    for (const CatalogJson& entry : *scenarios) {
        if (!entry.is_object()) curriculumFail(QStringLiteral("Scenario must be an object."));
        CurriculumScenario scenario;
        const auto schema = positiveInteger(entry, "schemaVersion");
        if (!schema) curriculumFail(QStringLiteral("\"schemaVersion\" must be a positive integer."));
        if (*schema != 1) curriculumFail(QStringLiteral("Unsupported curriculum schema %1.").arg(*schema));
        scenario.scenarioId = requireText(entry, "scenarioId");
        scenario.language = requireText(entry, "language");
        const auto isDefault = entry.find("default");
        if (isDefault == entry.end() || !isDefault->is_boolean())
            curriculumFail(QStringLiteral("\"default\" must be a boolean."));
        scenario.isDefault = isDefault->get<bool>();
        const QString duplicate =
            QStringLiteral("Duplicate scenario id %1.").arg(quotedValue(scenario.scenarioId));
        if (scenarioIds.contains(scenario.scenarioId)) curriculumFail(duplicate);
        scenarioIds.insert(scenario.scenarioId);
        const QString subtag = primarySubtag(scenario.language);
        if (!subtags.contains(subtag)) subtags.append(subtag);
        if (scenario.isDefault) {
            if (defaulted.contains(subtag))
                curriculumFail(
                    QStringLiteral("Multiple default scenarios for %1.").arg(quotedValue(scenario.language)));
            defaulted.insert(subtag);
        }
        if (!ids.add(scenario.scenarioId)) curriculumFail(duplicate);
        const auto stages = entry.find("stages");
        if (stages == entry.end() || !stages->is_array() || stages->empty())
            curriculumFail(QStringLiteral("Scenario %1 needs stages.").arg(quotedValue(scenario.scenarioId)));
        for (const CatalogJson& stage : *stages) scenario.stages.append(parseStage(stage, ids));
        const auto revision = positiveInteger(entry, "revision");
        if (!revision) curriculumFail(QStringLiteral("\"revision\" must be a positive integer."));
        scenario.revision = *revision;
        const auto economy = positiveInteger(entry, "economyVersion");
        if (!economy) curriculumFail(QStringLiteral("\"economyVersion\" must be a positive integer."));
        scenario.economyVersion = *economy;
        catalog.scenarios.append(std::move(scenario));
    }
    QStringList missing;
    for (const QString& subtag : subtags)
        if (!defaulted.contains(subtag)) missing.append(subtag);
    if (!missing.isEmpty())
        curriculumFail(
            QStringLiteral("Missing default scenarios for: %1.").arg(missing.join(QStringLiteral(", "))));
    return catalog;
}

void validateCurriculumScenarioContent(const CurriculumScenarioCatalog& catalog,
                                       const TrainingManifest& manifest) {
    for (const CurriculumScenario& scenario : catalog.scenarios) {
        const QString language = scenario.language.trimmed().toLower();
        QSet<QString> drillTargets;
        QList<QSet<QString>> pairSets;
        bool reading = false;
        for (const TrainingManifestItem& item : manifest.items) {
            if (item.language.trimmed().toLower() != language) continue;
            if (item.status != TrainingContentStatus::production &&
                item.status != TrainingContentStatus::candidate)
                continue;
            const QSet<QString> targets(item.targetPhonemes.begin(), item.targetPhonemes.end());
            switch (item.type) {
                case TrainingContentType::drill:
                    drillTargets.unite(targets);
                    break;
                case TrainingContentType::minimalPair:
                    pairSets.append(targets);
                    break;
                case TrainingContentType::readingScript:
                    reading = true;
                    break;
                case TrainingContentType::diagnosticScript:
                    break;
            }
        }
        for (const CurriculumScenarioStage& stage : scenario.stages) {
            for (const CurriculumScenarioLesson& lesson : stage.lessons) {
                if (lesson.kind == QLatin1String("sounds")) {
                    QStringList missing;
                    for (const QString& target : lesson.targetPhonemes)
                        if (!drillTargets.contains(target)) missing.append(target);
                    if (!missing.isEmpty())
                        curriculumFail(QStringLiteral("Lesson %1 has unavailable drill targets: %2.")
                                           .arg(quotedValue(lesson.id), missing.join(QStringLiteral(", "))));
                } else if (lesson.kind == QLatin1String("minimalPairs")) {
                    const QSet<QString> wanted(lesson.targetPhonemes.begin(), lesson.targetPhonemes.end());
                    if (!pairSets.contains(wanted))
                        curriculumFail(QStringLiteral("Lesson %1 has no matching minimal-pair set.")
                                           .arg(quotedValue(lesson.id)));
                } else if (!reading) {
                    curriculumFail(QStringLiteral("Lesson %1 has no shippable reading content.")
                                       .arg(quotedValue(lesson.id)));
                }
            }
        }
    }
}

AssetLoader curriculumAssetLoader() {
    return [bundled = bundledAssetLoader()](const QString& path) {
        initCurriculumAssets();
        return bundled(path);
    };
}

QFuture<std::shared_ptr<const CurriculumScenarioCatalog>> CurriculumScenarioRepository::ensureLoaded(
    const AssetLoader& loader) {
    using Result = std::shared_ptr<const CurriculumScenarioCatalog>;
    if (catalogSlot()) return QtFuture::makeReadyFuture(catalogSlot());
    QByteArray text;
    CurriculumScenarioCatalog parsed;
    try {
        text = (loader ? loader : curriculumAssetLoader())(kCurriculumScenariosAsset);
        parsed = parseCurriculumScenarioCatalog(text);
    } catch (...) {
        return QtFuture::makeExceptionalFuture<Result>(std::current_exception());
    }
    auto catalog = std::make_shared<const CurriculumScenarioCatalog>(std::move(parsed));
    return TrainingManifestRepository::ensureLoaded().then(
        [catalog](const TrainingManifest& manifest) -> Result {
            validateCurriculumScenarioContent(*catalog, manifest);
            // A load that overlapped ours and finished first keeps its catalogue: one per process.
            if (!catalogSlot()) catalogSlot() = catalog;
            return catalogSlot();
        });
}

std::shared_ptr<const CurriculumScenarioCatalog> CurriculumScenarioRepository::loaded() {
    return catalogSlot();
}

void CurriculumScenarioRepository::reset() {
    catalogSlot().reset();
}

void CurriculumScenarioRepository::install(std::shared_ptr<const CurriculumScenarioCatalog> catalog) {
    catalogSlot() = std::move(catalog);
}

}  // namespace tarvello::app
