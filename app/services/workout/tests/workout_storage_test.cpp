// The planner's records in a real learner database: a composed plan written to the day's
// workout plan row and read back, and skill evidence recorded through the error library with
// the skill's state row rewritten after every piece.

#include <gtest/gtest.h>

#include "../../rewards/tests/rewards_on_disk.hpp"
#include "data/language_registry.hpp"
#include "services/exercises/exercise_kind.hpp"
#include "services/workout/skill_stability.hpp"
#include "services/workout/workout_composer.hpp"
#include "services/workout/workout_service.hpp"

namespace tarvello::app {
namespace {

using testing::settle;

// A fixed moment that the tests shift by seconds or hours, so no result depends on the clock of
// the machine.
const QDateTime kDay1 = QDateTime::fromString("2026-04-07T07:30:00Z", Qt::ISODate);

// A fresh learner database file, opened as the rewards tests open theirs.
class PlannerOnDisk : public testing::RewardsOnDisk {
  protected:
    // The registry loads in the background; waiting here once keeps the first test from running
    // before the languages are there.
    static void SetUpTestSuite() { LanguageRegistry::ensureLoaded().waitForFinished(); }

    QList<SkillChange> record(const WorkoutBlock& block, MeasurementConfidence confidence,
                              std::optional<double> score, const QDateTime& at, const QString& session) {
        // The service is a temporary that lives until the end of this statement, so the future
        // must be settled inside it. A new one for each call also means that no progress is
        // carried over in the service itself.
        return settle(WorkoutService(library_, "ws-1", "fr-FR", ExerciseBankChecks{})
                          .recordSkillEvidence(at, block, {confidence, score}, session));
    }
    // The tests index these rows in the order they were recorded, oldest first.
    std::vector<SkillEvidenceRow> evidence(const std::string& skill) {
        return settle(library_->querySkillEvidence(skill, std::string("ws-1")));
    }
    std::optional<SkillStateRow> state(const std::string& skill) {
        return settle(library_->querySkillState(skill, "ws-1"));
    }
};

// Passing null for the skill or the exercise kind leaves that field unset, while leaving the skill
// out gives the French one. A path step also gets a step kind, so its context key becomes
// "path:sounds" and not "path:legacy".
WorkoutBlock skillBlock(WorkoutBlockKind kind, const char* exerciseKind,
                        const char* skill = "fr.segment.ʁ.production") {
    WorkoutBlock b;
    b.id = "sounds";
    b.kind = kind;
    b.countsForStability = true;
    if (skill) b.targetSkillId = skill;
    if (exerciseKind) b.exerciseKindId = exerciseKind;
    if (kind == WorkoutBlockKind::pathStep) b.curriculumStepKind = CurriculumStepKind::sounds;
    return b;
}

TEST_F(PlannerOnDisk, AComposedPlanReadsBackFromItsRow) {
    WorkoutInputs in;
    in.languageCode = "fr-FR";
    in.requestedMinutes = 20;
    in.hasHistory = true;
    in.dueWords = 2;
    in.topErrorSounds = {"ʁ", "y"};
    // With every kind offerable, the composer is not held back by missing exercises.
    for (const ExerciseKind& k : exerciseKinds()) in.offerableKinds.insert(k.id);
    in.currentPathStep = WorkoutPathStep{"fr-u1-s1",   "fr-u1",   CurriculumStepKind::minimalPairs,
                                         {"y", "u"},   "fr-base", 4,
                                         std::nullopt, "default", std::nullopt};
    const WorkoutPlan plan = composeWorkout(in);
    const auto id = settle(library_->insertWorkoutPlan(
        {"2026-04-07", "fr-FR", kDay1, plan.toJsonText(), nameOf(plan.situation), std::string("ws-1")}));
    // The update needs the id from the insert. It is given no status, yet the row reads back as in
    // progress below.
    settle(library_->updateWorkoutPlanProgress(180, {"reading"}, kDay1.addSecs(600), id));

    // Looking the row up by day and workspace, not by id, checks that it was filed under the right
    // day.
    const auto row = settle(library_->queryWorkoutPlanForDay("2026-04-07", std::string("ws-1")));
    ASSERT_TRUE(row);
    const TodayWorkout today = TodayWorkout::fromRow(*row);
    EXPECT_EQ(today.plan, plan);
    EXPECT_EQ(today.planRowId, id);
    EXPECT_EQ(today.dayKey, "2026-04-07");
    EXPECT_EQ(today.status, WorkoutPlanStatus::inProgress);
    EXPECT_EQ(today.doneBlockIds, QSet<QString>{"reading"});
    EXPECT_EQ(today.activeSeconds, 180);
    // "reading" is done, so the next open block in plan order is "words".
    EXPECT_EQ(today.nextBlock()->id, "words");
    // The result is dereferenced at once, so the plan must contain a "path" block; the step given
    // above provides it.
    const WorkoutBlock& path = *std::find_if(today.plan.blocks.begin(), today.plan.blocks.end(),
                                             [](const WorkoutBlock& b) { return b.id == "path"; });
    // The step lists its sounds as y, u, but the skill id names them u-y, so the id does not
    // follow the order in the step.
    EXPECT_EQ(path.targetSkillId, "fr.contrast.u-y.production");
}

TEST_F(PlannerOnDisk, AStoredPlanThatCannotBeReadFailsLoudly) {
    // The insert stores the text as it is; the numeric id is only noticed when the row is turned
    // into a plan. An unreadable plan must throw there and not pass for an empty day.
    const auto id = settle(library_->insertWorkoutPlan(
        {"2026-04-07", "fr-FR", kDay1, R"({"blocks":[{"id":3}]})", "normal", std::string("ws-1")}));
    const auto row = settle(library_->queryWorkoutPlanById(id));
    ASSERT_TRUE(row);
    EXPECT_THROW(TodayWorkout::fromRow(*row), WorkoutPlanFormatError);
}

TEST_F(PlannerOnDisk, RecordsEvidenceAndClimbsTheLadder) {
    const WorkoutBlock drill = skillBlock(WorkoutBlockKind::exercise, "sound.drill");
    const WorkoutBlock path = skillBlock(WorkoutBlockKind::pathStep, nullptr);
    struct Step {
        const WorkoutBlock* block;
        double score;
        double hours;
        const char* session;
        SkillStabilityState state;
        bool changed;
    };
    // The hours count from the first day's 07:30 UTC, so 26 falls on the next morning. A first
    // success at 70 introduces the skill, and a second in the same session makes it forming.
    // Reliable comes with the success in a second session and a second context. The miss at 69
    // neither promotes nor demotes.
    const Step steps[] = {
        {&drill, 70, 0, "2026-04-07", SkillStabilityState::introduced, true},
        {&drill, 69, 0.5, "2026-04-07", SkillStabilityState::introduced, false},  // 69 is a miss
        {&drill, 88, 1, "2026-04-07", SkillStabilityState::forming, true},
        {&path, 91, 26, "2026-04-08", SkillStabilityState::reliable, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.hours);
        const auto changes = record(*s.block, MeasurementConfidence::usable, s.score,
                                    kDay1.addSecs(qint64(s.hours * 3600)), s.session);
        // The row is read after every step, including the miss, since it must exist and hold the
        // right state even when no change is reported.
        const auto row = state("fr.segment.ʁ.production");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->state, skillStabilityStateWire(s.state));
        EXPECT_EQ(row->policyVersion, 1);
        EXPECT_EQ(row->workspaceId, "ws-1");
        EXPECT_EQ(row->l2Code, "fr-FR");
        // A stop is needed here, because the lines below take the first change.
        ASSERT_EQ(changes.size(), s.changed ? 1 : 0);
        if (s.changed) {
            EXPECT_EQ(changes.front().state, s.state);
            EXPECT_TRUE(changes.front().promoted);
        }
    }
    const auto rows = evidence("fr.segment.ʁ.production");
    // Four rows for four steps: the miss is stored as evidence too, only marked as no success.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_FALSE(rows[1].success);
    EXPECT_TRUE(rows[0].success);
    EXPECT_EQ(rows[0].confidence, "usable");
    EXPECT_EQ(rows[0].contextKey, "exercise:sound.drill");
    EXPECT_EQ(rows[3].contextKey, "path:sounds");
    EXPECT_EQ(rows[3].sessionKey, "2026-04-08");
    const auto last = state("fr.segment.ʁ.production");
    // The three drills share the session of 2026-04-07 and one context, so they count once each;
    // the path step adds the second session and the second context.
    EXPECT_EQ(last->trustedSessions, 2);
    EXPECT_EQ(last->trustedContexts, 2);
    EXPECT_EQ(last->lastTrustedAt, kDay1.addSecs(26 * 3600));
}

TEST_F(PlannerOnDisk, UntrustedOrUncountedMeasurementsRecordNothing) {
    WorkoutBlock uncounted = skillBlock(WorkoutBlockKind::exercise, "sound.perception");
    uncounted.countsForStability = false;
    WorkoutBlock noSkill = skillBlock(WorkoutBlockKind::reading, nullptr);
    // The helper filled in its default skill because no third argument was passed, so it has to be
    // cleared by hand.
    noSkill.targetSkillId.reset();
    // This block would be recorded with a good measurement, so in the three cases that use it only
    // the confidence or the missing average can be the reason for refusal.
    const WorkoutBlock counted = skillBlock(WorkoutBlockKind::reading, nullptr);
    struct Case {
        const char* name;
        const WorkoutBlock* block;
        MeasurementConfidence confidence;
        std::optional<double> score;
    };
    const Case cases[] = {
        {"not counted", &uncounted, MeasurementConfidence::high, 95},
        {"no skill", &noSkill, MeasurementConfidence::high, 95},
        {"low confidence", &counted, MeasurementConfidence::low, 95},
        {"unavailable", &counted, MeasurementConfidence::unavailable, 95},
        {"no average", &counted, MeasurementConfidence::high, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(record(*c.block, c.confidence, c.score, kDay1, "2026-04-07").isEmpty());
    }
    // An empty list of changes is not enough, since a miss also returns one. The tables themselves
    // must have stayed empty after all the cases.
    EXPECT_TRUE(evidence("fr.segment.ʁ.production").empty());
    EXPECT_FALSE(state("fr.segment.ʁ.production"));
}

TEST_F(PlannerOnDisk, AChangeNamesTheUnitOfTheCataloguedSkill) {
    const QList<SkillTarget> catalogue = skillCatalogFor("en-US");
    ASSERT_FALSE(catalogue.isEmpty());
    const SkillTarget& target = catalogue.front();
    const WorkoutBlock block = skillBlock(WorkoutBlockKind::freeSpeech, nullptr, nullptr);
    WorkoutBlock catalogued = block;
    catalogued.targetSkillId = target.skillId;
    // The free function is called directly because the fixture's helper is tied to French. The
    // first success on a fresh skill moves it up a state, which gives the single change expected
    // below.
    const auto changes = settle(recordSkillEvidence(library_, "ws-1", "en-US", kDay1, catalogued,
                                                    {MeasurementConfidence::high, 80}, "2026-04-07"));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.front().unitId, target.unitId);
    EXPECT_EQ(evidence(target.skillId.toStdString()).front().contextKey, "freeSpeech");
}

}  // namespace
}  // namespace tarvello::app
