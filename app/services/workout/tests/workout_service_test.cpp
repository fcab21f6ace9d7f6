// Today's plan on a real database file: composed and stored at the first load of the local day,
// read back afterwards, composed again after an abandoned plan, and the composer's inputs
// gathered from the learner's takes.

#include <gtest/gtest.h>

#include "../../rewards/tests/rewards_on_disk.hpp"
#include "data/language_registry.hpp"
#include "services/workout/workout_service.hpp"

namespace tarvello::app {
namespace {

using testing::settle;

// Noon in Berlin, where the tests' local days are.
const QDateTime kServiceNow = QDateTime::fromString("2026-04-15T10:00:00Z", Qt::ISODate);

class TodayOnDisk : public testing::RewardsOnDisk {
  protected:
    static void SetUpTestSuite() { LanguageRegistry::ensureLoaded().waitForFinished(); }
    void SetUp() override {
        RewardsOnDisk::SetUp();
        now_ = kServiceNow;
    }

    WorkoutService service() const { return WorkoutService(library_, "ws-1", "en-US", ExerciseBankChecks{}); }
    TodayWorkout load(const QDateTime& now = kServiceNow) { return settle(service().loadToday(20, now)); }
    WorkoutInputs inputs() { return settle(service().gatherInputs(20, kServiceNow)); }

    // A take `daysAgo` days before now: long and well scored, or short.
    void addTake(double daysAgo, bool weak = false) {
        Capture c;
        c.title = "take";
        c.startedAt = kServiceNow.addSecs(static_cast<qint64>(-daysAgo * 86400));
        c.durationS = weak ? 1.2 : 9.0;
        c.score = 74;
        c.transcriptJson = R"({"words":[{},{},{},{},{},{},{},{},{}]})";
        c.workspaceId = "ws-1";
        c.l2Code = "en-US";
        settle(library_->addCapture(c));
    }
};

TEST_F(TodayOnDisk, TheFirstLoadOfADayStoresThePlanAndLaterLoadsReadIt) {
    const TodayWorkout first = load();
    EXPECT_EQ(first.dayKey, "2026-04-15");
    EXPECT_EQ(first.status, WorkoutPlanStatus::ready);
    EXPECT_TRUE(first.doneBlockIds.isEmpty());
    EXPECT_EQ(first.plan.situation, WorkoutSituation::firstDay);
    EXPECT_EQ(first.plan.dailyBudgetMinutes, 20);
    EXPECT_FALSE(first.plan.blocks.isEmpty());

    const auto row = settle(library_->queryWorkoutPlanById(first.planRowId));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->day, "2026-04-15");
    EXPECT_EQ(row->l2Code, "en-US");
    EXPECT_EQ(row->workspaceId, "ws-1");

    // Takes later the same day compose nothing: the day's plan is only read (a take may tick off a
    // block it is evidence for, which is adoption, not a new plan).
    addTake(0.1);
    const TodayWorkout again = load(kServiceNow.addSecs(3600));
    EXPECT_EQ(again.planRowId, first.planRowId);
    EXPECT_EQ(again.plan, first.plan);
    EXPECT_EQ(again.activeSeconds, 0);

    // 21:30 UTC is 23:30 in Berlin, still the same local day; 22:30 UTC is past local midnight.
    EXPECT_EQ(load(QDateTime::fromString("2026-04-15T21:30:00Z", Qt::ISODate)).planRowId, first.planRowId);
    const TodayWorkout tomorrow = load(QDateTime::fromString("2026-04-15T22:30:00Z", Qt::ISODate));
    EXPECT_EQ(tomorrow.dayKey, "2026-04-16");
    EXPECT_NE(tomorrow.planRowId, first.planRowId);
}

TEST_F(TodayOnDisk, TwoLoadsOfOneDayAgreeOnItsPlan) {
    // Both start before either has stored a plan, as the home load and the start action may.
    QFuture<TodayWorkout> first = service().loadToday(20, kServiceNow);
    QFuture<TodayWorkout> second = service().loadToday(20, kServiceNow.addSecs(5));
    const TodayWorkout a = settle(first), b = settle(second);
    EXPECT_EQ(a.planRowId, b.planRowId);
    EXPECT_EQ(a.plan, b.plan);
    EXPECT_EQ(settle(service().loadToday(20, kServiceNow)).planRowId, a.planRowId);
}

TEST_F(TodayOnDisk, AnAbandonedPlanIsComposedAgain) {
    const TodayWorkout first = load();
    settle(library_->database().run<void>([id = first.planRowId](Connection& c) {
        c.execute("UPDATE workout_plans SET status = 'abandoned' WHERE id = ?", {SqlValue(id)});
    }));
    addTake(0.05);
    const TodayWorkout second = load();
    EXPECT_EQ(second.dayKey, first.dayKey);
    EXPECT_EQ(second.status, WorkoutPlanStatus::ready);
    EXPECT_NE(second.plan.situation, WorkoutSituation::firstDay);  // the new take is history
}

TEST_F(TodayOnDisk, GathersTheLearnersSituation) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, bool>> takes;  // days ago, weak
        bool history;
        int daysSince;
        bool lowSignal;
        WorkoutSituation situation;
    };
    const Case cases[] = {
        {"nothing yet", {}, false, 0, false, WorkoutSituation::firstDay},
        {"takes older than the activity window",
         {{40, false}},
         true,
         30,
         false,
         WorkoutSituation::returnAfterAbsence},
        {"a week ago", {{7, false}}, true, 7, false, WorkoutSituation::returnAfterAbsence},
        {"six days ago", {{6, false}}, true, 6, false, WorkoutSituation::normal},
        {"two of three recent takes weak",
         {{1, true}, {1.1, false}, {1.2, true}},
         true,
         1,
         true,
         WorkoutSituation::lowSignal},
        {"one of three weak",
         {{1, true}, {1.1, false}, {1.2, false}},
         true,
         1,
         false,
         WorkoutSituation::normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settle(
            library_->database().run<void>([](Connection& conn) { conn.execute("DELETE FROM captures"); }));
        for (const auto& [days, weak] : c.takes) addTake(days, weak);
        const WorkoutInputs in = inputs();
        EXPECT_EQ(in.hasHistory, c.history);
        EXPECT_EQ(in.daysSincePractice, c.daysSince);
        EXPECT_EQ(in.lowSignal, c.lowSignal);
        EXPECT_EQ(in.languageCode, "en-US");
        EXPECT_EQ(in.requestedMinutes, 20);
        // English has a generated path: its first step is the current one.
        ASSERT_TRUE(in.currentPathStep);
        EXPECT_FALSE(in.currentPathStep->stepId.isEmpty());
        EXPECT_EQ(composeWorkout(in).situation, c.situation);
    }
}

TEST(CaptureConfidence, FromDurationScoreAndScoredWords) {
    const auto take = [](double seconds, std::optional<std::int64_t> score, const char* transcript) {
        Capture c;
        c.durationS = seconds;
        c.score = score;
        c.transcriptJson = transcript;
        return c;
    };
    const char* three = R"({"words":[1,2,3]})";
    const char* eight = R"({"words":[1,2,3,4,5,6,7,8]})";
    const char* readEight = R"({"expected_text":"a b","words":[1],"heard":{"words":[1,2,3,4,5,6,7,8]}})";
    struct Case {
        Capture capture;
        MeasurementConfidence expected;
    };
    const Case cases[] = {
        {take(9, std::nullopt, eight), MeasurementConfidence::unavailable},
        {take(1.9, 80, eight), MeasurementConfidence::low},
        {take(2.0, 80, three), MeasurementConfidence::usable},
        {take(5.0, 80, eight), MeasurementConfidence::high},
        {take(5.0, 80, readEight), MeasurementConfidence::high},
        {take(9, 80, R"({"expected_text":"a b","words":[1,2,3,4,5,6,7,8]})"), MeasurementConfidence::low},
        {take(9, 80, R"({"words":[1,2]})"), MeasurementConfidence::low},
        {take(9, 80, "not json"), MeasurementConfidence::low},
        {take(std::nan(""), 80, three), MeasurementConfidence::usable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(captureConfidence(c.capture), c.expected)
            << c.capture.transcriptJson << " " << c.capture.durationS;
}

}  // namespace
}  // namespace tarvello::app
