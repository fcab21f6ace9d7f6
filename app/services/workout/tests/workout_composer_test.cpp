// The composer over the recipe table: the day's situation, the budget, each kind once, the
// reserved kind of the current path step, the fallback block, and the skill targets of steps.

#include <gtest/gtest.h>

#include "data/language_registry.hpp"
#include "services/exercises/exercise_kind.hpp"
#include "services/workout/workout_composer.hpp"

namespace tarvello::app {
namespace {

// The ids of the whole registry, so that availability restricts nothing unless a test narrows the
// set itself.
QSet<QString> everyKind() {
    QSet<QString> all;
    for (const ExerciseKind& k : exerciseKinds()) all.insert(k.id);
    return all;
}

// The neutral starting point: practised yesterday, nothing due, no path step, which by itself
// composes to caughtUp. Sixty minutes is the largest budget, so blocks are left out because of the
// recipe and not for lack of time, unless a case lowers it.
WorkoutInputs practisedLearner() {
    WorkoutInputs in;
    in.languageCode = "fr-FR";
    in.requestedMinutes = 60;
    in.hasHistory = true;
    in.daysSincePractice = 1;
    in.offerableKinds = everyKind();
    return in;
}

// Exercise kind and skill target are left unset on purpose, so the composer has to derive both
// from the step kind.
WorkoutPathStep passageStep() {
    WorkoutPathStep step;
    step.stepId = "fr-u2-s1";
    step.unitId = "fr-u2";
    step.stepKind = CurriculumStepKind::passage;
    step.scenarioId = "fr-base";
    step.scenarioRevision = 2;
    return step;
}

// Keeps the plan's order, so comparing these lists checks the sequence of blocks as well as which
// ones were chosen.
QStringList idsOf(const WorkoutPlan& plan) {
    QStringList ids;
    for (const WorkoutBlock& b : plan.blocks) ids << b.id;
    return ids;
}

// Several conditions can hold at once and the precedence decides. Missing history wins over 30
// days away and weak takes; weak takes win over due words. An absence starts at exactly 7 days,
// and 6 is still an ordinary day. With no due words and no path step the day is caughtUp.
TEST(WorkoutComposer, PicksTheFirstSituationThatHolds) {
    struct Case {
        const char* name;
        std::function<void(WorkoutInputs&)> change;
        WorkoutSituation expected;
    };
    const Case cases[] = {
        {"no history, even with everything else",
         [](WorkoutInputs& in) {
             in.hasHistory = false;
             in.daysSincePractice = 30;
             in.lowSignal = true;
         },
         WorkoutSituation::firstDay},
        {"a week away", [](WorkoutInputs& in) { in.daysSincePractice = 7; },
         WorkoutSituation::returnAfterAbsence},
        {"six days away, nothing due", [](WorkoutInputs& in) { in.daysSincePractice = 6; },
         WorkoutSituation::caughtUp},
        {"weak takes",
         [](WorkoutInputs& in) {
             in.lowSignal = true;
             in.dueWords = 4;
         },
         WorkoutSituation::lowSignal},
        {"due words", [](WorkoutInputs& in) { in.dueWords = 1; }, WorkoutSituation::normal},
        {"a path step", [](WorkoutInputs& in) { in.currentPathStep = passageStep(); },
         WorkoutSituation::normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The inputs are rebuilt for every case, so a change made by one lambda does not carry
        // over to the next.
        WorkoutInputs in = practisedLearner();
        c.change(in);
        EXPECT_EQ(composeWorkout(in).situation, c.expected);
    }
}

// Requests are held between 5 and 60 minutes, both ends included: 3 and -4 become 5, 90 becomes
// 60, and 25 passes unchanged.
TEST(WorkoutComposer, ClampsTheBudget) {
    const std::pair<int, int> cases[] = {{3, 5}, {5, 5}, {25, 25}, {60, 60}, {90, 60}, {-4, 5}};
    for (const auto& [requested, budget] : cases) {
        WorkoutInputs in = practisedLearner();
        in.requestedMinutes = requested;
        EXPECT_EQ(composeWorkout(in).dailyBudgetMinutes, budget) << requested;
    }
}

// Slots are tried in recipe order. One that has nothing to offer or no longer fits the budget is
// passed over and the walk goes on, so a later, shorter block can still get in.
TEST(WorkoutComposer, WalksTheRecipeOfTheDay) {
    struct Case {
        const char* name;
        std::function<void(WorkoutInputs&)> change;
        QStringList ids;
        int minutes;
    };
    // The minutes are sums of the chosen blocks. A path step adds 3 to the first day, taking 9 to
    // 12. On the five-minute day "reading" and "sounds" use up the budget exactly, so the path and
    // free blocks of 3 minutes each stay out.
    const Case cases[] = {
        {"first day", [](WorkoutInputs& in) { in.hasHistory = false; }, {"warmup", "phrases", "free"}, 9},
        {"first day on a path",
         [](WorkoutInputs& in) {
             in.hasHistory = false;
             in.currentPathStep = passageStep();
         },
         {"warmup", "path", "phrases", "free"},
         12},
        {"a full normal day",
         [](WorkoutInputs& in) {
             in.dueWords = 3;
             in.topErrorSounds = {"ʁ", "y", "ɛ̃"};
             in.currentPathStep = passageStep();
         },
         {"reading", "words", "sounds", "phrases", "path", "free"},
         17},
        // Each later block would pass 5 minutes; the shorter "sounds" still fits after "reading".
        {"a normal day of five minutes",
         [](WorkoutInputs& in) {
             in.requestedMinutes = 5;
             in.dueWords = 3;
             in.topErrorSounds = {"ʁ"};
             in.currentPathStep = passageStep();
         },
         {"reading", "sounds"},
         5},
        {"back after an absence",
         [](WorkoutInputs& in) {
             in.daysSincePractice = 12;
             in.dueWords = 2;
         },
         {"words", "reading"},
         6},
        // The two ear slots offer the one perception kind: only the first becomes a block.
        {"a low-signal day",
         [](WorkoutInputs& in) {
             in.lowSignal = true;
             in.topErrorSounds = {"ʁ", "y"};
         },
         {"ear-first"},
         3},
        {"caught up", [](WorkoutInputs&) {}, {"free"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkoutInputs in = practisedLearner();
        c.change(in);
        const WorkoutPlan plan = composeWorkout(in);
        EXPECT_EQ(idsOf(plan), c.ids);
        EXPECT_EQ(plan.totalEstimatedMinutes(), c.minutes);
        EXPECT_EQ(composeWorkout(in), plan);  // pure
    }
}

// Shows how a slot falls through its candidates when only some kinds are available, and how the
// block's kind, targets and stability flag follow from the candidate that was taken.
TEST(WorkoutComposer, BuildsExerciseBlocksFromTheFirstOfferableCandidate) {
    WorkoutInputs in = practisedLearner();
    in.dueWords = 1;
    in.topErrorSounds = {"ʁ", "y", "ɛ̃"};
    // "read.passage" is missing, so "reading" falls back to the warm-up. "phrase.chunk" is missing
    // too, and the phrases slot then yields no block at all.
    in.offerableKinds = {"read.warmup", "word.repair", "sound.perception", "speak.free"};
    const WorkoutPlan plan = composeWorkout(in);
    // A fatal check, because the lines below index into the blocks. The extra parentheses keep the
    // macro from splitting the braced list at its commas.
    ASSERT_EQ(idsOf(plan), (QStringList{"reading", "words", "sounds", "free"}));
    const WorkoutBlock& reading = plan.blocks[0];
    EXPECT_EQ(reading.exerciseKindId, "read.warmup");
    EXPECT_EQ(reading.kind, WorkoutBlockKind::exercise);  // only "read.passage" is a reading block
    EXPECT_EQ(plan.blocks[1].kind, WorkoutBlockKind::wordReview);
    const WorkoutBlock& sounds = plan.blocks[2];
    EXPECT_EQ(sounds.exerciseKindId, "sound.perception");
    EXPECT_EQ(sounds.targetPhonemes, (QStringList{"ʁ", "y"}));  // the first two error sounds
    EXPECT_FALSE(sounds.countsForStability);                    // perception is no production evidence
    // The reason still says error repair although only a listening exercise was available: it
    // describes why the block was chosen, not which candidate filled it.
    EXPECT_EQ(sounds.reason, WorkoutBlockReason::errorRepair);
    EXPECT_EQ(plan.blocks[3].kind, WorkoutBlockKind::freeSpeech);
    EXPECT_TRUE(plan.blocks[3].countsForStability);
    EXPECT_TRUE(plan.blocks[3].targetPhonemes.isEmpty());
}

// The kind the path step will use is set aside before the slots are filled, so the day does not
// practise it twice, even though the path slot comes later in the recipe.
TEST(WorkoutComposer, ThePathStepReservesItsKind) {
    WorkoutInputs in = practisedLearner();
    in.currentPathStep = passageStep();
    const WorkoutPlan plan = composeWorkout(in);
    ASSERT_EQ(idsOf(plan), (QStringList{"reading", "phrases", "path", "free"}));
    // The passage step holds back "read.passage", so the reading slot takes the warm-up although
    // the passage is offerable.
    EXPECT_EQ(plan.blocks[0].exerciseKindId, "read.warmup");
    EXPECT_EQ(plan.blocks[0].kind, WorkoutBlockKind::exercise);

    const WorkoutBlock& path = plan.blocks[2];
    EXPECT_EQ(path.kind, WorkoutBlockKind::pathStep);
    EXPECT_EQ(path.curriculumStepId, "fr-u2-s1");
    EXPECT_EQ(path.curriculumStepKind, CurriculumStepKind::passage);
    EXPECT_EQ(path.curriculumScenarioId, "fr-base");
    EXPECT_EQ(path.curriculumScenarioRevision, 2);
    EXPECT_EQ(path.targetSkillId, "fr.connected-speech.read-aloud.production");
    EXPECT_TRUE(path.countsForStability);
    // The kind was reserved by deriving it from the step, but the block does not record a kind
    // that the step itself never named.
    EXPECT_EQ(path.exerciseKindId, std::nullopt);

    // A step's own exercise kind is the one reserved, and its own skill target is kept.
    in.currentPathStep->exerciseKindId = "phrase.chunk";
    in.currentPathStep->skillTargetId = "fr.authored.skill";
    const WorkoutPlan own = composeWorkout(in);
    // With "phrase.chunk" reserved the phrases slot disappears, and "read.passage" is free again
    // for the reading slot.
    EXPECT_EQ(idsOf(own), (QStringList{"reading", "path", "free"}));
    EXPECT_EQ(own.blocks[0].exerciseKindId, "read.passage");
    EXPECT_EQ(own.blocks[1].targetSkillId, "fr.authored.skill");
    EXPECT_EQ(own.blocks[1].exerciseKindId, "phrase.chunk");

    // Without a path slot in the recipe nothing is reserved.
    in.currentPathStep->exerciseKindId = "read.warmup";
    // Nine days away selects the recipe for a return, which has no path slot and ends with the
    // reading block. The warm-up may therefore be used there although it is the step's own kind.
    in.daysSincePractice = 9;
    EXPECT_EQ(composeWorkout(in).blocks.back().exerciseKindId, "read.warmup");
}

// A plan is never left empty. If no slot can be filled, one free-speech block is added, and this
// happens although "speak.free" is not in the offerable set either.
TEST(WorkoutComposer, FallsBackToFreeSpeechWhenNothingIsOfferable) {
    WorkoutInputs in = practisedLearner();
    in.offerableKinds = {};
    // Due words make this a normal day, so the recipe has several slots, and the fallback appears
    // only after all of them came to nothing.
    in.dueWords = 2;
    const WorkoutPlan plan = composeWorkout(in);
    ASSERT_EQ(plan.blocks.size(), 1);
    const WorkoutBlock& b = plan.blocks.front();
    EXPECT_EQ(b.id, "free");
    EXPECT_EQ(b.kind, WorkoutBlockKind::freeSpeech);
    EXPECT_EQ(b.reason, WorkoutBlockReason::transferCheck);
    EXPECT_EQ(b.estimatedMinutes, 3);
    EXPECT_TRUE(b.countsForStability);
    EXPECT_EQ(b.exerciseKindId, "speak.free");
    // Kinds that are not exercise kinds at all are never offered.
    in.offerableKinds = {"karaoke", "read.aloud"};
    EXPECT_EQ(idsOf(composeWorkout(in)), QStringList{"free"});
}

// The situations are listed by hand, so a new one has to be added here to be covered. Candidates
// must be known exercise kinds because an unknown id is silently never offered, and a misspelt one
// would just shrink the day's plan.
TEST(WorkoutRecipes, EverySituationHasARecipeWithUniqueSlotNames) {
    for (auto s :
         {WorkoutSituation::firstDay, WorkoutSituation::normal, WorkoutSituation::caughtUp,
          WorkoutSituation::lowSignal, WorkoutSituation::voiceRest, WorkoutSituation::returnAfterAbsence}) {
        const QList<WorkoutSlot>& recipe = workoutRecipeFor(s);
        EXPECT_FALSE(recipe.isEmpty()) << nameOf(s);
        QSet<QString> names;
        for (const WorkoutSlot& slot : recipe) {
            EXPECT_FALSE(names.contains(slot.name)) << nameOf(s) << " " << slot.name.toStdString();
            names.insert(slot.name);
            for (const QString& kind : slot.candidates)
                EXPECT_TRUE(exerciseKindById(kind)) << kind.toStdString();
        }
    }
    // Voice rest never asks for production evidence.
    for (const WorkoutSlot& slot : workoutRecipeFor(WorkoutSituation::voiceRest))
        EXPECT_EQ(slot.stabilityOverride, false);
}

// Two phonemes give a contrast, one gives a segment, and a passage or a sounds step without
// phonemes gives connected speech. A minimal pair with a single phoneme has no target, as there is
// nothing to contrast. Contrast ids are sorted, so {"z", "s"} and {"s", "z"} name the same skill,
// s-z.
TEST(SkillTargets, FollowTheStepKindAndItsTargets) {
    struct Case {
        CurriculumStepKind kind;
        QStringList targets;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {CurriculumStepKind::minimalPairs, {"s"}, std::nullopt},
        {CurriculumStepKind::minimalPairs, {"z", "s"}, "fr.contrast.s-z.production"},
        {CurriculumStepKind::passage, {"s"}, "fr.connected-speech.read-aloud.production"},
        {CurriculumStepKind::sounds, {}, "fr.connected-speech.read-aloud.production"},
        {CurriculumStepKind::sounds, {"ʁ"}, "fr.segment.ʁ.production"},
        {CurriculumStepKind::checkpoint, {"ʃ", "s"}, "fr.contrast.s-ʃ.production"},
    };
    for (const Case& c : cases) {
        CurriculumStep step;
        step.kind = c.kind;
        step.targetPhonemes = c.targets;
        const auto target = skillTargetForStep("fr-FR", step, "fr-u1");
        SCOPED_TRACE(c.targets.join(',').toStdString());
        // After this check both sides hold a value or neither does, so testing `target` alone is
        // enough before reading the expected id.
        ASSERT_EQ(target.has_value(), c.expected.has_value());
        if (target) {
            EXPECT_EQ(target->skillId, *c.expected);
            EXPECT_EQ(target->unitId, "fr-u1");
        }
    }
    // An authored skill id wins over the derived one, which would be "fr.segment.ʁ.production" for
    // this step.
    CurriculumStep authored;
    authored.kind = CurriculumStepKind::sounds;
    authored.targetPhonemes = {"ʁ"};
    authored.skillTargetId = "fr.authored";
    EXPECT_EQ(skillTargetForStep("fr-FR", authored, "u")->skillId, "fr.authored");
}

// The language is the part before the hyphen, trimmed and lower-cased, so "PT-br" and "pt-BR" lead
// to the same skills.
TEST(SkillTargets, LanguageAndCatalogue) {
    EXPECT_EQ(skillLanguageOf("PT-br"), "pt");
    EXPECT_EQ(skillLanguageOf(" EN "), "en");
    EXPECT_EQ(skillLanguageOf("fr-FR"), "fr");

    // English has a generated path without any authored catalogue, once the registry is loaded.
    LanguageRegistry::ensureLoaded().waitForFinished();
    // Read only after the registry has been awaited, since the English path is generated from it.
    const QList<SkillTarget> catalogue = skillCatalogFor("en-US");
    ASSERT_FALSE(catalogue.isEmpty());
    QSet<QString> ids;
    for (const SkillTarget& t : catalogue) {
        EXPECT_TRUE(t.skillId.startsWith("en.")) << t.skillId.toStdString();
        EXPECT_FALSE(t.unitId.isEmpty());
        // Each skill id may occur once, so an id leads to a single entry and a single unit.
        EXPECT_FALSE(ids.contains(t.skillId));
        ids.insert(t.skillId);
    }
    // An unknown language gives an empty catalogue rather than another language's skills.
    EXPECT_TRUE(skillCatalogFor("xx-XX").isEmpty());
}

}  // namespace
}  // namespace tarvello::app
