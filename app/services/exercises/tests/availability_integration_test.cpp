// The shipped content banks, read from the App's compiled-in resources, against a real
// learner database without and with recorded errors.

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "learner_database.hpp"

#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/exercises/exercise_availability.hpp"

namespace tarvello::app {
namespace {

class ShippedAvailability : public testing::LearnerDatabaseTest {
  protected:
    // One take's mispronounced word in a language, as the take writer stores it.
    void recordError(const QString& language, const char* word, const char* expected, const char* heard) {
        engine::AccentMarker marker;
        marker.word = word;
        marker.expectedIpa = expected;
        marker.actualIpa = heard;
        marker.editDistance = 1;
        PersistedCaptureContext context;
        context.l2Code = language.toStdString();
        context.workspaceId = workspaceOf(language);
        (void)testing::settle(
            library_->addAccentMarkers({marker}, QDateTime::currentDateTimeUtc(), std::nullopt, context));
    }

    static std::string workspaceOf(const QString& language) { return language.toLower().toStdString(); }

    ExerciseAvailability resolvedFor(const QString& language) {
        const bool history = testing::settle(
            learnerHasErrorHistory(*library_, language, QString::fromStdString(workspaceOf(language))));
        return testing::settle(resolveExerciseAvailability(language, history));
    }
};

TEST_F(ShippedAvailability, ResolvedAvailabilityAgreesWithTheCatalogueWhereContentShips) {
    using N = ExerciseContentNeed;
    const struct {
        const char* language;
        QList<N> ships;  // needs whose content ships for the language in this build
    } cases[] = {
        {"en-US",
         {N::none, N::readingScripts, N::phrases, N::soundDrills, N::minimalPairs, N::stressCorpus,
          N::errorHistory}},
        {"fr-FR",
         {N::none, N::readingScripts, N::soundDrills, N::minimalPairs, N::boundaryPack, N::syllableStarters}},
        {"de-AT", {N::none, N::readingScripts, N::phrases, N::soundDrills}},
        {"ja-JP", {N::none, N::readingScripts, N::kanaUnits}},
    };
    for (bool withErrors : {false, true}) {
        if (withErrors) {
            recordError("en-US", "think", "θɪŋk", "sɪŋk");
            recordError("fr-FR", "rue", "ʁy", "ʁu");
            recordError("de-AT", "ich", "ɪç", "ɪʃ");
            recordError("ja-JP", "ありがとう", "aɾiɡatoː", "aɾiɡato");
        }
        for (const auto& c : cases) {
            const QString language = QString::fromUtf8(c.language);
            const ExerciseAvailability declared = declaredExerciseAvailability(language);
            const ExerciseAvailability resolved = resolvedFor(language);
            for (N need : allExerciseContentNeeds()) {
                const std::string what = std::string(c.language) + (withErrors ? " with errors " : " ") +
                                         exerciseContentNeedName(need).toStdString();
                if (need == N::errorHistory && withErrors) {
                    EXPECT_TRUE(resolved(need)) << what << ": recorded errors can be repaired";
                    continue;
                }
                const bool ships = c.ships.contains(need);
                EXPECT_EQ(resolved(need), ships) << what;
                if (ships) {
                    EXPECT_TRUE(declared(need)) << what << ": shipped content the catalogue does not declare";
                }
            }
        }
    }
    // Errors of one language are no history of another.
    EXPECT_FALSE(testing::settle(learnerHasErrorHistory(*library_, "it-IT", QStringLiteral("it-it"))));
}

// Nothing is declared that does not ship, and nothing ships undeclared: for every target
// language the catalogue answers as loading its banks does.
TEST_F(ShippedAvailability, EveryLanguageDeclaresExactlyTheContentItsBanksHold) {
    int declaredAndEmpty = 0;
    for (const LanguageEntry& language : LanguageRegistry::instance().entries) {
        const ExerciseAvailability declared = declaredExerciseAvailability(language.canonical);
        const ExerciseAvailability resolved =
            testing::settle(resolveExerciseAvailability(language.canonical));
        for (ExerciseContentNeed need : allExerciseContentNeeds()) {
            if (declared(need) && !resolved(need)) ++declaredAndEmpty;
            EXPECT_EQ(declared(need), resolved(need))
                << language.canonical.toStdString() << " " << exerciseContentNeedName(need).toStdString();
        }
    }
    EXPECT_EQ(declaredAndEmpty, 0);
}

TEST_F(ShippedAvailability, PinyinUnitsFollowTheSoundBank) {
    // The Mandarin chart's sounds play from the sound bank's shared IPA pool.
    const ExerciseAvailability zh = testing::settle(resolveExerciseAvailability("zh-CN"));
    EXPECT_TRUE(zh(ExerciseContentNeed::readingScripts));
    EXPECT_TRUE(zh(ExerciseContentNeed::pinyinUnits));
    EXPECT_TRUE(declaredExerciseAvailability("zh-CN")(ExerciseContentNeed::pinyinUnits));
}

}  // namespace
}  // namespace tarvello::app
