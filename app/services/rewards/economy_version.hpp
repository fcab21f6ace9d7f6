#pragma once
// The economy version a reward line records: the version of the reward rules under which its
// amount was computed, as the curriculum content of its language declares it.

#include <QString>

namespace tarvello::app {

struct CurriculumScenarioCatalog;

// The `economyVersion` of the language's default scenario in the loaded curriculum catalogue;
// 1 when no catalogue is loaded or the language has no scenario.
int economyVersionForLanguage(const QString& languageCode);
int economyVersionForLanguage(const CurriculumScenarioCatalog* catalog, const QString& languageCode);
// A stage milestone's lines take the version of the scenario that owns the stage.
int economyVersionForScenario(const CurriculumScenarioCatalog* catalog, const QString& scenarioId);

}  // namespace tarvello::app
