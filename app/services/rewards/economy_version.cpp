#include "services/rewards/economy_version.hpp"

#include "services/curriculum/curriculum_scenarios.hpp"

namespace tarvello::app {

int economyVersionForLanguage(const QString& languageCode) {
    return economyVersionForLanguage(CurriculumScenarioRepository::loaded().get(), languageCode);
}

int economyVersionForLanguage(const CurriculumScenarioCatalog* catalog, const QString& languageCode) {
    const CurriculumScenario* scenario = catalog ? catalog->forLanguage(languageCode) : nullptr;
    return scenario ? scenario->economyVersion : 1;
}

int economyVersionForScenario(const CurriculumScenarioCatalog* catalog, const QString& scenarioId) {
    const CurriculumScenario* scenario = catalog ? catalog->byId(scenarioId) : nullptr;
    return scenario ? scenario->economyVersion : 1;
}

}  // namespace tarvello::app
