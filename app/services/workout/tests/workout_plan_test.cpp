// The stored plan JSON: what an older or foreign writer left behind still loads with the
// documented defaults, a value of the wrong type fails the read, and what is written reads back.

#include <gtest/gtest.h>

#include "services/workout/workout_plan.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

// Malformed JSON would already throw in the parser here, so the rows below test only how single
// fields are read.
WorkoutBlock readBlock(const char* text) {
    return WorkoutBlock::fromJson(json::parse(text));
}

TEST(WorkoutPlanJson, StoredBlocksFallBackToTheirDefaults) {
    struct Case {
        const char* name;
        const char* stored;
        // Each row brings its own check, since the rows look at different fields of the block.
        std::function<void(const WorkoutBlock&)> check;
    };
    // A wrong value falls back in one of two ways. An unknown name becomes a default member, so
    // the step kind "karaoke" reads as sounds; a step kind or revision of the wrong type reads as
    // absent. Only a real boolean true turns stability on, and a number among the phonemes is kept
    // as text, 3 becoming "3".
    const Case cases[] = {
        {"unknown kind and reason", R"({"id":"x","kind":"karaoke","reason":"boredom"})",
         [](const WorkoutBlock& b) {
             EXPECT_EQ(b.kind, WorkoutBlockKind::reading);
             EXPECT_EQ(b.reason, WorkoutBlockReason::warmup);
         }},
        {"no estimated minutes", R"({"id":"x"})",
         [](const WorkoutBlock& b) { EXPECT_EQ(b.estimatedMinutes, 3); }},
        {"fractional minutes truncate", R"({"id":"x","estimated_minutes":4.9})",
         [](const WorkoutBlock& b) { EXPECT_EQ(b.estimatedMinutes, 4); }},
        {"stability as text", R"({"id":"x","counts_for_stability":"true"})",
         [](const WorkoutBlock& b) { EXPECT_FALSE(b.countsForStability); }},
        {"stability as boolean", R"({"id":"x","counts_for_stability":true})",
         [](const WorkoutBlock& b) { EXPECT_TRUE(b.countsForStability); }},
        {"unknown step kind", R"({"id":"x","curriculum_step_kind":"karaoke"})",
         [](const WorkoutBlock& b) { EXPECT_EQ(b.curriculumStepKind, CurriculumStepKind::sounds); }},
        {"step kind as number", R"({"id":"x","curriculum_step_kind":2})",
         [](const WorkoutBlock& b) { EXPECT_EQ(b.curriculumStepKind, std::nullopt); }},
        {"revision as text", R"({"id":"x","curriculum_scenario_revision":"3"})",
         [](const WorkoutBlock& b) { EXPECT_EQ(b.curriculumScenarioRevision, std::nullopt); }},
        {"phonemes not a list", R"({"id":"x","target_phonemes":"s"})",
         [](const WorkoutBlock& b) { EXPECT_TRUE(b.targetPhonemes.isEmpty()); }},
        {"phonemes of mixed types", R"({"id":"x","target_phonemes":["ʃ",3]})",
         [](const WorkoutBlock& b) {
             EXPECT_EQ(b.targetPhonemes, (QStringList{"ʃ", "3"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(readBlock(c.stored));
    }
}

TEST(WorkoutPlanJson, StoredPlansFallBackToTheirDefaults) {
    // Neither the unknown situation nor the missing budget fails the read: they become normal and
    // 15 minutes.
    const WorkoutPlan plan =
        WorkoutPlan::fromJsonText(R"({"situation":"holiday","blocks":[{"id":"a"},7,{"id":"b"}]})");
    EXPECT_EQ(plan.situation, WorkoutSituation::normal);
    EXPECT_EQ(plan.dailyBudgetMinutes, 15);
    // This has to stop the test on a mismatch, because the next line indexes the second block.
    ASSERT_EQ(plan.blocks.size(), 2);  // the element that is no object is skipped
    EXPECT_EQ(plan.blocks[1].id, "b");
    // Blocks that are not a list load as an empty plan, whereas a bad field inside a block object
    // fails the whole read, as the next test shows.
    EXPECT_TRUE(WorkoutPlan::fromJsonText(R"({"blocks":{"id":"a"}})").blocks.isEmpty());
    EXPECT_EQ(WorkoutPlan::fromJsonText(R"({"situation":"returnAfterAbsence"})").situation,
              WorkoutSituation::returnAfterAbsence);
}

TEST(WorkoutPlanJson, ValuesOfTheWrongTypeFailTheRead) {
    // Apart from the first two, each text has a single defect, so the throw can be traced to it. A
    // block without an id fails just like one whose id is a number. The last value is a valid
    // number but far beyond the range of an int, so it must be refused before any conversion.
    const char* stored[] = {
        "not json",
        "[1,2]",
        R"({"daily_budget_minutes":"15"})",
        R"({"blocks":[{"kind":"reading"}]})",
        R"({"blocks":[{"id":4}]})",
        R"({"blocks":[{"id":"a","estimated_minutes":"3"}]})",
        R"({"blocks":[{"id":"a","curriculum_step_id":12}]})",
        R"({"blocks":[{"id":"a","target_skill_id":true}]})",
        R"({"blocks":[{"id":"a","exercise_kind_id":["speak.free"]}]})",
        R"({"blocks":[{"id":"a","estimated_minutes":1e300}]})",
    };
    for (const char* text : stored) {
        SCOPED_TRACE(text);
        // Broken JSON has to arrive as the same exception type as a bad field, so that callers
        // need only one handler.
        EXPECT_THROW(WorkoutPlan::fromJsonText(text), WorkoutPlanFormatError);
    }
}

TEST(WorkoutPlanJson, WritesItsKeysInOrderAndReadsThemBack) {
    WorkoutBlock path;
    path.id = "path";
    path.kind = WorkoutBlockKind::pathStep;
    path.reason = WorkoutBlockReason::currentPathStep;
    path.estimatedMinutes = 4;
    path.countsForStability = true;
    path.curriculumStepId = "fr-u1-s2";
    path.curriculumStepKind = CurriculumStepKind::minimalPairs;
    path.curriculumScenarioId = "fr-base";
    path.curriculumScenarioRevision = 3;
    path.targetSkillId = "fr.contrast.s-ʃ.production";
    path.evidencePolicyId = "default";
    path.targetPhonemes = {"s", "ʃ"};
    path.exerciseKindId = "sound.drill";
    // Only the id and kind are set, to show what a block writes by itself: the default reason and
    // 3 minutes appear in the text, while the unset optional fields and the empty phoneme list
    // leave no key.
    WorkoutBlock bare;
    bare.id = "free";
    bare.kind = WorkoutBlockKind::freeSpeech;
    const WorkoutPlan plan{WorkoutSituation::lowSignal, {path, bare}, 20};

    // The comparison is on exact text, so moving a key, adding one or escaping "ʃ" breaks it even
    // if the plan would still load.
    EXPECT_EQ(
        plan.toJsonText(),
        R"({"situation":"lowSignal","daily_budget_minutes":20,"blocks":[)"
        R"({"id":"path","kind":"pathStep","reason":"currentPathStep","estimated_minutes":4,)"
        R"("counts_for_stability":true,"curriculum_step_id":"fr-u1-s2","curriculum_step_kind":"minimalPairs",)"
        R"("curriculum_scenario_id":"fr-base","curriculum_scenario_revision":3,)"
        R"("target_skill_id":"fr.contrast.s-ʃ.production","evidence_policy_id":"default",)"
        R"("target_phonemes":["s","ʃ"],"exercise_kind_id":"sound.drill"},)"
        R"({"id":"free","kind":"freeSpeech","reason":"warmup","estimated_minutes":3,)"
        R"("counts_for_stability":false}]})");
    EXPECT_EQ(WorkoutPlan::fromJsonText(plan.toJsonText()), plan);
    // 4 minutes for the path block plus the default 3 of the bare one; the budget of 20 plays no
    // part.
    EXPECT_EQ(plan.totalEstimatedMinutes(), 7);
}

TEST(WorkoutPlanStatusWire, ReadsWireNamesOnly) {
    EXPECT_EQ(workoutPlanStatusFromWire("in_progress"), WorkoutPlanStatus::inProgress);
    EXPECT_EQ(workoutPlanStatusFromWire("abandoned"), WorkoutPlanStatus::abandoned);
    // The enum's own spelling is not the wire name, so it falls back to ready like any unknown
    // text. The debug text below does use the enum's spelling.
    EXPECT_EQ(workoutPlanStatusFromWire("inProgress"), WorkoutPlanStatus::ready);
    EXPECT_EQ(workoutPlanStatusFromWire(""), WorkoutPlanStatus::ready);
    EXPECT_EQ(debugText(WorkoutPlanStatus::inProgress), "WorkoutPlanStatus.inProgress");
}

// Progress is worked out from the plan's blocks and the set of done ids at each call, so the test
// only changes those two and asks again.
TEST(TodayWorkoutProgress, FollowsTheDoneBlocksOfThePlan) {
    WorkoutBlock a, b;
    a.id = "reading";
    a.estimatedMinutes = 3;
    b.id = "free";
    b.estimatedMinutes = 2;
    TodayWorkout today;
    EXPECT_FALSE(today.isComplete());  // no blocks: never complete
    EXPECT_EQ(today.remainingMinutes(), 0);
    EXPECT_EQ(today.nextBlock(), std::nullopt);

    today.plan.blocks = {a, b};
    today.doneBlockIds = {"words", "encore-1"};  // ids of no block of the plan
    EXPECT_FALSE(today.isComplete());
    // 3 + 2 minutes; the foreign ids subtract nothing. Once "reading" is done, 2 remain.
    EXPECT_EQ(today.remainingMinutes(), 5);
    // The next block is the first one in plan order that is not done, and it is empty when none is
    // left.
    EXPECT_EQ(today.nextBlock()->id, "reading");

    today.doneBlockIds.insert("reading");
    EXPECT_EQ(today.remainingMinutes(), 2);
    EXPECT_EQ(today.nextBlock()->id, "free");
    today.doneBlockIds.insert("free");
    EXPECT_TRUE(today.isComplete());
    EXPECT_EQ(today.nextBlock(), std::nullopt);
}

// One block is changed step by step and keeps its earlier fields, so each check also shows which
// fields a kind ignores. The skill ladder counts distinct contexts, so a changed key would alter
// what stored evidence adds up to.
TEST(WorkoutBlockContext, NamesWhatKindOfPracticeProducedEvidence) {
    WorkoutBlock b;
    b.kind = WorkoutBlockKind::pathStep;
    EXPECT_EQ(b.evidenceContextKey(), "path:legacy");
    b.curriculumStepKind = CurriculumStepKind::passage;
    EXPECT_EQ(b.evidenceContextKey(), "path:passage");
    // The passage step kind is still set here, yet an exercise looks only at its exercise kind and
    // falls back to "legacy" without one.
    b.kind = WorkoutBlockKind::exercise;
    EXPECT_EQ(b.evidenceContextKey(), "exercise:legacy");
    b.exerciseKindId = "sound.drill";
    EXPECT_EQ(b.evidenceContextKey(), "exercise:sound.drill");
    // Both the step kind and the exercise kind are still set, and the key is the bare kind name
    // all the same.
    b.kind = WorkoutBlockKind::wordReview;
    EXPECT_EQ(b.evidenceContextKey(), "wordReview");
}

}  // namespace
}  // namespace tarvello::app
