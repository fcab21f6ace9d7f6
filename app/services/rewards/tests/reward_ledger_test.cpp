// The reward ledger on a real database file: path lessons and stages, the daily plan against
// lines synced from another device, session lines with the one daily-goal crystal, stakes.

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../../curriculum/tests/catalog_fixture.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/exercise_dao.hpp"
#include "engine/dao/practice_activity.hpp"
#include "engine/dao/reward_dao.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/connection.hpp"
#include "rewards_on_disk.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "services/curriculum/curriculum_scenarios.hpp"
#include "services/rewards/catalog/reward_bundles.hpp"
#include "services/rewards/economy_service.hpp"
#include "services/rewards/reward_ledger.hpp"
#include "services/rewards/reward_service.hpp"
#include "services/rewards/session_reward_recorder.hpp"
#include "util/account/active_account.hpp"

namespace tarvello::app {
void PrintTo(const SessionRewardLine& line, std::ostream* out) {
    *out << line.amount << " " << line.asset << " for " << line.reason;
}
namespace {

using testing::settle;

CurriculumScenarioStage ledgerStageOf(const QString& id, const QStringList& lessons) {
    CurriculumScenarioStage stage;
    stage.id = id;
    for (const QString& lesson : lessons) stage.lessons.push_back({.id = lesson});
    stage.milestone = {.id = id + "-done", .rewardBundleId = kPathStageStandardBundle};
    return stage;
}

class LedgerOnDisk : public testing::RewardsOnDisk {
  protected:
    void SetUp() override {
        RewardsOnDisk::SetUp();
        CurriculumProgressHooks::remove();
        testsupport::installCatalog(
            {testsupport::scenarioOf("fr-core", "fr-FR", true,
                                     {ledgerStageOf("s1", {"l1", "l2"}), ledgerStageOf("s2", {"l3"})}, 4),
             testsupport::scenarioOf("de-core", "de-DE", true, {ledgerStageOf("d1", {"g1"})})});
    }
    void TearDown() override {
        CurriculumScenarioRepository::reset();
        RewardsOnDisk::TearDown();
    }

    RewardLedger ledger(const std::string& account = "guest") {
        return RewardLedger(*library_, account, "fr-FR", std::string("en__fr"));
    }
    void complete(const QString& step, const QString& language = "fr-FR") {
        settle(CurriculumProgressStore(*library_).markStepCompleted(language, step));
    }
    std::int64_t count(const std::string& where = "1") {
        return settle(library_->database().run<std::int64_t>([where](Connection& c) {
            const auto rows = c.select("SELECT COUNT(*) FROM reward_transactions WHERE " + where);
            return std::get<std::int64_t>(rows.at(0).values().at(0));
        }));
    }
    // A path_xp line as an older build or another device left it.
    bool storeOlderLine(const std::string& event, const std::string& reason, const std::string& sourceType,
                        const std::string& sourceId, std::int64_t amount, const QDateTime& at) {
        return settle(
            library_->database().lazyDao<RewardDao>().insertGrant({.accountId = "guest",
                                                                   .amount = amount,
                                                                   .assetId = kPathXpAsset,
                                                                   .economyVersion = 1,
                                                                   .l2Code = "fr-FR",
                                                                   .at = at,
                                                                   .reason = reason,
                                                                   .sourceEventId = event,
                                                                   .sourceId = sourceId,
                                                                   .sourceType = sourceType,
                                                                   .workspaceId = std::string("en__fr")}));
    }
    std::map<std::string, std::int64_t> balances() { return settle(ledger().balances()); }

    const QDateTime at_ = now_;
};

TEST_F(LedgerOnDisk, ALessonEarnsOnceAndAnOlderKeyCountsAsEarned) {
    EXPECT_TRUE(balances().empty());
    EXPECT_TRUE(settle(ledger().grantCompletedLesson("l1", at_)));
    EXPECT_FALSE(settle(ledger().grantCompletedLesson("l1", at_)));
    // An older build keyed lessons without account and language, and named the source apart.
    ASSERT_TRUE(storeOlderLine("lesson:l2:path_xp", "lesson", "old", "old", 25, at_));
    EXPECT_FALSE(settle(ledger().grantCompletedLesson("l2", at_)));
    EXPECT_TRUE(settle(ledger("acct_other").grantCompletedLesson("l2", at_))) << "another account's lesson";
    EXPECT_EQ(count("source_event_id = 'lesson:guest:fr-fr:l1:path_xp' AND economy_version = 4"), 1);
    EXPECT_EQ(balances(), (std::map<std::string, std::int64_t>{{"path_xp", 75}}));
}

TEST_F(LedgerOnDisk, AStageEarnsItsBundleOnlyOnceEveryLessonIsDone) {
    complete("l2");
    EXPECT_TRUE(settle(ledger().grantCompletedMilestone("l2", at_, std::nullopt)).empty());
    settle(ledger().reconcilePathProgress(at_));
    EXPECT_EQ(balances(), (std::map<std::string, std::int64_t>{{"path_xp", 25}}));

    complete("l1");
    settle(ledger().reconcilePathProgress(at_));
    settle(ledger().reconcilePathProgress(at_));
    EXPECT_EQ(count("reason = 'path_stage_completed' AND asset_id = 'path_xp' AND amount = 100"), 1);
    EXPECT_EQ(count("reason = 'path_stage_completed' AND asset_id = 'crystal' AND amount = 1"), 1);
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(balances(), (std::map<std::string, std::int64_t>{{"crystal", 1}, {"path_xp", 150}}));
    EXPECT_TRUE(settle(ledger().grantCompletedMilestone("l1", at_, std::nullopt)).empty())
        << "already earned";

    // A German stage never pays into a French ledger, however complete.
    complete("g1", "de-DE");
    EXPECT_TRUE(settle(ledger().grantCompletedMilestone("g1", at_, std::string("de-core"))).empty());
    EXPECT_EQ(count(), 4);
}

TEST_F(LedgerOnDisk, AMilestoneCallAnswersTheRowsItWrote) {
    complete("l3");
    const auto rows = settle(ledger().grantCompletedMilestone("l3", at_, std::string("fr-core")));
    std::set<std::string> keys;
    for (const auto& row : rows) keys.insert(row.sourceEventId);
    EXPECT_EQ(keys, (std::set<std::string>{"milestone:guest:fr-fr:s2-done:path_xp",
                                           "milestone:guest:fr-fr:s2-done:crystal"}));
    EXPECT_EQ(rows.size(), 2u);
}

TEST_F(LedgerOnDisk, ADailyPlanIsKeyedByDayNotByItsLocalRowNumber) {
    // Another device's plan for yesterday came in by sync with the same local row number 7.
    ASSERT_TRUE(storeOlderLine(R"(daily:["guest","fr-fr","2025-03-02","path_xp"])", "daily_plan_completed",
                               "workout_plan", "7", 20, at_.addDays(-1)));
    EXPECT_TRUE(settle(ledger().grantDailyPlan("2025-03-03", at_, 7)));
    EXPECT_FALSE(settle(ledger().grantDailyPlan("2025-03-03", at_, 8))) << "the same day under another row";
    EXPECT_FALSE(settle(ledger().grantDailyPlan("2025-03-02", at_, 9)));
    EXPECT_EQ(count(R"(source_event_id = 'daily:["guest","fr-fr","2025-03-03","path_xp"]')"), 1);
    // The key of older builds named the workspace in place of the account.
    ASSERT_TRUE(storeOlderLine(R"(daily:["en__fr","fr-fr","2025-03-04","path_xp"])", "daily_plan_completed",
                               "workout_plan", "1", 20, at_));
    EXPECT_FALSE(settle(ledger().grantDailyPlan("2025-03-04", at_, 10)));
    EXPECT_EQ(balances().at("path_xp"), 60);
}

TEST_F(LedgerOnDisk, TwoSessionsReachingTheGoalOnOneDayShareOneCrystal) {
    const SessionReward reward{.lines = {{"path_xp", 23, "session_completed"},
                                         {"path_xp", 20, "daily_goal_reached"},
                                         {"crystal", 1, "daily_goal_reached"}},
                               .multiplier = 1.5};
    std::vector<std::int64_t> sessions;
    for (int i = 0; i < 2; ++i)
        sessions.push_back(settle(library_->startExerciseSession(
            {.kind = "word_practice", .l2Code = std::string("fr-FR"), .plannedCount = 8, .startedAt = at_})));
    EXPECT_EQ(settle(ledger().grantSessionReward(at_, reward, sessions[0])), reward.lines);
    EXPECT_TRUE(settle(ledger().grantSessionReward(at_, reward, sessions[0])).empty()) << "asked again";
    EXPECT_EQ(settle(ledger().grantSessionReward(at_.addSecs(3600), reward, sessions[1])),
              (std::vector<SessionRewardLine>{reward.lines[0], reward.lines[1]}));
    EXPECT_EQ(balances(), (std::map<std::string, std::int64_t>{{"crystal", 1}, {"path_xp", 86}}));
    EXPECT_EQ(count("source_type = 'practice_session' AND source_event_id LIKE 'session:guest:%'"), 4);
    EXPECT_TRUE(settle(ledger().grantSessionReward(at_, SessionReward{}, sessions[1])).empty());
}

// The session's closing write and its lines share one transaction: a line that cannot be
// written (here refused by a trigger on its second insert) leaves the session open and no line.
TEST_F(LedgerOnDisk, ASessionIsClosedTogetherWithItsLinesOrNotAtAll) {
    const SessionReward reward{
        .lines = {{"path_xp", 23, "session_completed"}, {"crystal", 1, "daily_goal_reached"}},
        .multiplier = 1.0};
    const std::int64_t session = settle(library_->startExerciseSession(
        {.kind = "word_practice", .l2Code = std::string("fr-FR"), .plannedCount = 8, .startedAt = at_}));
    const auto close = [session](Connection& c) {
        ExerciseDao::finalizeSessionOn(c, 8, 5'000, session, ExerciseSessionStatus::completed);
    };
    const auto status = [this] {
        return settle(library_->database().run<std::string>([](Connection& c) {
            return std::get<std::string>(
                c.select("SELECT status FROM exercise_session").at(0).values().at(0));
        }));
    };
    settle(library_->database().run<void>([](Connection& c) {
        c.execute(
            "CREATE TRIGGER refuse BEFORE INSERT ON reward_transactions WHEN "
            "(SELECT COUNT(*) FROM reward_transactions) >= 1 BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }));
    EXPECT_THROW(settle(ledger().grantSessionReward(at_, reward, session, close)), std::exception);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(status(), "in_progress");

    settle(library_->database().run<void>([](Connection& c) { c.execute("DROP TRIGGER refuse"); }));
    EXPECT_EQ(settle(ledger().grantSessionReward(at_, reward, session, close)), reward.lines);
    EXPECT_EQ(status(), "completed");
    // Asked again (a retried finish): the row is closed again, no line is doubled.
    EXPECT_TRUE(settle(ledger().grantSessionReward(at_, reward, session, close)).empty());
    EXPECT_EQ(count(), 2);
}

// A session cut off after its practice counted takes the first-of-the-day line from the next
// session; the next start gives it back to the day's first completed session, once.
TEST_F(LedgerOnDisk, TheNextStartGivesBackTheFirstOfTheDayLineACutOffSessionTook) {
    const auto session = [&](const QDateTime& started, bool unfinished) {
        const std::int64_t id =
            settle(library_->startExerciseSession({.kind = "word_practice",
                                                   .l2Code = std::string("fr-FR"),
                                                   .plannedCount = 2,
                                                   .startedAt = started,
                                                   .workspaceId = std::string("en__fr")}));
        if (unfinished)
            (void)settle(library_->recordExerciseAttempt(
                {.sessionId = id, .startedAt = started, .status = "passed", .score = 80}));
        return id;
    };
    const auto rewarded = [&](const QDateTime& at, bool first) {
        SessionReward reward{.lines = {{"path_xp", 23, "session_completed"}}, .multiplier = 1.0};
        if (first) reward.lines.push_back({"path_xp", 10, "first_session_today"});
        const std::int64_t id = session(at.addSecs(-300), false);
        EXPECT_EQ(settle(ledger().grantSessionReward(at, reward, id)).size(), reward.lines.size());
        return settle(library_->queryExerciseSessionSyncId(id)).value();
    };
    // Day one: a session with an answer, cut off, then one completed without the line.
    (void)session(at_.addSecs(-3600), true);
    const std::string cheated = rewarded(at_, false);
    // Day two: only a free take came first (no session): the line stays withheld.
    (void)rewarded(at_.addDays(1), false);
    // Day three: cut off too, but its first completed session already holds the line.
    (void)session(at_.addDays(2).addSecs(-3600), true);
    (void)rewarded(at_.addDays(2), true);

    const std::int64_t revision = EconomyRevision::listenable().value();
    EXPECT_EQ(settle(ledger().reconcileSessionLines()), 1);
    EXPECT_EQ(EconomyRevision::listenable().value(), revision + 1) << "the views reload";
    EXPECT_EQ(settle(ledger().reconcileSessionLines()), 0);
    EXPECT_EQ(settle(ledger("acct_other").reconcileSessionLines()), 0) << "another account's ledger is empty";
    EXPECT_EQ(EconomyRevision::listenable().value(), revision + 1) << "nothing written, nothing raised";
    EXPECT_EQ(count("reason = 'first_session_today'"), 2);
    EXPECT_EQ(
        count("source_event_id = 'session:guest:" + cheated +
              ":first_session_today:path_xp' AND created_at = " + std::to_string(at_.toMSecsSinceEpoch())),
        1);
}

// Every view of XP, crystals or streak reloads on the economy revision: each ledger write that
// stored a line raises it once, and a write that stored nothing leaves it.
TEST_F(LedgerOnDisk, EveryWriteThatStoresALineRaisesTheEconomyRevision) {
    complete("l3");
    const std::int64_t session = settle(library_->startExerciseSession(
        {.kind = "word_practice", .l2Code = std::string("fr-FR"), .plannedCount = 8, .startedAt = at_}));
    const SessionReward reward{.lines = {{"path_xp", 23, "session_completed"}}, .multiplier = 1.0};
    const struct {
        const char* what;
        std::function<void()> write;
        int raises;
    } cases[] = {
        {"a session line", [&] { settle(ledger().grantSessionReward(at_, reward, session)); }, 1},
        {"the same again", [&] { settle(ledger().grantSessionReward(at_, reward, session)); }, 0},
        {"a lesson", [&] { settle(ledger().grantCompletedLesson("l1", at_)); }, 1},
        {"a stage", [&] { settle(ledger().grantCompletedMilestone("l3", at_, std::nullopt)); }, 1},
        {"the daily plan", [&] { settle(ledger().grantDailyPlan("2025-03-03", at_, 1)); }, 1},
        {"a stake", [&] { settle(ledger().spendChallengeStake(4, at_, 1)); }, 1},
        {"a payout", [&] { settle(ledger().grantChallengePayout(4, at_, 3)); }, 1},
        {"the payout again", [&] { settle(ledger().grantChallengePayout(4, at_, 3)); }, 0},
    };
    for (const auto& c : cases) {
        const std::int64_t before = EconomyRevision::listenable().value();
        c.write();
        EXPECT_EQ(EconomyRevision::listenable().value() - before, c.raises) << c.what;
    }
}

TEST_F(LedgerOnDisk, StakesAndPayoutsBelowOneWriteNothing) {
    EXPECT_TRUE(settle(ledger().spendChallengeStake(3, at_, 0)));
    EXPECT_FALSE(settle(ledger().grantChallengePayout(3, at_, 0)));
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(settle(ledger().spendChallengeStake(3, at_, 2)));
    EXPECT_FALSE(settle(ledger().spendChallengeStake(3, at_, 2)));
    EXPECT_TRUE(settle(ledger().grantChallengePayout(3, at_, 5)));
    EXPECT_EQ(balances(), (std::map<std::string, std::int64_t>{{"crystal", 3}}));
    EXPECT_EQ(count("source_event_id = 'challenge:guest:legacy-local-challenge:3:stake' AND amount = -2"), 1);
}

TEST(SessionDailyGoal, OnlyTheSessionThatCrossesTheTargetReachesIt) {
    const struct {
        int target, today, session;
        bool reached;
    } cases[] = {
        {10, 12, 5, true}, {10, 20, 8, false}, {10, 10, 10, true}, {10, 9, 9, false}, {0, 12, 12, false}};
    for (const auto& c : cases)
        EXPECT_EQ(sessionReachedDailyGoal(c.target, c.today, c.session), c.reached)
            << c.today << "/" << c.session;
}

TEST_F(LedgerOnDisk, TheRecorderRewardsFromTheDaysPracticeAndTheLedgerKeepsItOnce) {
    ActiveAccount account;
    auto& clock = library_->database().lazyDao<PracticeCalendarClock>();
    clock.setTimeZone(QTimeZone::utc());
    QDateTime now = at_;
    clock.setClock([&now] { return now.toMSecsSinceEpoch(); });
    SessionRewardRecorder recorder(*library_, account, "fr-FR", 10, std::string("en__fr"));
    const auto practise = [&](int seconds) {
        const std::int64_t id = settle(library_->startExerciseSession(
            {.kind = "word_practice", .l2Code = std::string("fr-FR"), .startedAt = now.addSecs(-seconds)}));
        settle(library_->insertUsageEvent(
            "practice_activity", now, "test",
            nlohmann::ordered_json{{"seconds", seconds}, {"workspace_id", "en__fr"}}));
        return id;
    };

    const std::int64_t first = practise(7 * 60);
    const SessionRewardReceipt opening =
        settle(recorder.recordWithReceipt(8, 8, 8, first, now.addSecs(-7 * 60), ExerciseTier::word));
    EXPECT_TRUE(opening.firstSessionToday);
    EXPECT_EQ(opening.todayMinutes, 7);
    EXPECT_EQ(opening.streakDays, 1);
    EXPECT_EQ(opening.grantedLines, (std::vector<SessionRewardLine>{{"path_xp", 23, "session_completed"},
                                                                    {"path_xp", 10, "first_session_today"}}));

    now = now.addSecs(3600);
    const std::int64_t second = practise(5 * 60);
    const SessionRewardReceipt goal =
        settle(recorder.recordWithReceipt(4, 4, 4, second, now.addSecs(-5 * 60), ExerciseTier::sound));
    EXPECT_FALSE(goal.firstSessionToday);
    EXPECT_EQ(goal.todayMinutes, 12);
    EXPECT_EQ(goal.dailyTargetMinutes, 10);
    EXPECT_TRUE(dailyGoalMilestone(goal.grantedLines));
    EXPECT_EQ(goal.grantedLines.size(), 3u);
    // Recorded again (a crash before the debrief): nothing new is written.
    EXPECT_TRUE(settle(recorder.recordWithReceipt(4, 4, 4, second, now.addSecs(-5 * 60), ExerciseTier::sound))
                    .grantedLines.empty());

    now = now.addSecs(3600);
    const std::int64_t third = practise(8 * 60);
    const SessionRewardReceipt later =
        settle(recorder.recordWithReceipt(4, 4, 4, third, now.addSecs(-8 * 60), ExerciseTier::sound));
    EXPECT_EQ(later.todayMinutes, 20);
    EXPECT_FALSE(dailyGoalMilestone(later.grantedLines)) << "the goal was met before this session";
    EXPECT_EQ(balances().at("crystal"), 1);
    EXPECT_EQ(count("reason = 'daily_goal_reached'"), 2);
}

// A reading session saves its takes as captures of their own, each a session of the day's
// activity, and its own activity names them ("saved_takes"), so it is not counted again: the
// first reading session of the day is still the first, and a take saved before it makes it the
// second.
TEST_F(LedgerOnDisk, TheRecorderCountsAReadingSessionWithItsTakesOnce) {
    ActiveAccount account;
    auto& clock = library_->database().lazyDao<PracticeCalendarClock>();
    clock.setTimeZone(QTimeZone::utc());
    QDateTime now = at_;
    clock.setClock([&now] { return now.toMSecsSinceEpoch(); });
    SessionRewardRecorder recorder(*library_, account, "fr-FR", 0, std::string("en__fr"));
    const auto take = [&](const QDateTime& at) {
        Capture c;
        c.title = "Lecture";
        c.startedAt = at;
        c.durationS = 20;
        c.score = 80;
        c.transcriptJson = "{}";
        c.workspaceId = "en__fr";
        c.l2Code = "fr-FR";
        c.captureMode = CaptureMode::scriptReading;
        settle(library_->addCapture(c));
    };
    // A reading session of four minutes: a cut take, its retake, then the session's activity.
    const auto readingSession = [&] {
        const QDateTime start = now.addSecs(-4 * 60);
        const std::int64_t id = settle(library_->startExerciseSession(
            {.kind = "read_passage", .l2Code = std::string("fr-FR"), .startedAt = start}));
        take(start.addSecs(30));
        take(start.addSecs(120));
        settle(library_->insertUsageEvent(
            "practice_activity", now, "test",
            nlohmann::ordered_json{{"seconds", 240}, {"workspace_id", "en__fr"}, {"saved_takes", 2}}));
        return settle(recorder.recordWithReceipt(1, 1, 1, id, start, ExerciseTier::passage));
    };
    const SessionRewardReceipt first = readingSession();
    EXPECT_TRUE(first.firstSessionToday);
    EXPECT_EQ(first.grantedLines.back(), (SessionRewardLine{"path_xp", 10, "first_session_today"}));
    now = now.addSecs(3600);
    EXPECT_FALSE(readingSession().firstSessionToday);

    // The next day a take on the capture screen comes first: the reading session is the second.
    now = now.addDays(1);
    take(now.addSecs(-3600));
    EXPECT_FALSE(readingSession().firstSessionToday);
}

// The App's own road: each call opens the file, works and closes; a year of practice behind it.
TEST_F(LedgerOnDisk, TheServiceOverAYearOfPracticeWritesEachRewardOnce) {
    auto& clock = library_->database().lazyDao<PracticeCalendarClock>();
    clock.setTimeZone(QTimeZone::utc());
    QDateTime now = at_;
    clock.setClock([&now] { return now.toMSecsSinceEpoch(); });
    for (int day = 365; day >= 1; --day)
        settle(
            library_->insertUsageEvent("practice_activity", at_.addDays(-day), "test",
                                       nlohmann::ordered_json{{"seconds", 600}, {"workspace_id", "fr-fr"}}));
    ActiveAccount account;
    const QString path = dir_.filePath(AppDatabase::fileName());
    const RewardService rewards(
        [path] {
            return AppDatabase::openAt(path)
                .then([](std::shared_ptr<AppDatabase> db) { return ErrorLibrary::openOn(std::move(db), {}); })
                .unwrap();
        },
        account);
    const auto session = [&](int minutes) {
        const std::int64_t id =
            settle(library_->startExerciseSession({.kind = "word_practice",
                                                   .l2Code = std::string("fr-FR"),
                                                   .startedAt = now.addSecs(-minutes * 60)}));
        settle(library_->insertUsageEvent(
            "practice_activity", now, "test",
            nlohmann::ordered_json{{"seconds", minutes * 60}, {"workspace_id", "fr-fr"}}));
        return settle(rewards.recordSession("fr-FR", QString("fr-fr"), 10, 8, 8, 8, id,
                                            now.addSecs(-minutes * 60), ExerciseTier::word));
    };
    const SessionRewardReceipt morning = session(6);
    EXPECT_GE(morning.streakDays, 30) << "a full streak bonus";
    EXPECT_FALSE(dailyGoalMilestone(morning.grantedLines));
    now = now.addSecs(7200);
    const SessionRewardReceipt noon = session(6);
    EXPECT_TRUE(dailyGoalMilestone(noon.grantedLines));
    EXPECT_EQ(noon.reward.multiplier, 2.0);

    complete("l3");
    settle(rewards.reconcilePathProgress("fr-FR", QString("fr-fr"), now));
    settle(rewards.reconcilePathProgress("fr-FR", QString("fr-fr"), now));
    EXPECT_TRUE(settle(rewards.grantDailyPlan("fr-FR", QString("fr-fr"), "2025-03-03", now, 1)));
    EXPECT_FALSE(settle(rewards.grantDailyPlan("fr-FR", QString("fr-fr"), "2025-03-03", now, 1)));

    // 30 each session + 10 first + 20 goal; 25 lesson + 100 stage; 20 plan.
    EXPECT_EQ(settle(rewards.balances("fr-FR", QString("fr-fr"))),
              (std::map<std::string, std::int64_t>{{"crystal", 2}, {"path_xp", 235}}));
    EXPECT_EQ(
        count("source_event_id IN (SELECT source_event_id FROM reward_transactions GROUP BY source_event_id"
              " HAVING COUNT(*) > 1)"),
        0);
    EXPECT_EQ(count(), 9);

    // Another device's plan of yesterday arrives by sync under the same local row number; today's
    // plan of tomorrow still pays.
    ASSERT_TRUE(storeOlderLine(R"(daily:["guest","fr-fr","2025-03-02","path_xp"])", "daily_plan_completed",
                               "workout_plan", "1", 20, now.addDays(-1)));
    EXPECT_TRUE(settle(rewards.grantDailyPlan("fr-FR", QString("fr-fr"), "2025-03-04", now.addDays(1), 1)));

    // Two shields bought with a challenge's crystals, then two days without practice.
    ASSERT_TRUE(settle(
        RewardLedger(*library_, "guest", "fr-FR", std::string("fr-fr")).grantChallengePayout(1, now, 4)));
    EconomyService economy(*library_, account, "fr-FR", std::string("fr-fr"));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(settle(economy.buyShield()), SpendAttempt::inserted);
    now = now.addDays(3);
    settle(rewards.reconcileEconomy("fr-FR", QString("fr-fr")));
    settle(rewards.reconcileEconomy("fr-FR", QString("fr-fr")));
    EXPECT_EQ(settle(library_->queryProtectedIsoDays({"guest", "fr-fr", "fr-FR"})),
              (std::set<std::string>{"2025-03-04", "2025-03-05"}));
    EXPECT_EQ(settle(rewards.balances("fr-FR", QString("fr-fr"))),
              (std::map<std::string, std::int64_t>{{"crystal", 0}, {"path_xp", 255}}))
        << "the synced line is of the other device's workspace";
    EXPECT_EQ(settle(library_->queryAccountCrystalBalance(account)), 0);
    EXPECT_EQ(
        count("source_event_id IN (SELECT source_event_id FROM reward_transactions GROUP BY source_event_id"
              " HAVING COUNT(*) > 1)"),
        0);
}

}  // namespace
}  // namespace tarvello::app
