// The pinned plan's stored form, its revision, retiring kinds and the reconciliation of a new
// composition with the pinned plan.

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/db/db_row_types.hpp"
#include "services/curriculum/curriculum_plan.hpp"

namespace tarvello::app {
namespace {

using nlohmann::ordered_json;

// Gives each step one target, the band B1 and the default sessions of its kind. A test that needs
// a missing band or empty targets has to clear them afterwards.
ComposedPathStep stepOf(const QString& id, const QString& kindId) {
    return ComposedPathStep::withDefaultSessions(id, kindId, {"θ"}, QStringLiteral("B1"));
}

// Language and tier are fixed, so plans built here differ only in their stages, and a changed
// revision or reconciliation can be traced to those.
ComposedPath planOf(QList<ComposedPathStage> stages) {
    return {"en-US", PathTier::soundLed, std::move(stages)};
}

QStringList stepIdsOf(const ComposedPathStage& stage) {
    QStringList ids;
    for (const auto& step : stage.steps) ids << step.id;
    return ids;
}

// Covers the stored form in both directions, then which changes move the revision. Each variant
// starts from a fresh copy of the plan, so a difference can only come from the edit made to that
// copy.
TEST(StoredPlan, EncodingKeepsEverythingDecodingNeedsAndTheRevisionItsShape) {
    ComposedPath plan = planOf(
        {{"s1", {stepOf("a", "sound.drill"), stepOf("b", "read.warmup")}, "B1", "curriculumUnitEnTh"}});
    plan.stages[0].steps[1].targetPhonemes = {};
    plan.stages[0].steps[1].levelBand.reset();
    const ordered_json stored = encodeComposedPath(plan);
    // Holds only because ordered_json keeps insertion order; the plain json type sorts its keys
    // and would put "language" first.
    EXPECT_EQ(stored.begin().key(), "version");
    EXPECT_EQ(stored["version"], 1);
    EXPECT_EQ(stored["revision"], composedPathRevision(plan).toStdString());
    EXPECT_EQ(stored["tier"], "soundLed");
    const auto& b = stored["stages"][0]["steps"][1];
    EXPECT_FALSE(b.contains("targetPhonemes")) << "empty targets are left out";
    EXPECT_FALSE(b.contains("levelBand"));
    EXPECT_EQ(b["sessions"][0].size(), 5u);

    const auto decoded = decodeComposedPath(stored);
    ASSERT_TRUE(decoded);
    // Compares the whole document, key order included, so a field that decoding drops or encoding
    // moves shows up here.
    EXPECT_EQ(encodeComposedPath(*decoded), stored) << "a read plan writes back as it was";
    EXPECT_EQ(decoded->stages[0].titleKey, "curriculumUnitEnTh");
    EXPECT_EQ(decoded->stages[0].steps[0].sessions, plan.stages[0].steps[0].sessions);
    // The seed of a decoded session must equal the one derived from its id, so the same session
    // keeps the same seed after a round trip.
    EXPECT_EQ(decoded->stages[0].steps[0].sessions[0].contentSeed,
              contentSeedFor(plan.stages[0].steps[0].sessions[0].id));

    const QString revision = composedPathRevision(plan);
    EXPECT_EQ(revision.size(), 8);
    ComposedPath retitled = plan;
    retitled.stages[0].titleKey.reset();
    retitled.stages[0].steps[0].targetPhonemes = {"ð"};
    EXPECT_EQ(composedPathRevision(retitled), revision) << "targets and titles are not the plan's shape";
    ComposedPath fewer = plan;
    fewer.stages[0].steps[0].sessions.removeLast();
    EXPECT_NE(composedPathRevision(fewer), revision) << "the session count is";
    ComposedPath corpus = plan;
    corpus.tier = PathTier::corpusLed;
    EXPECT_NE(composedPathRevision(corpus), revision);
}

// Reading the shape text: language x, tier none, stage s with nothing after its @ because it has
// no band, then step t of kind k, again without a band, and #0 for its zero sessions. The expected
// value is a literal, since comparing the function with itself would not notice a change to the
// text or the hash, and such a change would give plans already stored a different revision.
TEST(StoredPlan, RevisionIsTheFnvHashOfTheShapeText) {
    const ComposedPath plan{
        "x", PathTier::none, {{"s", {{"t", "k", {}, std::nullopt, {}}}, std::nullopt, {}}}};
    // 32-bit FNV-1a of the shape text "x|none|S:s@|s:t=k@#0", worked out apart.
    EXPECT_EQ(composedPathRevision(plan), "b36f802f");
}

// Each case changes its own copy of a good document. An older version still reads while a newer or
// absent one does not, and a missing id or wrongly typed field rejects the whole plan.
TEST(StoredPlan, ValuesThisBuildCannotReadGiveNothing) {
    const ordered_json good = encodeComposedPath(planOf({{"s1", {stepOf("a", "sound.drill")}, {}, {}}}));
    const struct {
        const char* name;
        std::function<void(ordered_json&)> change;
        bool reads;
    } cases[] = {
        {"as written", [](ordered_json&) {}, true},
        {"version 0", [](ordered_json& v) { v["version"] = 0; }, true},
        {"version 2", [](ordered_json& v) { v["version"] = 2; }, false},
        {"no version", [](ordered_json& v) { v.erase("version"); }, false},
        {"not an object", [](ordered_json& v) { v = ordered_json::array(); }, false},
        {"language", [](ordered_json& v) { v["language"] = 3; }, false},
        {"stage without id", [](ordered_json& v) { v["stages"][0].erase("id"); }, false},
        {"step kind", [](ordered_json& v) { v["stages"][0]["steps"][0]["kindId"] = ordered_json(); }, false},
        {"empty stage",
         [](ordered_json& v) {
             // Neither entry is an object, so both are skipped and the stage is left without
             // steps, which fails the read. The stray 7 in the last case is skipped too, but a
             // usable stage remains beside it.
             v["stages"][0]["steps"] = {1, "x"};
         },
         false},
        {"other entries skipped", [](ordered_json& v) { v["stages"].push_back(7); }, true},
    };
    for (const auto& c : cases) {
        ordered_json value = good;
        c.change(value);
        EXPECT_EQ(decodeComposedPath(value).has_value(), c.reads) << c.name;
    }
    ordered_json badBand = good;
    badBand["stages"][0]["steps"][0]["levelBand"] = 2;
    // This one throws and does not return an empty optional, so a direct caller of
    // decodeComposedPath must be ready for an exception as well. The stored-row read below turns
    // the same value into no plan.
    EXPECT_ANY_THROW(decodeComposedPath(badBand)) << "a band that is no text fails the read";
}

TEST(StoredPlan, LenientReadingsOfStoredSteps) {
    ordered_json value = encodeComposedPath(planOf({{"s1", {stepOf("a", "sound.drill")}, {}, {}}}));
    value["tier"] = "bandLed";
    auto& step = value["stages"][0]["steps"][0];
    step.erase("sessions");
    // Only " θ " survives: the blank entry and the number are dropped. Blankness decides what is
    // kept, but the kept text is not trimmed.
    step["targetPhonemes"] = {" θ ", " ", 4};
    const auto decoded = decodeComposedPath(value);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->tier, PathTier::soundLed) << "an unknown tier";
    EXPECT_EQ(decoded->stages[0].steps[0].targetPhonemes, QStringList{" θ "}) << "kept as written";
    EXPECT_EQ(decoded->stages[0].steps[0].sessions.size(), 2) << "sound.drill's default sessions";
}

// Every way a read of the row can end gives an answer: a plan, or none. A read cancelled by a
// database that closed with it queued (its promise let go unfinished) once crashed the reader.
TEST(StoredPlan, EveryOutcomeOfTheRowsReadGivesAPlanOrNone) {
    using Row = std::optional<AppPreferenceRow>;
    const ordered_json good = encodeComposedPath(planOf({{"s1", {stepOf("a", "sound.drill")}, {}, {}}}));
    ordered_json badBand = good;
    badBand["stages"][0]["steps"][0]["levelBand"] = 2;
    const struct {
        const char* name;
        std::function<void(QPromise<Row>&)> end;
        bool plan;
    } cases[] = {
        {"a stored plan",
         [&](QPromise<Row>& p) {
             p.addResult(Row(AppPreferenceRow{"k", good}));
         },
         true},
        {"no row", [](QPromise<Row>& p) { p.addResult(Row()); }, false},
        {"a row without a value",
         [](QPromise<Row>& p) {
             p.addResult(Row(AppPreferenceRow{"k", {}}));
         },
         false},
        {"a value that fails decoding",
         [&](QPromise<Row>& p) {
             p.addResult(Row(AppPreferenceRow{"k", badBand}));
         },
         false},
        {"a failed read",
         [](QPromise<Row>& p) { p.setException(std::make_exception_ptr(std::runtime_error("disk"))); },
         false},
        {"a cancelled read", [](QPromise<Row>& p) { p.future().cancel(); }, false},
        {"a read let go unfinished", nullptr, false},
    };
    for (const auto& c : cases) {
        // Declared outside the inner block so that the promise is destroyed before the checks run.
        // That destruction is itself the outcome in the last case, where Qt cancels and finishes a
        // future whose promise goes away unfinished.
        QFuture<std::optional<ComposedPath>> plan;
        {
            QPromise<Row> read;
            read.start();
            // Attached while the read is still open, so each ending reaches the plan through the
            // continuation and not as a future that had already finished.
            plan = storedComposedPath(read.future());
            if (c.end) {
                c.end(read);
                read.finish();
            }
        }
        // Nothing waits here: the plan must be finished as soon as the read has ended. The order
        // of the checks matters, because result() would block on an unfinished future and needs a
        // result to return, so both are asserted first.
        ASSERT_TRUE(plan.isFinished()) << c.name;
        EXPECT_FALSE(plan.isCanceled()) << c.name;
        ASSERT_EQ(plan.resultCount(), 1) << c.name;
        EXPECT_EQ(plan.result().has_value(), c.plan) << c.name;
    }
}

// Of the steps missing from the latest plan, "gone-done" is kept and placed after the new ones,
// while "gone-open" is dropped because it was never completed. A stage that no longer exists comes
// back at the end with its own band and title, holding only its completed steps.
TEST(PlanReconciliation, CompletedStepsOfTheOldPlanSurviveAndOthersGo) {
    const ComposedPath pinned =
        planOf({{"s1",
                 {stepOf("a", "sound.drill"), stepOf("gone-done", "read.warmup"),
                  stepOf("gone-open", "read.passage")},
                 "B1",
                 {}},
                {"old-stage", {stepOf("old-done", "speak.free")}, "A2", "curriculumUnitEnTh"}});
    const ComposedPath latest =
        planOf({{"s1", {stepOf("a", "sound.drill"), stepOf("new", "word.repair")}, "B1", {}}});
    const QSet<QString> completed{"gone-done", "old-done-s1"};  // a step id, and every session of a step

    const ComposedPath reconciled = reconcileCurriculumPath(completed, latest, pinned);
    ASSERT_EQ(reconciled.stages.size(), 2);
    EXPECT_EQ(stepIdsOf(reconciled.stages[0]), (QStringList{"a", "new", "gone-done"}));
    EXPECT_EQ(reconciled.stages[1].id, "old-stage");
    EXPECT_EQ(reconciled.stages[1].levelBand, "A2");
    EXPECT_EQ(reconciled.stages[1].titleKey, "curriculumUnitEnTh");
    EXPECT_EQ(stepIdsOf(reconciled.stages[1]), QStringList{"old-done"});
    // With no pinned plan there is nothing to carry over, so the latest stage comes back as it is,
    // whatever ids are completed.
    EXPECT_EQ(stepIdsOf(reconcileCurriculumPath(completed, latest, std::nullopt).stages[0]),
              (QStringList{"a", "new"}));

    const CurriculumPlanResolution resolution = resolveComposedPlan(latest, pinned, completed);
    const CurriculumStep& carried = resolution.path.units[0].steps[2];
    EXPECT_EQ(carried.id, "gone-done");
    EXPECT_EQ(carried.state, CurriculumStepState::completed);
    ASSERT_TRUE(resolution.planToPin) << "the reconciled plan differs from the pinned one";
    // Feeding the result back in must settle: once the reconciled plan is pinned, the same inputs
    // give nothing new to pin. Otherwise each resolution would ask for another write.
    EXPECT_FALSE(resolveComposedPlan(latest, resolution.planToPin, completed).planToPin)
        << "pinned and unchanged";
}

// Steps of a kind that is gone, here "sound.hum", are removed only from the path that is shown.
// Reconciliation itself still carries them, which is why retiring is a separate call made after
// it.
TEST(PlanReconciliation, RetiredKindsAreHiddenButKeptAndLegacyIdsStay) {
    const ComposedPath latest = planOf({{"s1", {stepOf("a", "sound.drill")}, {}, {}}});
    const ComposedPath pinned =
        planOf({{"s1", {stepOf("legacy", "drill"), stepOf("retired", "sound.hum")}, {}, {}},
                {"s2", {stepOf("only-retired", "sound.hum")}, {}, {}}});
    const QSet<QString> completed{"legacy", "retired", "only-retired"};

    const ComposedPath kept = retireMissingKinds(reconcileCurriculumPath(completed, latest, pinned));
    ASSERT_EQ(kept.stages.size(), 1) << "a stage left empty is dropped";
    EXPECT_EQ(stepIdsOf(kept.stages[0]), (QStringList{"a", "legacy"}));
    EXPECT_EQ(kept.stages[0].steps[1].kindId, "drill") << "not rewritten to sound.drill";

    const CurriculumPlanResolution resolution = resolveComposedPlan(latest, pinned, completed);
    // The shown path has 2 steps, "a" and "legacy", while the plan to pin has 4, with "retired" in
    // s1 and "only-retired" in s2. Pinning the shown path instead would lose those completed steps
    // for good.
    EXPECT_EQ(resolution.path.totalSteps(), 2);
    ASSERT_TRUE(resolution.planToPin);
    EXPECT_EQ(stepIdsOf(resolution.planToPin->stages[0]), (QStringList{"a", "legacy", "retired"}))
        << "the stored plan keeps the steps of retired kinds";
    EXPECT_EQ(resolution.planToPin->stages[1].id, "s2");
}

}  // namespace
}  // namespace tarvello::app
