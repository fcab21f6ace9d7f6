// Usage events as the one writer stores them: into the database of the account active at the
// moment of recording, and a practice activity only when it did something.

#include <gtest/gtest.h>

#include <QDir>

#include <map>

#include "../../exercises/tests/settle.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/activity/activity_hub.hpp"
#include "services/activity/usage_metrics.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "util/account/active_account.hpp"

namespace tarvello::app {
namespace {

using testing::settle;

// Records usage events through UsageMetrics and reads them back from each account's own database
// on disk. SetUp hands over three functions: one opens an account's library, one names the active
// account and one gives the app version; a test switches accounts by assigning active_. eventsOf()
// opens a library of its own for the check and closes it again. The first two functions point into
// the fixture, so TearDown disposes of the shared state and clears the configuration before the
// fixture goes. The payload test at the end needs no database.
class UsageMetricsOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        UsageMetrics::configure({[this](const QString& scope) { return openFor(scope); },
                                 [this] { return active_; },
                                 [] { return std::optional<QString>(QStringLiteral("2.1.0+7")); }});
    }
    void TearDown() override {
        settle(UsageMetrics::disposeShared());
        UsageMetrics::configure({});
        ActivityHub::unregisterObserver(UsageMetricsActivityObserver::kId);
        settle(AppDatabase::closeAllShared());
    }

    QFuture<std::shared_ptr<ErrorLibrary>> openFor(const QString& scope) {
        // The map creates an account at its first use and keeps it, so recording and reading back
        // go through the same ActiveAccount for a scope.
        ActiveAccount& account = accounts_[scope];
        account.setKey(scope);
        return ErrorLibrary::open(account, NotationServices{});
    }
    // Every usage event of an account, newest first: the reading reaches back to the epoch, so
    // the fixed days of the fixtures are in it whatever today is.
    std::vector<UsageEventRow> eventsOf(const QString& scope) {
        auto library = settle(openFor(scope));
        auto rows = settle(
            library->queryUsageEvents(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), std::chrono::hours(0)));
        settle(library->close());
        return rows;
    }
    // `minute` past 10:00 UTC, so that the newest event is the last one recorded.
    static LearnerActivity activity(int items, int spokenMs, int minute) {
        LearnerActivity a;
        a.activityKind = "exercise";
        a.source = "read_passage";
        a.at = QDateTime::fromString("2026-04-15T10:00:00Z", Qt::ISODate).addSecs(60 * minute);
        a.items = items;
        a.spokenMs = spokenMs;
        a.tier = ExerciseTier::passage;
        return a;
    }

    testsupport::ScopedDataHome home_{{.templatePath = QDir::tempPath() + "/tv-usage-XXXXXX"}};
    std::map<QString, ActiveAccount> accounts_;
    QString active_ = QStringLiteral("guest");
};

TEST_F(UsageMetricsOnDisk, EventsLandInTheAccountActiveWhenTheyAreRecorded) {
    settle(UsageMetrics::recordEvent("open", QDateTime::fromString("2026-04-15T08:00:00+02:00", Qt::ISODate),
                                     nlohmann::ordered_json{{"a", 1}}));
    // Asked for at the time of recording through the function given in SetUp, so the next event
    // lands in acct_alice without a new configure(); the settle() above has already finished the
    // first one.
    active_ = QStringLiteral("acct_alice");
    settle(UsageMetrics::recordEvent("close"));

    const auto guest = eventsOf("guest");
    ASSERT_EQ(guest.size(), 1u);
    EXPECT_EQ(guest[0].eventKind, "open");
    EXPECT_EQ(guest[0].appVersion, "2.1.0+7");
    EXPECT_EQ(guest[0].at, QDateTime::fromString("2026-04-15T06:00:00Z", Qt::ISODate));  // stored in UTC
    ASSERT_TRUE(guest[0].payload);
    EXPECT_EQ(guest[0].payload->at("a"), 1);
    const auto alice = eventsOf("acct_alice");
    ASSERT_EQ(alice.size(), 1u);
    EXPECT_EQ(alice[0].eventKind, "close");
    EXPECT_FALSE(alice[0].payload);
}

TEST_F(UsageMetricsOnDisk, RecordingNeverFailsTowardsTheCaller) {
    // A payload that is no object is refused by the table; the caller only sees completion.
    QFuture<void> refused = UsageMetrics::recordEvent("open", std::nullopt, nlohmann::ordered_json::array());
    EXPECT_NO_THROW(settle(refused));
    UsageMetrics::configure({});
    EXPECT_NO_THROW(settle(UsageMetrics::recordEvent("open")));
    // Neither call left an event: the array was refused, and after configure({}) there was no
    // library to write to. eventsOf() opens the database through the fixture and so works without
    // a configuration.
    EXPECT_TRUE(eventsOf("guest").empty());
}

TEST_F(UsageMetricsOnDisk, TheObserverRecordsOnlyActivitiesThatDidSomething) {
    ActivityHub::installDefaults();
    ASSERT_TRUE(ActivityHub::hasObserver("usage-metrics"));
    // Called directly and not through the hub, so its future can be waited for. Nothing is
    // reported, so the observer installed above stays idle and no event is stored twice.
    UsageMetricsActivityObserver observer;
    struct Case {
        int items, spokenMs;
        bool recorded;
    };
    int minute = 0;
    for (const Case c : {Case{0, 0, false}, Case{1, 0, true}, Case{0, 1200, true}}) {
        // Counted up also for the case that is not recorded, so the two stored events are at 10:02
        // and 10:03. Rows come newest first, so after[0] is the one just written. The counts go 0
        // to 0, 0 to 1 and 1 to 2: items or spoken time alone is enough.
        ++minute;
        SCOPED_TRACE(::testing::Message() << c.items << " items, " << c.spokenMs << " ms");
        const std::size_t before = eventsOf("guest").size();
        settle(observer.onActivity(activity(c.items, c.spokenMs, minute)));
        const auto after = eventsOf("guest");
        ASSERT_EQ(after.size(), before + (c.recorded ? 1 : 0));
        if (!c.recorded) continue;
        EXPECT_EQ(after[0].eventKind, "practice_activity");
        EXPECT_EQ(after[0].at,
                  QDateTime::fromString("2026-04-15T10:00:00Z", Qt::ISODate).addSecs(60 * minute));
        EXPECT_EQ(after[0].payload->at("source"), "read_passage");
        EXPECT_EQ(after[0].payload->at("spoken_ms"), c.spokenMs);
    }
}

TEST(LearnerActivityPayload, OptionalKeysOnlyWithAValue) {
    LearnerActivity bare;
    bare.activityKind = "capture";
    bare.source = "capture";
    bare.seconds = 12;
    bare.items = 1;
    bare.spokenMs = 11800;
    std::vector<std::string> keys;
    // Kept in a variable because items() refers to the object; a temporary could be gone while the
    // loop runs.
    const nlohmann::ordered_json bareKeys = bare.toUsagePayload();
    for (const auto& [key, value] : bareKeys.items()) keys.push_back(key);
    // The order counts as well. tier and completed are there without being set, so the keys left
    // out without a value are average_score, workspace_id, l2_code and targets.
    EXPECT_EQ(keys, (std::vector<std::string>{"source", "seconds", "items", "items_passed", "items_scored",
                                              "spoken_ms", "tier", "activity_kind", "completed"}));

    LearnerActivity full = bare;
    full.averageScore = 81;
    full.workspaceId = "ws-1";
    full.l2Code = "fr-FR";
    full.targets = {"ʁ", "y"};
    full.tier = ExerciseTier::word;
    full.completed = false;
    const auto payload = full.toUsagePayload();
    EXPECT_EQ(payload.at("average_score"), 81);
    EXPECT_EQ(payload.at("workspace_id"), "ws-1");
    EXPECT_EQ(payload.at("l2_code"), "fr-FR");
    EXPECT_EQ(payload.at("targets"), (nlohmann::ordered_json{"ʁ", "y"}));
    EXPECT_EQ(payload.at("tier"), "word");
    EXPECT_EQ(payload.at("completed"), false);
}

}  // namespace
}  // namespace tarvello::app
