#include <gtest/gtest.h>

#include "data/language_registry.hpp"
#include "data/prosody/pace/function_word_table.hpp"
#include "data/prosody/pace/text_language_guess.hpp"

namespace tarvello::app {
namespace {

TEST(TextLanguageGuessUnloaded, UsesTheWholeTableAndNeverMeetsTheStateError) {
    ASSERT_FALSE(LanguageRegistry::isLoaded());
    EXPECT_EQ(pitchLanguageCandidateFamilies().size(), functionWordTable().size());
    EXPECT_EQ(pitchLanguageLabelForFamily(QStringLiteral("fr")), QStringLiteral("FR"));
    EXPECT_FALSE(pitchLanguageCodeForFamily(QStringLiteral("fr")));
    EXPECT_EQ(roughPitchLanguageFamily(QStringLiteral("le chat est sur la table avec une souris")),
              QStringLiteral("fr"));
}

}  // namespace
}  // namespace tarvello::app
