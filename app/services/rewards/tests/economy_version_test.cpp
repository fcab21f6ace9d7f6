#include <gtest/gtest.h>

#include "../../curriculum/tests/catalog_fixture.hpp"
#include "services/curriculum/curriculum_scenarios.hpp"
#include "services/rewards/catalog/reward_bundles.hpp"
#include "services/rewards/economy_version.hpp"

namespace tarvello::app {
namespace {

TEST(EconomyVersion, TheDefaultScenarioOfTheLanguageDeclaresIt) {
    CurriculumScenarioCatalog catalog;
    using testsupport::scenarioOf;
    catalog.scenarios = {scenarioOf("fr-extra", "fr-FR", false, {}, 7),
                         scenarioOf("fr-core", "fr-FR", true, {}, 3),
                         scenarioOf("en-core", "en-US", true, {}, 2)};
    const struct {
        const CurriculumScenarioCatalog* catalog;
        QString language;
        int version;
    } cases[] = {
        {&catalog, "fr-CA", 3},  // same primary subtag, the default, not the first
        {&catalog, "en_GB", 2},
        {&catalog, "de-DE", 1},  // no scenario
        {nullptr, "fr-FR", 1},   // no catalogue
    };
    for (const auto& c : cases)
        EXPECT_EQ(economyVersionForLanguage(c.catalog, c.language), c.version) << c.language.toStdString();
    EXPECT_EQ(economyVersionForScenario(&catalog, "fr-extra"), 7) << "a milestone's own scenario";
    EXPECT_EQ(economyVersionForScenario(&catalog, "gone"), 1);
}

TEST(RewardBundles, OnlyTheStandardStageBundleGrants) {
    EXPECT_EQ(rewardBundleGrants("path-stage-standard-v1"),
              (QList<RewardGrant>{{"path_xp", 100}, {"crystal", 1}}));
    EXPECT_FALSE(rewardBundleGrants("path-stage-standard-v2"));
    EXPECT_FALSE(rewardBundleGrants(" path-stage-standard-v1"));
}

}  // namespace
}  // namespace tarvello::app
