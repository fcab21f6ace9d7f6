#pragma once
// The authored curriculum: per language one or more scenarios, each an ordered list of stages
// (units to the learner) of lessons (steps), every stage closed by a milestone. Shipped as
// "assets/curriculum/scenarios.json", loaded once at start-up after the training manifest and
// then read synchronously. The loader is strict: the first fault stops it with a format error
// naming that fault, and nothing is kept.

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

#include "data/language_registry.hpp"

namespace tarvello::app {

struct TrainingManifest;

// A catalogue that breaks the format or asks for content the manifest cannot serve.
class CurriculumFormatError : public std::runtime_error {
  public:
    explicit CurriculumFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

struct CurriculumScenarioLesson {
    QString id;
    QString kind;  // "sounds", "minimalPairs", "passage" or "checkpoint"
    QStringList targetPhonemes;
    QString skillTargetId;
    QString evidencePolicyId;
    bool operator==(const CurriculumScenarioLesson&) const = default;
};

struct CurriculumScenarioMilestone {
    QString id;
    QString rewardBundleId;
    bool operator==(const CurriculumScenarioMilestone&) const = default;
};

struct CurriculumScenarioStage {
    QString id;
    QString titleKey;
    QList<CurriculumScenarioLesson> lessons;
    CurriculumScenarioMilestone milestone;
    bool operator==(const CurriculumScenarioStage&) const = default;
};

struct CurriculumScenario {
    QString scenarioId;
    bool isDefault = false;
    int revision = 1;
    QString language;  // as written, trimmed
    int economyVersion = 1;
    QList<CurriculumScenarioStage> stages;
    bool operator==(const CurriculumScenario&) const = default;
};

struct CurriculumScenarioCatalog {
    QList<CurriculumScenario> scenarios;  // file order

    // The first default scenario whose language has the tag's primary subtag ("en_GB" finds
    // the en-US default).
    const CurriculumScenario* forLanguage(const QString& language) const;
    const CurriculumScenario* byId(const QString& scenarioId) const;
    bool operator==(const CurriculumScenarioCatalog&) const = default;
};

// The nine stage title keys of the catalogue, in the order of their stage ids.
const QStringList& curriculumStageTitleKeys();

// Throws CurriculumFormatError with the first rule's message, or the JSON decoder's error for
// text that is not JSON.
CurriculumScenarioCatalog parseCurriculumScenarioCatalog(const QByteArray& text);
// Every lesson must be servable by the manifest items of its scenario's language.
void validateCurriculumScenarioContent(const CurriculumScenarioCatalog& catalog,
                                       const TrainingManifest& manifest);

inline const QString kCurriculumScenariosAsset = QStringLiteral("assets/curriculum/scenarios.json");

// The process-wide catalogue: empty until the first successful load, then fixed.
class CurriculumScenarioRepository {
  public:
    // The stored catalogue, else the asset read, parsed, checked against the loaded training
    // manifest (loaded first when it is not) and stored. A failure stores nothing. UI thread.
    static QFuture<std::shared_ptr<const CurriculumScenarioCatalog>> ensureLoaded(
        const AssetLoader& loader = {});
    // The stored catalogue, or null before a load succeeded: readers then act as if nothing
    // were authored.
    static std::shared_ptr<const CurriculumScenarioCatalog> loaded();
    static void reset();  // tests
    // Stores a catalogue as a load would (tests that need one without the asset).
    static void install(std::shared_ptr<const CurriculumScenarioCatalog> catalog);
};

// The bundled asset loader with the curriculum asset registered.
AssetLoader curriculumAssetLoader();

}  // namespace tarvello::app
