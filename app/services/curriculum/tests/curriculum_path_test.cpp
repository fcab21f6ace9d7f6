// The path model: states from completed ids, the questions screens ask of a path, the sessions
// of a step, the authored and generated sources and the learner-facing titles.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "catalog_fixture.hpp"
#include "data/language_registry.hpp"
#include "l10n/app_localizations.hpp"
#include "l10n/localization.hpp"
#include "services/curriculum/curriculum_path.hpp"
#include "services/curriculum/curriculum_scenarios.hpp"

namespace tarvello::app {
namespace {

using State = CurriculumStepState;

// Leaves each field other than the id and sessions at its default, so a test that depends on
// targets or on a given state has to set it itself.
CurriculumStep stepOf(const QString& id, QList<ExerciseSpec> sessions = {}) {
    CurriculumStep step;
    step.id = id;
    step.sessions = std::move(sessions);
    return step;
}

ExerciseSpec sessionOf(const QString& id) {
    ExerciseSpec s;
    s.id = id;
    return s;
}

// Numbers the units u1, u2 and so on in list order. The list is taken by value because the loop
// moves each step list out of it, which leaves the argument hollow afterwards.
CurriculumPath pathOf(QList<QList<CurriculumStep>> units) {
    CurriculumPath path;
    path.language = "en-US";
    int n = 0;
    for (auto& steps : units)
        path.units.append({QStringLiteral("u%1").arg(++n), std::move(steps), {}, {}, {}});
    return path;
}

// Flattens the units in path order, so an expected list reads straight across unit borders: with
// two units of two steps, the third entry is the first step of u2.
QList<State> statesOf(const CurriculumPath& path) {
    QList<State> states;
    for (const auto& unit : path.units)
        for (const auto& step : unit.steps) states << step.state;
    return states;
}

// Pins the rule that the first step not completed is current, the next open one after it is
// unlocked, and the rest stay locked. Completed steps are passed over on the way: with "a" and "c"
// done, "b" is current and "d" is unlocked, although "c" lies between them and the unit changes.
// The foreign id "other" must not raise the completed count above 4.
TEST(CurriculumPathStates, CompletedIdsGiveEachStepItsState) {
    const CurriculumPath path = pathOf({{stepOf("a"), stepOf("b")}, {stepOf("c"), stepOf("d")}});
    const struct {
        QSet<QString> completed;
        QList<State> states;
        int currentNumber;  // 0: none
        int completedSteps;
    } cases[] = {
        {{}, {State::current, State::unlocked, State::locked, State::locked}, 1, 0},
        {{"b"}, {State::current, State::completed, State::unlocked, State::locked}, 1, 1},
        {{"a", "c"}, {State::completed, State::current, State::completed, State::unlocked}, 2, 2},
        {{"a", "b", "c"}, {State::completed, State::completed, State::completed, State::current}, 4, 3},
        {{"a", "b", "c", "d", "other"},
         {State::completed, State::completed, State::completed, State::completed},
         0,
         4},
    };
    for (const auto& c : cases) {
        const CurriculumPath resolved = resolvedCurriculumForGenerated(path, c.completed);
        EXPECT_EQ(statesOf(resolved), c.states)
            << QStringList(c.completed.begin(), c.completed.end()).join(",").toStdString();
        EXPECT_EQ(resolved.completedSteps(), c.completedSteps);
        EXPECT_EQ(resolved.totalSteps(), 4);
        const auto current = resolved.currentStep();
        EXPECT_EQ(current ? current->number : 0, c.currentNumber);
        if (current) {
            // Step numbers start at 1 and run on across units. With two steps in each unit, number
            // 2 gives (2 - 1) / 2 = 0 and number 4 gives 3 / 2 = 1. The check compares addresses,
            // so the unit must be the one inside this resolved path and not a copy.
            EXPECT_EQ(current->unit, &resolved.units[(c.currentNumber - 1) / 2]);
        }
    }
}

// Sets the states by hand, because resolving would always mark a current step here. The locked "b"
// is skipped, yet it still counts towards the number, so "c" is step 3.
TEST(CurriculumPathStates, TheFirstUnlockedStepIsCurrentWhenNoneIsMarkedCurrent) {
    CurriculumPath path = pathOf({{stepOf("a"), stepOf("b"), stepOf("c")}});
    path.units[0].steps[0].state = State::completed;
    path.units[0].steps[1].state = State::locked;
    path.units[0].steps[2].state = State::unlocked;
    const auto current = path.currentStep();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->step->id, "c");
    EXPECT_EQ(current->number, 3);
}

TEST(CurriculumStepSessions, SessionsCountTowardsTheStepAndPendingOnesRemain) {
    const CurriculumPath path = pathOf({{stepOf("x", {sessionOf("x-s1"), sessionOf("x-s2")}), stepOf("y")}});
    // Copies the step out, since the resolved path is a temporary that ends with this statement
    // and a reference into it would dangle.
    const CurriculumStep half = resolvedCurriculumForGenerated(path, {"x-s1"}).units[0].steps[0];
    EXPECT_EQ(half.completedSessions, 1);
    EXPECT_EQ(half.state, State::current);
    ASSERT_EQ(half.pendingSessions().size(), 1);
    EXPECT_EQ(half.pendingSessions()[0].id, "x-s2");

    // Only the session ids are in the completed set, never "x" itself, so completion has to be
    // derived from the sessions. Once nothing is left, pendingSessions() returns the full list and
    // not an empty one, so a finished step can still be started.
    const CurriculumStep done = resolvedCurriculumForGenerated(path, {"x-s1", "x-s2"}).units[0].steps[0];
    EXPECT_EQ(done.state, State::completed) << "every session done, although the step id is not";
    EXPECT_EQ(done.pendingSessions().size(), 2) << "a finished step runs all of its sessions again";
}

// The stand-alone session takes its id from the step id plus "-s1" and carries the step's targets,
// while kind, band and seed stay unset. Progress is matched by session id, so changing that suffix
// would cut such steps off from sessions already recorded as done.
TEST(CurriculumStepSessions, AStepWithoutSessionsLaunchesOneOfItsOwn) {
    CurriculumStep step = stepOf("en-u1-3b8");
    step.targetPhonemes = {"θ"};
    const QList<ExerciseSpec> launch = step.launchSessions();
    ASSERT_EQ(launch.size(), 1);
    EXPECT_EQ(launch[0].id, "en-u1-3b8-s1");
    EXPECT_EQ(launch[0].kindId, "");
    EXPECT_EQ(launch[0].targetPhonemes, QStringList{"θ"});
    EXPECT_EQ(launch[0].sessionCount, 1);
    EXPECT_FALSE(launch[0].levelBand);
    EXPECT_FALSE(launch[0].contentSeed);
    EXPECT_EQ(step.pendingSessions(), launch);
}

// The language registry is loaded once for the whole suite, and the wait makes sure it is ready
// before the first test. The scenario catalogue is static state as well, so it is reset after each
// test to keep an installed one from leaking into the next.
class CurriculumSources : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LanguageRegistry::ensureLoaded().waitForFinished(); }
    void TearDown() override { CurriculumScenarioRepository::reset(); }

    // Installs one scenario for a language that also has a generated path and one for the made-up
    // xx-XX, which can only be served by the catalogue. The pair stage borrows a French title key,
    // so a title found through it must have come from the catalogue entry.
    static void installCatalog() {
        CurriculumScenarioStage th{"en-u1", "curriculumUnitEnTh", {}, {"en-u1-m", "path-stage-standard-v1"}};
        th.lessons = {{"th1", "sounds", {"θ"}, "sound.th", "segment-production-v1"},
                      {"th2", "checkpoint", {}, "check.th", "checkpoint-production-v1"}};
        CurriculumScenarioStage pair{"xx-u1", "curriculumUnitFrR", {}, {"xx-u1-m", "path-stage-standard-v1"}};
        pair.lessons = {{"xx1", "minimalPairs", {"a", "b"}, "pair", "contrast-production-v1"}};
        CurriculumScenario en = testsupport::scenarioOf("en-core", "en-US", true, {th});
        CurriculumScenario xx =
            testsupport::scenarioOf("xx-core", "xx-XX", true, {pair});  // nothing to compose
        en.revision = xx.revision = 4;
        testsupport::installCatalog({en, xx});
    }
};

// Asking for en-GB is answered with the en-US path, and the missing scenario id marks it as
// generated even though an en-US scenario is installed. For xx-XX the authored scenario is used,
// and the checks follow its stage and lesson fields into the unit and step.
TEST_F(CurriculumSources, GeneratedPathsComeFirstAndTheAuthoredOneFillsIn) {
    installCatalog();
    const auto english = previewCurriculumFor("en-GB");
    ASSERT_TRUE(english);
    EXPECT_EQ(english->language, "en-US");
    EXPECT_FALSE(english->scenarioId) << "generated";
    EXPECT_EQ(english->units.at(0).id, "en-US-focus-plosives");

    const auto authored = previewCurriculumFor("xx-XX");
    ASSERT_TRUE(authored);
    EXPECT_EQ(authored->scenarioId, "xx-core");
    EXPECT_EQ(authored->revision, 4);
    const CurriculumUnit& unit = authored->units.at(0);
    EXPECT_EQ(unit.titleKey, "curriculumUnitFrR");
    EXPECT_EQ(unit.milestoneId, "xx-u1-m");
    EXPECT_EQ(unit.rewardBundleId, "path-stage-standard-v1");
    const CurriculumStep& step = unit.steps.at(0);
    EXPECT_EQ(step.kind, CurriculumStepKind::minimalPairs);
    EXPECT_EQ(step.targetPhonemes, (QStringList{"a", "b"}));
    EXPECT_EQ(step.skillTargetId, "pair");
    EXPECT_EQ(step.evidencePolicyId, "contrast-production-v1");
    EXPECT_FALSE(step.kindId);
    EXPECT_EQ(step.state, State::current);
    EXPECT_TRUE(curriculumAvailableForLanguage("xx-XX"));

    const auto resolved = resolvedCurriculumFor("xx-XX", {"xx1"}, "B1");
    EXPECT_EQ(resolved->completedSteps(), 1);

    // Drops the catalogue in mid-test to show that authored paths are looked up again on each
    // call: xx-XX loses its path, en-US keeps its own.
    CurriculumScenarioRepository::reset();
    EXPECT_FALSE(previewCurriculumFor("xx-XX")) << "without a catalogue nothing is authored";
    EXPECT_FALSE(curriculumAvailableForLanguage("xx-XX"));
    EXPECT_TRUE(previewCurriculumFor("en-US")) << "a generated path needs no catalogue";
}

TEST_F(CurriculumSources, UnitTitlesAndStepKindLabels) {
    const auto english = lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("en")));
    const AppLocalizations& en = *english;
    const struct {
        const char* unitId;
        QString title;
    } unloaded[] = {
        {"en-u2", en.curriculumUnitEnRl()},  // the fixed stage ids
        {"fr-u4", en.curriculumUnitFrLiaison()},
        {"en-US-corpus-b2", en.curriculumUnitLevelTitle("B2")},
        {"zh-CN-focus-2e5-2e52e9",
         en.curriculumMandarinToneContrastTitle(en.curriculumMandarinToneLabel(1, "mā"),
                                                en.curriculumMandarinToneLabel(4, "mà"))},
        {"de-DE-focus-62-70", en.curriculumUnitLabel(3)},     // the third axis of de-DE
        {"zh-CN-focus-70-702b0", en.curriculumUnitLabel(3)},  // a consonant contrast of Mandarin
        {"en-US-focus-plosives", en.curriculumUnitLabel(1)},
        {"somewhere", en.curriculumUnitLabel(1)},
    };
    // Runs before a catalogue is installed, so these titles come from the unit id alone.
    for (const auto& c : unloaded) EXPECT_EQ(curriculumUnitTitle(en, c.unitId), c.title) << c.unitId;
    // The table compares the method with itself for this title, so the literal text is what would
    // notice a changed wording.
    EXPECT_EQ(en.curriculumUnitLevelTitle("B2"), "Level B2 texts");
    EXPECT_FALSE(curriculumUnitTitle(en, "zh-CN-focus-2e5-2e52e9").contains(QChar(0x02E5)))
        << "tone letters explained";

    installCatalog();
    EXPECT_EQ(curriculumUnitTitle(en, "xx-u1"), en.curriculumUnitFrR())
        << "the catalogue's own key for its stage";
    EXPECT_EQ(curriculumStepKindLabel(en, CurriculumStepKind::minimalPairs), "Minimal pairs");
    EXPECT_EQ(curriculumStepKindLabel(en, CurriculumStepKind::passage), "Reading");
    EXPECT_EQ(curriculumStepKindLabel(en, CurriculumStepKind::sounds), en.curriculumStepKindSounds());
}

}  // namespace
}  // namespace tarvello::app
