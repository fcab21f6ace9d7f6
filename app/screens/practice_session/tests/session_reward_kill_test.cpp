// A process killed while it finishes practice sessions and writes their reward lines leaves,
// after the next start, every completed session with exactly its lines: one session line each,
// one first-of-the-day line on each day's first completed session, none doubled, none for a
// session that did not complete. The test binary runs itself as the practising process (real
// session hosts over a real database file, activity counted as the App counts it) and kills it
// at random moments (TV_SESSION_KILL_ROUNDS rounds, 20 by default).
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>
#include <map>

#include "engine/dao/practice_calendar.hpp"
#include "engine/dao/reward_dao.hpp"
#include "engine/db/connection.hpp"
#include "services/activity/activity_hub.hpp"
#include "services/activity/usage_metrics.hpp"
#include "services/rewards/economy_service.hpp"
#include "services/rewards/reward_ledger.hpp"
#include "session_fixture.hpp"

namespace tarvello::app {
namespace {

using session_testing::settled;
using session_testing::spinUntil;

constexpr const char* kPractisingFolder = "TV_SESSION_KILL_PRACTISING";
constexpr const char* kNextStartFolder = "TV_SESSION_KILL_NEXT_START";
constexpr const char* kDaysAgo = "TV_SESSION_KILL_DAYS_AGO";

void useDataFolder(const char* variable) {
    qputenv("XDG_DATA_HOME", qgetenv(variable));
}

// The practising process: two-item sessions finished one after another, each of some seconds.
TEST(SessionPractisingProcess, FinishesSessionsUntilKilled) {
    if (!qEnvironmentVariableIsSet(kPractisingFolder)) GTEST_SKIP() << "run by SessionRewardsKilledAnyTime";
    useDataFolder(kPractisingFolder);
    ActiveAccount account;
    UsageMetrics::configure({[](const QString& scope) {
                                 ActiveAccount owner;
                                 owner.setAccountKey(scope);
                                 return ErrorLibrary::open(owner, NotationServices{});
                             },
                             [&account] { return account.key(); },
                             [] { return std::optional<QString>(QStringLiteral("0.0.0+test")); }});
    ActivityHub::installDefaults();
    settled(UsageMetrics::recordEvent(QStringLiteral("open")));  // as the App's start records it
    // Two rounds practise on each day, so that a kill in a day's first session is followed by
    // more sessions of that day; the days lie in the past, as a later start finds them.
    const std::int64_t shiftMs = -qEnvironmentVariableIntValue(kDaysAgo) * std::int64_t(86'400'000);
    auto kept = settled(ErrorLibrary::open(account, NotationServices{}));  // holds the shared database
    kept->database().lazyDao<PracticeCalendarClock>().setClock(
        [shiftMs] { return QDateTime::currentMSecsSinceEpoch() + shiftMs; });
    session_testing::SessionWindow window(nullptr);
    for (int n = 0;; ++n) {
        // Started three seconds ago, so that the session counts as practice.
        FakeClock clock(QDateTime::currentDateTimeUtc().addMSecs(shiftMs - 3000));
        PracticeSessionHost::Config c;
        c.sessionKind = c.activitySource = "stand_in";
        c.tier = ExerciseTier::word;
        c.workspace = LauncherWorkspace::fromSettings(nullptr);
        c.itemCount = 2;
        c.services = {[&account] { return ErrorLibrary::open(account, NotationServices{}); }, &account,
                      &clock};
        auto* host = new PracticeSessionHost(std::move(c), &window);
        ASSERT_TRUE(spinUntil([host] { return host->sessionId().has_value(); }, 20'000));
        host->recordAttempt(session_testing::sessionAttempt("a", 92, true));
        host->recordAttempt(session_testing::sessionAttempt("b", 60, false));
        clock.advance(3000);
        const std::int64_t revision = EconomyRevision::listenable().value();
        if (n == 0) {
            // The killer aims at the day's first reward write.
            std::fputs("finishing\n", stdout);
            std::fflush(stdout);
        }
        host->complete();
        // The revision rises once the closing row and its lines are in.
        ASSERT_TRUE(
            spinUntil([revision] { return EconomyRevision::listenable().value() != revision; }, 20'000));
        delete host;
    }
}

// The next start, as the App runs it: sessions left open are closed, then the home's reconcile.
TEST(SessionNextStartProcess, ClosesSessionsAndReconcilesTheirLines) {
    if (!qEnvironmentVariableIsSet(kNextStartFolder)) GTEST_SKIP() << "run by SessionRewardsKilledAnyTime";
    useDataFolder(kNextStartFolder);
    ActiveAccount account;
    auto library = settled(ErrorLibrary::open(account, NotationServices{}));
    ASSERT_TRUE(library);
    (void)settled(library->abandonUnfinishedExerciseSessions());
    const LauncherWorkspace ws = LauncherWorkspace::fromSettings(nullptr);
    RewardLedger ledger(*library, account.key().toStdString(), ws.targetLanguage.toStdString(),
                        ws.key.toStdString());
    const int written = settled(ledger.reconcileSessionLines());
    EXPECT_EQ(settled(ledger.reconcileSessionLines()), 0) << "a second start writes nothing";
    RecordProperty("reconciled_lines", written);
    settled(library->close());
}

QProcess* startSelf(const char* variable, const QString& folder, const char* filter, int daysAgo = 0) {
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variable, folder);
    env.insert(kDaysAgo, QString::number(daysAgo));
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    return p;
}

TEST(SessionRewardsKilledAnyTime, LeaveEveryCompletedSessionWithExactlyItsLines) {
    session_testing::SessionLearner learner;        // its folder is the practising processes' too
    settled(settled(learner.opener()())->close());  // the schema exists before the first kill
    settled(AppDatabase::closeAllShared());
    const int rounds = qEnvironmentVariableIsSet("TV_SESSION_KILL_ROUNDS")
                           ? qEnvironmentVariableIntValue("TV_SESSION_KILL_ROUNDS")
                           : 20;
    for (int round = 0; round < rounds; ++round) {
        std::unique_ptr<QProcess> writer(startSelf(kPractisingFolder, learner.dir.path(),
                                                   "SessionPractisingProcess.*", (rounds - round + 1) / 2));
        ASSERT_TRUE(writer->waitForStarted());
        if (round % 2 == 0) {
            // The first round of a day is killed while its first session's lines are written.
            QByteArray said;
            while (!said.contains("finishing") && writer->waitForReadyRead(30'000))
                said += writer->readAllStandardOutput();
            QThread::usleep(QRandomGenerator::global()->bounded(9000));  // the write takes some 8 ms
        } else {
            QThread::msleep(400 + QRandomGenerator::global()->bounded(1200));
        }
        writer->kill();  // SIGKILL
        writer->waitForFinished();
    }
    std::unique_ptr<QProcess> next(
        startSelf(kNextStartFolder, learner.dir.path(), "SessionNextStartProcess.*"));
    ASSERT_TRUE(next->waitForFinished(120'000));
    ASSERT_EQ(next->exitCode(), 0) << next->readAllStandardOutput().toStdString();

    auto library = settled(learner.opener()());
    const auto rows = [&](const std::string& sql) {
        return settled(
            library->database().run<std::vector<ResultRow>>([sql](Connection& c) { return c.select(sql); }));
    };
    const auto count = [&](const std::string& sql) {
        return std::get<std::int64_t>(rows(sql).at(0).values().at(0));
    };
    EXPECT_EQ(count("SELECT COUNT(*) FROM exercise_session WHERE status = 'in_progress'"), 0);
    ASSERT_GT(count("SELECT COUNT(*) FROM exercise_session WHERE status = 'completed'"), 0)
        << "no session finished before a kill";
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM exercise_session s WHERE status = 'completed' AND (SELECT COUNT(*)"
              " FROM reward_transactions r WHERE r.source_id = s.sync_id AND r.reason = 'session_completed')"
              " <> 1"),
        0)
        << "a completed session without its session line, or with two";
    EXPECT_EQ(count("SELECT COUNT(*) FROM reward_transactions r WHERE NOT EXISTS (SELECT 1 FROM"
                    " exercise_session s WHERE s.sync_id = r.source_id AND s.status = 'completed')"),
              0)
        << "a line of a session that never completed";
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM (SELECT 1 FROM reward_transactions GROUP BY source_id, reason, asset_id"
              " HAVING COUNT(*) > 1)"),
        0);

    // Each day's first completed session, and only it, holds the first-of-the-day line.
    const QTimeZone zone = library->database().lazyDao<RewardDao>().timeZone();
    std::map<std::string, std::vector<bool>> days;  // in completion order: has the line
    for (const ResultRow& r :
         rows("SELECT r.created_at, EXISTS (SELECT 1 FROM reward_transactions f WHERE f.source_id = "
              "r.source_id"
              " AND f.reason = 'first_session_today') FROM reward_transactions r WHERE r.reason ="
              " 'session_completed' ORDER BY r.created_at, r.id")) {
        const QDateTime at =
            QDateTime::fromMSecsSinceEpoch(std::get<std::int64_t>(r.values().at(0)), QTimeZone::utc());
        days[localIsoDay(at, zone)].push_back(std::get<std::int64_t>(r.values().at(1)) != 0);
    }
    for (const auto& [day, firsts] : days) {
        SCOPED_TRACE(day);
        ASSERT_FALSE(firsts.empty());
        EXPECT_TRUE(firsts.front()) << "the day's first completed session lacks its first-of-the-day line";
        EXPECT_EQ(std::count(firsts.begin(), firsts.end(), true), 1);
    }
    RecordProperty(
        "completed_sessions",
        static_cast<int>(count("SELECT COUNT(*) FROM exercise_session WHERE status = 'completed'")));
    RecordProperty(
        "cut_off_sessions",
        static_cast<int>(count("SELECT COUNT(*) FROM exercise_session WHERE status = 'abandoned'")));
    settled(library->close());
}

}  // namespace
}  // namespace tarvello::app
