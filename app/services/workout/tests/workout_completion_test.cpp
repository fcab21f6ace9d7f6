// Blocks measured and completed from real sessions, attempts, captures and usage events on a
// real database file; work done elsewhere adopted at the next load; the plan finished only when
// the stored plan is today's and complete.

#include <gtest/gtest.h>

#include "../../rewards/tests/rewards_on_disk.hpp"
#include "data/language_registry.hpp"
#include "services/activity/usage_metrics.hpp"
#include "services/workout/workout_service.hpp"

namespace tarvello::app {
namespace {

using testing::settle;

// Noon in Berlin, where the tests' local days are.
const QDateTime kBlockNow = QDateTime::fromString("2026-04-15T10:00:00Z", Qt::ISODate);

// One attempt row to store. An empty score means the attempt was made but not scored, which is
// different from a score of 0.
struct BlockAttempt {
    const char* status;
    std::optional<std::int64_t> score;
};

// Fixture over the database file of the base class. The helpers write the rows that practice would
// leave behind, and the tests then compare what the service returns with what is stored. Every
// asynchronous call is passed through settle, so its writes are finished before the next statement
// reads them.
class BlocksOnDisk : public testing::RewardsOnDisk {
  protected:
    // The registry loads asynchronously and is shared by the whole suite, so it is awaited once
    // here and not in every test.
    static void SetUpTestSuite() { LanguageRegistry::ensureLoaded().waitForFinished(); }
    void SetUp() override {
        // The base set-up runs first, so that setting now_ afterwards has the last word and
        // databasePath() is asked only once the base is ready.
        RewardsOnDisk::SetUp();
        now_ = kBlockNow;
        // Usage events go into this file, through a handle of their own.
        const QString path = databasePath();
        // Three callbacks: how to open the library, which account is in use, and an optional value
        // left empty. The path is captured by value because the first callback can run after SetUp
        // has returned and its locals are gone.
        UsageMetrics::configure({[path](const QString&) {
                                     return AppDatabase::openAt(path)
                                         .then([](std::shared_ptr<AppDatabase> db) {
                                             // openOn returns a future of its own, so the
                                             // continuation yields a future inside a future;
                                             // unwrap() flattens it to the single one the callback
                                             // has to return.
                                             return ErrorLibrary::openOn(std::move(db), NotationServices{});
                                         })
                                         .unwrap();
                                 },
                                 [] { return QStringLiteral("guest"); },
                                 [] { return std::optional<QString>(); }});
    }
    void TearDown() override {
        // The shared metrics handle points at this test's file, so it is disposed and awaited
        // before the base tears down. The empty configuration then drops the callbacks holding
        // this path, so a later test cannot write to it.
        settle(UsageMetrics::disposeShared());
        UsageMetrics::configure({});
        RewardsOnDisk::TearDown();
    }

    // Builds a new service on each call. Whatever carries over from one call to the next in a test
    // has therefore gone through the shared library_, not through members of the service.
    WorkoutService service(const char* workspace = "ws-1") const {
        return WorkoutService(library_, workspace, "en-US", ExerciseBankChecks{});
    }
    // Today's plan stored as given (the load adopts nothing more when nothing was practised).
    TodayWorkout storePlan(const QList<WorkoutBlock>& blocks, const char* workspace = "ws-1") {
        // Writes the plan as JSON and reads it back, so tests work with what survives storage. The
        // returned value carries the row id, which the tests use to look the plan up again.
        WorkoutPlan plan;
        plan.blocks = blocks;
        // The date is the Berlin day of kBlockNow and has to change together with it; a plan under
        // another date would not be today's plan.
        const NewWorkoutPlan row{"2026-04-15",      "en-US",  kBlockNow,
                                 plan.toJsonText(), "normal", std::string(workspace)};
        const std::int64_t id = settle(library_->insertWorkoutPlan(row));
        return TodayWorkout::fromRow(*settle(library_->queryWorkoutPlanById(id)));
    }
    // The default of 3 minutes matters: the clamped seconds expected further down depend on this
    // estimate.
    static WorkoutBlock block(const char* id, WorkoutBlockKind kind, std::optional<QString> exerciseKind,
                              int minutes = 3) {
        WorkoutBlock b;
        b.id = id;
        b.kind = kind;
        b.exerciseKindId = exerciseKind;
        b.estimatedMinutes = minutes;
        return b;
    }
    // One session of `kind` started `minutesAgo` before now, with its attempts.
    void addSession(const char* kind, int minutesAgo, const std::vector<BlockAttempt>& attempts,
                    ExerciseSessionStatus status = ExerciseSessionStatus::completed,
                    const char* workspace = "ws-1") {
        NewExerciseSession s;
        s.kind = kind;
        s.l2Code = "en-US";
        // With minutesAgo 5 the session starts at 09:55 UTC, its attempts at 09:55:05, and it ends
        // at 09:56. Whether it is evidence for a block depends on the window the test passes.
        s.startedAt = kBlockNow.addSecs(-60 * minutesAgo);
        s.workspaceId = workspace;
        const std::int64_t id = settle(library_->startExerciseSession(s));
        for (const BlockAttempt& a : attempts) {
            NewExerciseAttempt row;
            row.sessionId = id;
            row.startedAt = s.startedAt.addSecs(5);
            row.status = a.status;
            row.score = a.score;
            settle(library_->recordExerciseAttempt(row));
        }
        // The attempt count comes first and the session id second. Both are 64-bit integers, so
        // exchanging them would compile and finalize the wrong session.
        settle(library_->finalizeExerciseSession(static_cast<std::int64_t>(attempts.size()), id, status,
                                                 s.startedAt.addSecs(60)));
    }
    std::vector<UsageEventRow> usageEvents(const std::string& kind) {
        // The query takes a wide span of time and no kind, so the kind is filtered here. Matching
        // rows are moved out of the query result, which is not read again.
        std::vector<UsageEventRow> out;
        for (UsageEventRow& e :
             settle(library_->queryUsageEvents(kBlockNow.addDays(2), std::chrono::hours(24 * 30))))
            if (e.eventKind == kind) out.push_back(std::move(e));
        return out;
    }
};

// Done and measured are separate answers. A completed session with an unscored attempt makes the
// block done, with confidence unavailable and no average; a skipped attempt does not, even with a
// score of 90. Two scored attempts give low confidence, three give usable. Averages drop the
// fraction: 80 and 41 make 60.5, stored as 60, and 80, 71 and 40 make 63.67, stored as 63.
TEST_F(BlocksOnDisk, SessionsMeasureByTheirScoredAttempts) {
    struct Case {
        const char* name;
        std::vector<BlockAttempt> attempts;
        ExerciseSessionStatus status;
        const char* workspace;
        bool done;
        std::optional<MeasurementConfidence> confidence;
        std::optional<int> average;
    };
    const Case cases[] = {
        {"two scored attempts",
         {{"passed", 80}, {"failed", 41}},
         ExerciseSessionStatus::completed,
         "ws-1",
         true,
         MeasurementConfidence::low,
         60},
        {"three scored attempts",
         {{"passed", 80}, {"passed", 71}, {"failed", 40}},
         ExerciseSessionStatus::completed,
         "ws-1",
         true,
         MeasurementConfidence::usable,
         63},
        {"no scores",
         {{"completed", std::nullopt}},
         ExerciseSessionStatus::completed,
         "ws-1",
         true,
         MeasurementConfidence::unavailable,
         std::nullopt},
        {"only skipped",
         {{"skipped", 90}},
         ExerciseSessionStatus::completed,
         "ws-1",
         false,
         MeasurementConfidence::unavailable,
         std::nullopt},
        {"abandoned session",
         {{"passed", 80}},
         ExerciseSessionStatus::abandoned,
         "ws-1",
         false,
         MeasurementConfidence::unavailable,
         std::nullopt},
        {"another workspace",
         {{"passed", 80}},
         ExerciseSessionStatus::completed,
         "ws-2",
         false,
         MeasurementConfidence::unavailable,
         std::nullopt},
    };
    // The block names the exercise "word.repair" while the sessions carry the kind
    // "word_practice"; the measurement has to connect the two names.
    const WorkoutBlock words = block("words", WorkoutBlockKind::wordReview, QString("word.repair"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one database, so each starts by clearing the last one's rows; otherwise
        // an earlier score would enter the next average. Attempts go before sessions because they
        // refer to them.
        settle(library_->database().run<void>([](Connection& conn) {
            conn.execute("DELETE FROM exercise_attempt");
            conn.execute("DELETE FROM exercise_session");
        }));
        // Five minutes ago lies inside the ten-minute window measured next, so only the status,
        // the scores or the workspace can make a case fail to count.
        addSession("word_practice", 5, c.attempts, c.status, c.workspace);
        const auto m = settle(service().measureBlock(words, kBlockNow.addSecs(-600), kBlockNow));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->done, c.done);
        EXPECT_EQ(m->confidence, c.confidence);
        EXPECT_EQ(m->averageScore, c.average);
    }
    // A session before the window is no evidence for the block.
    EXPECT_FALSE(settle(service().measureBlock(words, kBlockNow.addSecs(-60), kBlockNow))->done);
}

TEST_F(BlocksOnDisk, ACompletedBlockStoresItsProgressAndReportsItsClampedSeconds) {
    const WorkoutBlock words = block("words", WorkoutBlockKind::wordReview, QString("word.repair"));
    // The second block stays open on purpose: finishing "words" alone must leave the plan in
    // progress.
    const TodayWorkout today =
        storePlan({words, block("free", WorkoutBlockKind::freeSpeech, QString("speak.free"))});

    // Nothing practised yet: the block is not completed and nothing is stored.
    EXPECT_THROW(settle(service().completeBlock(words, kBlockNow, kBlockNow.addSecs(-600), today)),
                 WorkoutBlockNotCompleted);
    EXPECT_TRUE(settle(library_->queryWorkoutPlanById(today.planRowId))->doneBlockIds.empty());
    EXPECT_TRUE(usageEvents("workout_block_completed").empty());

    // The session starts at 09:55, between the block's start at 09:50 and now at 10:00. Three
    // scores reach usable confidence, and 90, 80 and 70 average exactly 80.
    addSession("word_practice", 5, {{"passed", 90}, {"passed", 80}, {"passed", 70}});
    const WorkoutBlockOutcome outcome =
        settle(service().completeBlock(words, kBlockNow, kBlockNow.addSecs(-600), today));
    // The 600 elapsed seconds are cut to 360, which is twice the 180 seconds the block was
    // estimated at. The stored row and the usage event below must carry the clamped figure too.
    EXPECT_EQ(outcome.seconds, 360);  // 10 minutes against a 3-minute block
    EXPECT_EQ(outcome.confidence, MeasurementConfidence::usable);
    EXPECT_EQ(outcome.averageScore, 80);
    const auto row = settle(library_->queryWorkoutPlanById(today.planRowId));
    EXPECT_EQ(row->doneBlockIds, std::vector<std::string>{"words"});
    EXPECT_EQ(row->activeSeconds, 360);
    EXPECT_EQ(row->status, WorkoutPlanStatus::inProgress);
    const auto events = usageEvents("workout_block_completed");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload->at("confidence"), "usable");
    EXPECT_EQ(events[0].payload->at("seconds"), 360);
    EXPECT_EQ(events[0].payload->at("average_score"), 80);
    EXPECT_EQ(events[0].payload->at("workspace_id"), "ws-1");
}

// Three scored attempts would be enough for usable confidence in the word block, but perception
// work says nothing about production and gets no confidence at all.
TEST_F(BlocksOnDisk, ListeningWorkCompletesWithoutAConfidence) {
    const WorkoutBlock ear = block("ear", WorkoutBlockKind::exercise, QString("sound.perception"));
    const TodayWorkout today = storePlan({ear});
    addSession("perception_practice", 4, {{"passed", 100}, {"passed", 100}, {"failed", 0}});
    const WorkoutBlockOutcome outcome =
        settle(service().completeBlock(ear, kBlockNow, kBlockNow.addSecs(-300), today));
    // An empty confidence is not the same as unavailable: here nothing was meant to be measured.
    // The event spells it "not_measured" and leaves the average out instead of sending a null.
    EXPECT_EQ(outcome.confidence, std::nullopt);
    EXPECT_EQ(outcome.averageScore, std::nullopt);
    EXPECT_TRUE(outcome.skillChanges.isEmpty());
    const auto events = usageEvents("workout_block_completed");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload->at("confidence"), "not_measured");
    EXPECT_FALSE(events[0].payload->contains("average_score"));
}

// Completion writes skill evidence and plan progress as one unit. The test breaks the second
// write, checks that the first went with it, then repeats the call and expects a single piece of
// evidence.
TEST_F(BlocksOnDisk, ARetriedCompletionCountsTheBlockOnce) {
    WorkoutBlock phrases = block("phrases", WorkoutBlockKind::exercise, QString("phrase.chunk"));
    // The target skill and the stability flag are both set so that completing this block has
    // evidence to write; without it the failure would have nothing to undo.
    phrases.targetSkillId = "en:connected-speech";
    phrases.countsForStability = true;
    const TodayWorkout today = storePlan({phrases});
    addSession("phrase_practice", 5, {{"passed", 80}, {"passed", 85}, {"passed", 90}});

    // The plan's progress write fails once, after the evidence would have been written.
    settle(library_->database().run<void>([](Connection& c) {
        // The trigger makes every update of workout_plans fail until it is dropped. The plan was
        // inserted before it existed, so storing the plan is unaffected.
        c.execute(
            "CREATE TEMP TRIGGER fail_plan_progress BEFORE UPDATE ON workout_plans "
            "BEGIN SELECT RAISE(ABORT, 'progress write failed'); END");
    }));
    // Any exception will do, since the error comes from the database and not from the service's
    // own types.
    EXPECT_ANY_THROW(settle(service().completeBlock(phrases, kBlockNow, kBlockNow.addSecs(-400), today)));
    settle(
        library_->database().run<void>([](Connection& c) { c.execute("DROP TRIGGER fail_plan_progress"); }));
    // If evidence had stayed behind here, the retry would add a second piece for the same
    // practice.
    EXPECT_TRUE(settle(library_->querySkillEvidence("en:connected-speech", std::string("ws-1"))).empty());

    const WorkoutBlockOutcome outcome =
        settle(service().completeBlock(phrases, kBlockNow, kBlockNow.addSecs(-400), today));
    // One piece and the state "introduced" confirm the single count together: a second trusted
    // success would already have made the skill forming.
    EXPECT_EQ(settle(library_->querySkillEvidence("en:connected-speech", std::string("ws-1"))).size(), 1u);
    const auto state = settle(library_->querySkillState("en:connected-speech", "ws-1"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->state, "introduced");
    EXPECT_EQ(settle(library_->queryWorkoutPlanById(today.planRowId))->doneBlockIds,
              std::vector<std::string>{"phrases"});
    EXPECT_EQ(outcome.confidence, MeasurementConfidence::usable);
}

// Work done outside the plan is recognised from usage events. Loading today's plan matches their
// source to open blocks, marks those done and stores the result.
TEST_F(BlocksOnDisk, APassageReadFromTheLibraryIsAdoptedAtTheNextLoad) {
    const TodayWorkout stored =
        storePlan({block("reading", WorkoutBlockKind::reading, QString("read.passage"), 5),
                   block("free", WorkoutBlockKind::freeSpeech, QString("speak.free"))});
    // A good take alone is no read passage.
    Capture take;
    // A scored take of ten words from an hour ago, in the right workspace and language. Nothing
    // but the missing report of a read passage keeps it from completing the reading block.
    take.title = "take";
    take.startedAt = kBlockNow.addSecs(-3600);
    take.durationS = 12;
    take.score = 82;
    take.transcriptJson = R"({"words":[{},{},{},{},{},{},{},{},{},{}]})";
    take.workspaceId = "ws-1";
    take.l2Code = "en-US";
    settle(library_->addCapture(take));
    EXPECT_TRUE(settle(service().loadToday(15, kBlockNow)).doneBlockIds.isEmpty());

    // The library's reader reported the passage this morning (08:00 in Berlin).
    settle(library_->insertUsageEvent(
        "practice_activity", QDateTime::fromString("2026-04-15T06:00:00Z", Qt::ISODate), "1.0.0+1",
        nlohmann::ordered_json{{"source", "read_passage"}, {"completed", true}}));
    // Yesterday's reading and an unfinished one count for nothing.
    settle(library_->insertUsageEvent("practice_activity",
                                      QDateTime::fromString("2026-04-14T20:00:00Z", Qt::ISODate), "1.0.0+1",
                                      nlohmann::ordered_json{{"source", "speak_free"}}));
    // At 09:00 in Berlin this is within today, so only the false "completed" excludes it. The one
    // before has no such key, but 20:00 UTC is 22:00 in Berlin on the 14th, so its day excludes
    // it.
    settle(library_->insertUsageEvent(
        "practice_activity", QDateTime::fromString("2026-04-15T07:00:00Z", Qt::ISODate), "1.0.0+1",
        nlohmann::ordered_json{{"source", "speak_free"}, {"completed", false}}));
    const TodayWorkout today = settle(service().loadToday(15, kBlockNow));
    // The second load returns the row already stored instead of composing another plan for the
    // same day.
    EXPECT_EQ(today.planRowId, stored.planRowId);
    EXPECT_EQ(today.doneBlockIds, QSet<QString>{"reading"});
    // An adopted block counts as done but adds no active seconds, since no block time was measured
    // for it.
    EXPECT_EQ(today.activeSeconds, 0);
    // Reading the row again shows that the load itself saved the adoption and did not merely add
    // it to the value it returned.
    const auto row = settle(library_->queryWorkoutPlanById(stored.planRowId));
    EXPECT_EQ(row->doneBlockIds, std::vector<std::string>{"reading"});
    EXPECT_EQ(row->activeSeconds, 0);
}

TEST_F(BlocksOnDisk, FinishingNeedsTodaysCompletePlanOfThisWorkspace) {
    const WorkoutBlock words = block("words", WorkoutBlockKind::wordReview, QString("word.repair"));
    // This plan belongs to today and is fully done after the next line, so the workspace is the
    // only reason left to refuse it.
    const TodayWorkout other = storePlan({words}, "ws-2");
    settle(library_->updateWorkoutPlanProgress(120, {"words"}, kBlockNow, other.planRowId));
    EXPECT_THROW(settle(service("ws-1").finishPlan({}, 15, other, kBlockNow)), WorkoutPlanNotCompleted);
    // A refused finish must leave no trace: the status stays as it was and no completion event is
    // written.
    EXPECT_EQ(settle(library_->queryWorkoutPlanById(other.planRowId))->status, WorkoutPlanStatus::inProgress);
    EXPECT_TRUE(usageEvents("workout_completed").empty());

    const TodayWorkout mine = storePlan({words});
    EXPECT_THROW(settle(service().finishPlan({}, 15, mine, kBlockNow)),
                 WorkoutPlanNotCompleted);  // not done yet
    // Only the row is updated; `mine` was read earlier and still lists no done block. That
    // finishing now succeeds shows that the stored plan decides, not the copy handed in.
    settle(library_->updateWorkoutPlanProgress(200, {"words"}, kBlockNow, mine.planRowId));
    // Outcomes come from the caller. This one's low confidence is what the event reports as one
    // low-signal block.
    WorkoutBlockOutcome low;
    low.block = words;
    low.seconds = 200;
    low.confidence = MeasurementConfidence::low;
    const WorkoutFinishResult result = settle(service().finishPlan({low}, 15, mine, kBlockNow));
    EXPECT_EQ(settle(library_->queryWorkoutPlanById(mine.planRowId))->status, WorkoutPlanStatus::completed);
    const auto completed = usageEvents("workout_completed");
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].payload->at("blocks"), 1);
    EXPECT_EQ(completed[0].payload->at("active_seconds"), 200);
    EXPECT_EQ(completed[0].payload->at("low_signal_blocks"), 1);
    // A motivation message is optional, so its absence is no failure. When one is returned it must
    // have an impression id and exactly one logged impression.
    if (result.message) {
        EXPECT_TRUE(result.impressionId);
        EXPECT_EQ(usageEvents("motivation_impression").size(), 1u);
    }
}

}  // namespace
}  // namespace tarvello::app
