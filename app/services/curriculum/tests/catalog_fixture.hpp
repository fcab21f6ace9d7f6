#pragma once
// Test support: small authored catalogues, installed as if the asset had loaded them.

#include <memory>

#include "services/curriculum/curriculum_scenarios.hpp"

namespace tarvello::app::testsupport {

inline CurriculumScenario scenarioOf(const QString& id, const QString& language, bool isDefault = true,
                                     QList<CurriculumScenarioStage> stages = {}, int economyVersion = 1) {
    CurriculumScenario scenario;
    scenario.scenarioId = id;
    scenario.language = language;
    scenario.isDefault = isDefault;
    scenario.economyVersion = economyVersion;
    scenario.stages = std::move(stages);
    return scenario;
}

inline void installCatalog(QList<CurriculumScenario> scenarios) {
    CurriculumScenarioCatalog catalog;
    catalog.scenarios = std::move(scenarios);
    CurriculumScenarioRepository::install(
        std::make_shared<const CurriculumScenarioCatalog>(std::move(catalog)));
}

}  // namespace tarvello::app::testsupport
