// The sync service against the fake account server on a local HTTP server, over real database
// files (one per device) and a real preference file: what each run sends, how replies and their
// failures are taken, when the next run comes, and two devices converging through the server.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include "testsupport/wait/event_wait.hpp"

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/account/sync/account_data_migrator.hpp"
#include "services/account/sync/learner_data_sync_service.hpp"
#include "services/account/sync/learner_sync_record.hpp"
#include "services/account/sync/tests/sync_fixture.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/fake_account_server.hpp"
#include "testsupport/local_http_server.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app::testing {
namespace {

using testsupport::FakeAccountServer;
using testsupport::HttpRequestRecord;
using testsupport::HttpRoute;

// `status` is passed straight through, so the same helper builds good pages and error replies such
// as the 500 with {"error": "boom"}.
HttpRoute jsonRoute(int status, const QJsonObject& body) {
    HttpRoute route = HttpRoute::answer(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
    route.contentType = "application/json";
    return route;
}

// The cursor of a pull from the very beginning: the time zero and an empty sync id. A reply that
// carries it back to a run which started there has moved nothing forward, which the "more without
// progress" case below uses.
const QJsonObject kEpochCursor{{"updatedAt", "1970-01-01T00:00:00.000Z"}, {"syncId", ""}};

// One device of the learner: its database, its client signed in on the fake server, its
// preferences and its service.
struct Machine {
    // Held by pointer, like the other parts the service works on, so the raw pointers and lambdas
    // given to the service stay valid for as long as the Machine lives.
    std::unique_ptr<Device> device;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<AccountApiClient> client;
    ActiveAccount account;
    // Read by two of the service's callbacks, `userId` and `signedIn`, and cleared by
    // `clearRejectedSession`; after a rejection the service therefore sees no user at all.
    bool signedIn = true;
    // Counts the calls of `clearRejectedSession`, so a test can tell one sign-out from several.
    int rejected = 0;
    // Counts the calls of `bumpLibraryRevision`, the service's request to reload the library.
    // Tests check that it is above zero after a pull that brought captures.
    int revisions = 0;
    // When set, the next opening of the database answers with this instead.
    std::function<QFuture<std::shared_ptr<AppDatabase>>()> nextOpen;
    // Declared last and so destroyed first: its callbacks capture this Machine, and it holds
    // pointers to the client, account and preferences above. Moving it up would let it outlive
    // them.
    std::unique_ptr<LearnerDataSyncService> service;
};

// Holds one HTTP server, one fake account server on it and the machines of the single learner u-1.
// All machines log in as that learner, so whatever one pushes the others can pull.
class SyncServiceTest : public SyncTest {
  protected:
    void SetUp() override {
        // Listening comes first because `machine()` asks this server for the URL that the client
        // is configured with. A failed ASSERT here ends SetUp, and googletest then skips the test
        // body.
        ASSERT_TRUE(http_.listen());
        fake_ = std::make_unique<FakeAccountServer>(http_);
        fake_->addUser({"u-1", "ana@example.org", "secret", "Ana"});
    }
    void TearDown() override {
        // The services of all machines go before the first machine is freed and before the base
        // fixture takes down what it owns, so no service is left running over half of its
        // surroundings.
        for (auto& m : machines_) m->service.reset();
        machines_.clear();
        SyncTest::TearDown();
    }

    // Builds a signed-in device under the test folder and returns a reference that stays valid
    // when further machines are added, since the vector holds pointers. The same name twice gives
    // two machines over the same folder and files, which the restart test uses. `settings` is not
    // owned: a test that passes a store must dispose or reset the service before the store goes
    // away.
    Machine& machine(const QString& name, SettingsStore* settings = nullptr) {
        auto m = std::make_unique<Machine>();
        m->device = std::make_unique<Device>(dir_.filePath(name));
        m->prefs = std::make_unique<PreferenceStore>(dir_.filePath(name + "/preferences.json"));
        m->client = std::make_unique<AccountApiClient>(AccountApiConfig{http_.url(QString()), "stable"},
                                                       AccountApiClient::SessionChanged(), clock_);
        // The login is a real exchange with the fake server, so the client holds a session which
        // that server knows; replacing the fake server later means logging in again.
        const AuthOutcome outcome = wait(m->client->logIn("ana@example.org", "secret"));
        EXPECT_TRUE(outcome.user.has_value());
        // Derived from the same user id that `userId` returns below. Preferences kept per account,
        // such as the cursor reset marker, are looked up under this key.
        m->account.setKey(ActiveAccount::accountKeyFor(QStringLiteral("u-1")));
        // Taken before `m` is moved into `machines_`. The move changes who owns the Machine but
        // not where it lives, so the lambdas that capture `raw` stay right.
        Machine* raw = m.get();
        LearnerDataSyncService::Env env;
        env.userId = [raw]() -> std::optional<QString> {
            if (!raw->signedIn) return std::nullopt;
            return QStringLiteral("u-1");
        };
        env.client = raw->client.get();
        env.signedIn = [raw] { return raw->signedIn; };
        // Stands in for the application's sign-out: it records the call, flips the flag the other
        // callbacks read and answers at once with a finished future.
        env.clearRejectedSession = [raw] {
            ++raw->rejected;
            raw->signedIn = false;
            return QtFuture::makeReadyFuture();
        };
        env.account = &raw->account;
        env.prefs = raw->prefs.get();
        // `std::exchange` empties `nextOpen` before calling it, so the replacement serves exactly
        // one opening. In the hang test the first run gets the promise that never answers, and the
        // retry gets the real database again.
        env.openDatabase = [raw] {
            if (raw->nextOpen) return std::exchange(raw->nextOpen, {})();
            return QtFuture::makeReadyFuture(raw->device->shared());
        };
        env.bumpLibraryRevision = [raw] { ++raw->revisions; };
        // The fixture's clock drives the service's timers, so polls, retries and debounces come
        // due when a test calls `clock_.advance`, without real waiting.
        env.clock = &clock_;
        env.scriptIds = testScriptIds();
        m->service = std::make_unique<LearnerDataSyncService>(std::move(env), settings);
        machines_.push_back(std::move(m));
        return *raw;
    }

    // Every sync exchange gets `route`.
    void answerSync(const HttpRoute& route) {
        // Takes the place of the fake server's own handler for this path; login is served on as
        // before. The override lasts until a new FakeAccountServer is built on the same HTTP
        // server.
        http_.setHandler("POST", "/api/account/sync", [route](const HttpRequestRecord&) { return route; });
    }
    // A record on the server as if another device had pushed it.
    void put(const SyncJson& record) {
        // The two JSON libraries meet here: the record is written out as text by one and parsed by
        // the other into the object the fake server stores.
        fake_->putSyncRecord("ana@example.org",
                             QJsonDocument::fromJson(QByteArray::fromStdString(record.dump())).object());
    }

    // The parsed bodies of the recorded sync requests in order, counted from the last
    // `clearRequests`. Clear first when a test wants to judge a single run.
    QList<QJsonObject> syncBodies() const {
        QList<QJsonObject> out;
        for (const HttpRequestRecord& r : http_.requestsFor("/api/account/sync"))
            out << QJsonDocument::fromJson(r.body).object();
        return out;
    }

    // Declared before the fake server, which is built on it, and before the machines, whose
    // clients talk to it, so it is the last of the three to be destroyed.
    testsupport::LocalHttpServer http_;
    std::unique_ptr<FakeAccountServer> fake_;
    std::vector<std::unique_ptr<Machine>> machines_;
};

TEST_F(SyncServiceTest, AnIdleRunMakesOneExchangeWithNothingInItAndThenPolls) {
    Machine& m = machine("a");
    wait(m.service->sync());  // the first run pushes what the new database holds
    // Without this the exchanges of the first run would be counted with those of the idle one.
    http_.clearRequests();
    wait(m.service->sync());
    const QList<QJsonObject> bodies = syncBodies();
    // One exchange both pushes and pulls: a run with nothing to send must still ask once for what
    // is new, and must not ask again when the reply says nothing more waits.
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_EQ(bodies[0].value("records").toArray().size(), 0);
    EXPECT_EQ(bodies[0].value("limit").toInt(), 500);
    // With no failure behind it the next run is the ordinary poll; the retry count shows that the
    // slot is not a retry's.
    EXPECT_EQ(m.service->slotDelayMs(), LearnerDataSyncService::kPollMs);
    EXPECT_EQ(m.service->retryCount(), 0);
}

// A sync asked for while one is under way waits for that run; each asker continues its own
// wait, and a future continued twice answers only the later continuation.
TEST_F(SyncServiceTest, EveryCallerOfARunUnderWayIsAnsweredWhenItEnds) {
    Machine& m = machine("a");
    wait(m.service->sync());
    QObject owner;
    // Filled by the continuations in the order they fire, so the final comparison checks both that
    // no caller was dropped and that they are answered in the order they asked.
    std::vector<int> answered;
    std::vector<QFuture<void>> waits;
    for (int caller = 0; caller < 3; ++caller)
        waits.push_back(
            thenOn(m.service->sync(), &owner, [&answered, caller] { answered.push_back(caller); }));
    ASSERT_TRUE(answered.empty());  // the run was still under way for every caller
    // Waits on the futures of the continuations rather than on the run itself, so `answered` is
    // complete before it is compared.
    for (const auto& w : waits) wait(w);
    EXPECT_EQ(answered, (std::vector<int>{0, 1, 2}));
}

TEST_F(SyncServiceTest, TheFirstRunPullsFromTheBeginningAndLaterRunsFromTheStoredCursor) {
    Machine& m = machine("a");
    // A cursor left by an earlier installation does not count until this account pulled once.
    m.device->exec(
        "INSERT OR REPLACE INTO sync_state(target_table, pull_cursor_at, pull_cursor_id) VALUES"
        " ('tvl063', 1800000000000, 'zzz')");
    // Gives the server a record with a time later than the epoch, so the first pull has something
    // to move the cursor to. Without it the last check, that the second run starts elsewhere,
    // would prove nothing.
    put(pulled("app_preferences", "pref-1", 1, {{"key", "settings.dailyGoalMinutes"}, {"value_json", "20"}}));
    wait(m.service->sync());
    QList<QJsonObject> bodies = syncBodies();
    ASSERT_FALSE(bodies.isEmpty());
    // The planted cursor stands at 1800000000000 ms, which is 2027-01-15T08:00:00Z. Had the run
    // trusted it, `since` would show that date and the record above could be passed over.
    EXPECT_EQ(bodies[0].value("since").toString(), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(bodies[0].value("sinceSyncId").toString(), "");
    // The marker is what separates the two behaviours: while it is absent for this account key the
    // stored cursor is ignored, and once a pull has succeeded it is set and later runs go on from
    // the cursor.
    EXPECT_EQ(m.prefs->getBool(LearnerDataSyncService::cursorResetMarkerKey(m.account.key())), true);
    http_.clearRequests();
    wait(m.service->sync());
    bodies = syncBodies();
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_NE(bodies[0].value("since").toString(), "1970-01-01T00:00:00.000Z");
}

// Replies the run cannot take: each fails the run, stores nothing of it and waits 30 s.
TEST_F(SyncServiceTest, RepliesThatAreNotAPageFailTheRunAndWaitThirtySeconds) {
    struct Case {
        const char* name;
        int status;
        QJsonObject body;
    };
    // Each reply breaks one thing a page must have. The case with `hasMore` is well formed on its
    // face, but its cursor equals the one the run asked from; following it would request the same
    // page again and again.
    const QList<Case> cases = {
        {"ok false", 200, {{"ok", false}, {"rows", QJsonArray()}, {"cursor", kEpochCursor}}},
        {"rows missing", 200, {{"ok", true}, {"cursor", kEpochCursor}}},
        {"cursor not an object", 200, {{"ok", true}, {"rows", QJsonArray()}, {"cursor", "x"}}},
        {"server error", 500, {{"error", "boom"}}},
        {"more without progress",
         200,
         {{"ok", true}, {"rows", QJsonArray()}, {"cursor", kEpochCursor}, {"hasMore", true}}},
        {"cursor time not ISO",
         200,
         {{"ok", true},
          {"rows", QJsonArray()},
          {"cursor", QJsonObject{{"updatedAt", "yesterday"}, {"syncId", ""}}}}},
        {"a row not an object", 200, {{"ok", true}, {"rows", QJsonArray{3}}, {"cursor", kEpochCursor}}},
    };
    Machine& m = machine("a");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerSync(jsonRoute(c.status, c.body));
        // Removing the marker makes the next run start from the epoch again. Two checks depend on
        // it: "more without progress" needs the reply's cursor to equal the requested one, and the
        // marker's absence after the run shows that a failed pull did not count as this account's
        // first.
        m.prefs->remove(LearnerDataSyncService::cursorResetMarkerKey(m.account.key()));
        wait(m.service->sync());
        // The base wait, not a doubled one, since the good run at the end of the previous round
        // has set the retry count back to zero.
        EXPECT_EQ(m.service->slotDelayMs(), LearnerDataSyncService::kRetryBaseMs);
        EXPECT_EQ(m.prefs->getBool(LearnerDataSyncService::cursorResetMarkerKey(m.account.key())),
                  std::nullopt);
        // The next good run resets the wait.
        fake_.reset();
        // A new fake server registers its own sync handler again, which ends the bad reply of this
        // case. It starts without users or sessions, hence the user and the login that follow.
        fake_ = std::make_unique<FakeAccountServer>(http_);
        fake_->addUser({"u-1", "ana@example.org", "secret", "Ana"});
        // The session held by the client was issued by the server just destroyed, so it is dropped
        // before logging in to the new one.
        m.client->restoreSession(std::nullopt);
        ASSERT_TRUE(wait(m.client->logIn("ana@example.org", "secret")).user);
        // The client's session changed: the service treats it as the same learner.
        wait(m.service->sync());
        EXPECT_EQ(m.service->retryCount(), 0);
        EXPECT_EQ(m.service->slotDelayMs(), LearnerDataSyncService::kPollMs);
    }
}

// The wait doubles with each failure in a row and is capped: 30, 60, 120 and 240 s, then 300 s in
// place of 480 s, and 300 s from there on.
TEST_F(SyncServiceTest, RepeatedFailuresWaitLongerUpToFiveMinutes) {
    Machine& m = machine("a");
    answerSync(jsonRoute(200, {{"ok", false}}));
    QList<std::int64_t> waits;
    wait(m.service->sync());
    for (int i = 0; i < 6; ++i) {
        // Read before the clock moves, so the six values belong to failures one to six; the
        // seventh failure, caused by the last pass, is not recorded. A missing slot would show up
        // as -1 in the comparison.
        waits << m.service->slotDelayMs().value_or(-1);
        clock_.advance(*m.service->slotDelayMs());  // the retry calls start, which runs
        // until it has failed again and set the next slot
        ASSERT_TRUE(test_wait::waitUntil(
            [&] { return !m.service->running() && m.service->slotDelayMs().has_value(); }, 30'000));
    }
    EXPECT_EQ(waits, (QList<std::int64_t>{30'000, 60'000, 120'000, 240'000, 300'000, 300'000}));
}

TEST_F(SyncServiceTest, ARejectedSessionSignsTheLearnerOutWithoutARetry) {
    Machine& m = machine("a");
    // The client still believes it is signed in; that its session no longer counts is something
    // the service learns from the server's answer.
    fake_->revokeAll();
    wait(m.service->sync());
    EXPECT_EQ(m.rejected, 1);
    // Neither a poll nor a retry may stay planned: with the learner signed out, a further run
    // could only be refused again.
    EXPECT_FALSE(m.service->slotDelayMs().has_value());
    EXPECT_FALSE(m.service->debouncing());
}

TEST_F(SyncServiceTest, ARunThatUsesAllItsExchangesEndsAndAFollowUpComesThreeSecondsLater) {
    Machine& m = machine("a");
    wait(m.service->sync());
    int served = 0;
    http_.setHandler("POST", "/api/account/sync", [&served](const HttpRequestRecord&) {
        // Each answer moves the cursor on and claims that more waits, so the run has no reason of
        // its own to stop: there is progress every time and never a last page.
        ++served;
        // The count is added as milliseconds: exchange 1 answers 2027-01-15T08:00:00.001Z with
        // p-1, exchange 2 answers .002Z with p-2. A time that stood still would be taken for a
        // lack of progress and fail the run instead.
        const QString at =
            QDateTime::fromMSecsSinceEpoch(1'800'000'000'000 + served, Qt::UTC).toString(Qt::ISODateWithMs);
        return jsonRoute(
            200, {{"ok", true},
                  {"rows", QJsonArray{QJsonObject{
                               {"kind", "app_preferences"},
                               {"syncId", QString("p-%1").arg(served)},
                               {"revision", 1},
                               {"deleted", false},
                               {"payload", QJsonObject{{"key", "library.lastView"}, {"value_json", "1"}}}}}},
                  {"cursor", QJsonObject{{"updatedAt", at}, {"syncId", QString("p-%1").arg(served)}}},
                  {"hasMore", true}});
    });
    wait(m.service->sync());
    // One run may use a hundred exchanges. Reaching that limit is not a failure, so the retry
    // count stays at zero and the rest is left to a follow-up run.
    EXPECT_EQ(served, 100);
    EXPECT_EQ(m.service->retryCount(), 0);
    EXPECT_TRUE(m.service->debouncing());
    // One millisecond short of the debounce nothing may have been sent; the final millisecond then
    // starts the run. Together the two steps pin the delay exactly.
    clock_.advance(LearnerDataSyncService::kDebounceMs - 1);
    EXPECT_EQ(served, 100);
    clock_.advance(1);
    EXPECT_TRUE(m.service->running());
    // The handler would go on promising more for another hundred exchanges, so the run just
    // started is stopped here rather than left to work during teardown.
    m.service->dispose();
}

TEST_F(SyncServiceTest, ASettingsChangeDuringAPulledPageLeavesNoRowOfItAndTheCursorWhereItWas) {
    Machine& m = machine("a");
    wait(m.service->sync());
    // Taken after a complete first run, so it is the cursor a stopped run has to leave alone.
    const SqlValue cursorBefore =
        m.device->value("SELECT pull_cursor_at FROM sync_state WHERE target_table = 'tvl063'");
    put(pulled("app_preferences", "pref-late", 1,
               {{"key", "settings.dailyGoalMinutes"}, {"value_json", "25"}}));
    // The reply is held for 300 ms and the switch comes at 100 ms, so the settings change while
    // the page is still on its way. The order matters: were the reply quicker than the switch, the
    // row would rightly be stored.
    fake_->delayPath("/api/account/sync", 300);
    QFuture<void> run = m.service->sync();
    // The account switch: the root view hands the service the new account's settings.
    QTimer::singleShot(100, [&] { m.service->updateSettings(nullptr); });
    // The future of a stopped run must still finish; a caller waiting for it would otherwise hang
    // here.
    wait(run);
    EXPECT_EQ(m.device->value("SELECT COUNT(*) FROM app_preferences WHERE sync_id = 'pref-late'"),
              SqlValue(std::int64_t{0}));
    EXPECT_EQ(m.device->value("SELECT pull_cursor_at FROM sync_state WHERE target_table = 'tvl063'"),
              cursorBefore);
    // A run stopped by a switch is not retried; the poll of the run before stays.
    EXPECT_EQ(m.service->retryCount(), 0);
    EXPECT_EQ(m.service->slotDelayMs(), LearnerDataSyncService::kPollMs);
}

// The sync ids of a table's live rows and their scores: what travels with personal texts kept
// private (titles and transcripts go as placeholders).
std::map<std::string, SyncJson> scoresOf(Device& device) {
    std::map<std::string, SyncJson> out;
    // A row without a score gives a null value, not a missing entry, so the comparison covers
    // which captures exist as well as their scores.
    for (const auto& [id, row] : device.comparable("captures")) out[id] = row.value("score", SyncJson());
    return out;
}

TEST_F(SyncServiceTest, TwoDevicesConvergeThroughTheServer) {
    Machine& a = machine("a");
    Machine& b = machine("b");
    // This capture is inserted before either machine has synced. A's run carries it to the server
    // and B's run after it brings it down, so the order of the two runs below is part of the test.
    const std::int64_t take = a.device->insert("captures", {{"title", "Evening read"}});
    (void)take;
    wait(a.service->sync());
    wait(b.service->sync());
    EXPECT_EQ(scoresOf(*b.device), scoresOf(*a.device));
    // Two empty maps would also be equal; this makes sure that something did travel.
    EXPECT_FALSE(scoresOf(*b.device).empty());
    EXPECT_GT(b.revisions, 0);
    // And back: what B adds reaches A.
    b.device->insert("captures", {{"title", "Second machine"}, {"score", 64}});
    // The order is now turned round: B has to push before A pulls, or A would not hear of the
    // second capture until a later run.
    wait(b.service->sync());
    wait(a.service->sync());
    EXPECT_EQ(scoresOf(*a.device), scoresOf(*b.device));
    // Two entries exactly: the captures were told apart by sync id, and neither machine stored its
    // own capture a second time when it came back from the server.
    EXPECT_EQ(scoresOf(*a.device).size(), 2u);
}

}  // namespace
}  // namespace tarvello::app::testing

namespace tarvello::app::testing {
namespace {

TEST_F(SyncServiceTest, ATakeFromAnotherMachineIsAppliedAndReloadsTheLibrary) {
    Machine& m = machine("a");
    // Put on the server before the machine has ever synced, so its first pull, which starts from
    // the epoch, has to include it.
    put(pulled("captures", "cap-other", 1,
               {{"title", "Read on the other laptop"},
                {"started_at", 1765000000000},
                {"duration_s", 4.5},
                {"score", 77},
                {"transcript_json", "{\"words\":[]}"},
                {"capture_mode", "free_speech"},
                {"l2_code", "fr-FR"},
                {"created_at", 1765000000000},
                {"updated_at", 1765000000000}}));
    wait(m.service->sync());
    // Zero retries shows that the run itself succeeded, so the checks below judge how the record
    // was applied and not a page that failed.
    EXPECT_EQ(m.service->retryCount(), 0);
    EXPECT_EQ(m.device->value("SELECT COUNT(*) FROM captures WHERE sync_id = 'cap-other'"),
              SqlValue(std::int64_t{1}));
    // Storing the row is not enough: the library has to be told, or an open view would go on
    // showing the list without the new take.
    EXPECT_GT(m.revisions, 0);
}

}  // namespace
}  // namespace tarvello::app::testing

namespace tarvello::app::testing {
namespace {

// Pages served in turn, each with its own cursor; the last one says nothing more waits.
QJsonObject pageOf(const QList<SyncJson>& rows, int n, bool more) {
    // Rows are converted one by one from the test's JSON type to Qt's, since the reply is built
    // from Qt objects.
    QJsonArray wire;
    for (const SyncJson& r : rows)
        wire.append(QJsonDocument::fromJson(QByteArray::fromStdString(r.dump())).object());
    // `n` is the page's place in time, in milliseconds after a fixed start. Pages served one after
    // another need rising numbers, or the second would not move the cursor forward.
    const QString at =
        QDateTime::fromMSecsSinceEpoch(1'800'000'000'000 + n, Qt::UTC).toString(Qt::ISODateWithMs);
    return {{"ok", true},
            {"rows", wire},
            {"cursor", QJsonObject{{"updatedAt", at}, {"syncId", QString("c-%1").arg(n)}}},
            {"hasMore", more}};
}

TEST_F(SyncServiceTest, ARecordWaitsForItsParentAcrossARestartAndArrivesWithIt) {
    // The word names its capture by sync id, cap-late, and no such capture is stored when the word
    // arrives. It can neither be inserted without its parent nor be dropped, because the cursor
    // moves past it and the server will not send it again.
    const SyncJson word = pulled("word_occurrences", "w-late", 1,
                                 {{"capture_sync_id", "cap-late"},
                                  {"word_index", 0},
                                  {"l2_code", "en-US"},
                                  {"token", "think"},
                                  {"token_norm", "think"},
                                  {"expected_ipa", "θɪŋk"},
                                  {"expected_ipa_norm", "θɪŋk"},
                                  {"capture_started_at", kT0},
                                  {"created_at", kT0},
                                  {"updated_at", kT0}});
    const SyncJson other =
        pulled("app_preferences", "pref-x", 1, {{"key", "library.lastView"}, {"value_json", "1"}});
    const SyncJson capture = pulled("captures", "cap-late", 1,
                                    {{"title", "Parent"},
                                     {"started_at", kT0},
                                     {"duration_s", 2.0},
                                     {"transcript_json", "{\"words\":[]}"},
                                     {"capture_mode", "free_speech"},
                                     {"l2_code", "en-US"},
                                     {"created_at", kT0},
                                     {"updated_at", kT0}});
    // The first run takes page 1 and ends. The second takes page 2, whose `hasMore` leads it on to
    // page 3 with the parent. The word thus waits through a restart and through one more page that
    // does not help it.
    const QList<QJsonObject> pages{pageOf({word}, 1, false), pageOf({other}, 2, true),
                                   pageOf({capture}, 3, false)};
    int served = 0;
    http_.setHandler("POST", "/api/account/sync", [&](const HttpRequestRecord&) {
        // The index stops at the last page, so an exchange beyond the third would get page 3 again
        // and not an empty object; the check on `served` below would still reveal it.
        return jsonRoute(200, pages.value(std::min<int>(served++, pages.size() - 1)));
    });
    Machine& m = machine("a");
    wait(m.service->sync());
    EXPECT_EQ(m.device->value("SELECT COUNT(*) FROM word_occurrences"), SqlValue(std::int64_t{0}));
    // A restart: the database opened afresh and a new service.
    m.service.reset();
    // Whatever the first service knew only in memory is gone by now; the waiting word can come
    // from nowhere but the database file.
    m.device->reopen();
    // The second machine uses the same folder, so it finds the same database and the same
    // preference file, including the marker that lets it go on from the stored cursor.
    Machine& again = machine("a");
    const SqlValue waiting =
        again.device->value("SELECT pending_parent_json FROM sync_state WHERE target_table = 'tvl063'");
    // Checked before the second run starts: the word must already be on record as waiting, with
    // its sync id in the stored JSON.
    ASSERT_TRUE(std::holds_alternative<std::string>(waiting));
    EXPECT_NE(std::get<std::string>(waiting).find("w-late"), std::string::npos);
    wait(again.service->sync());
    // One page for the first run and two for the second. A higher count would mean that the run
    // asked again although page 3 said nothing more waited.
    EXPECT_EQ(served, 3);
    EXPECT_EQ(again.device->value("SELECT COUNT(*) FROM word_occurrences WHERE sync_id = 'w-late'"),
              SqlValue(std::int64_t{1}));
    // The list is written back empty once the parent has arrived; an entry left there would be
    // tried again by later runs.
    EXPECT_EQ(again.device->value("SELECT pending_parent_json FROM sync_state WHERE target_table = 'tvl063'"),
              SqlValue(std::string("[]")));
}

}  // namespace
}  // namespace tarvello::app::testing

namespace tarvello::app::testing {
namespace {

TEST_F(SyncServiceTest, APulledPracticeLevelForFrenchChangesTheLevelInUse) {
    put(pulled("app_preferences", "pref-level-fr", 1,
               {{"key", "settings.targetProficiencyLevel.fr"}, {"value_json", "\"A2\""}}));
    // A Device of its own over folder "s", which `machine("s")` opens again below. The settings
    // store reads through this one while the service writes through the other, both on the same
    // database.
    auto device = std::make_unique<Device>(dir_.filePath("s"));
    PreferenceStore prefs(dir_.filePath("s/settings-preferences.json"));
    ActiveAccount account;
    account.setKey(ActiveAccount::accountKeyFor(QStringLiteral("u-1")));
    CaptureLog log;
    std::shared_ptr<AppDatabase> db = device->shared();
    auto settings = wait(SettingsStore::load(
        prefs, account, [db] { return ErrorLibrary::openOn(db, NotationServices{}); }, log));
    ASSERT_EQ(settings->l2Language.value(), "fr-FR");  // French is the active target language
    // The level before the pull differs from the pulled A2, so the change seen later can have come
    // from nothing but the sync.
    ASSERT_EQ(settings->targetProficiencyLevel.value(), "B1");
    Machine& m = machine("s", settings.get());
    wait(m.service->sync());
    // The store may take up the new level a little after the run's future has finished, so events
    // are processed for up to 50 rounds of at most 10 ms, ending as soon as the level is there.
    for (int i = 0; i < 50 && settings->targetProficiencyLevel.value() != "A2"; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(settings->targetProficiencyLevel.value(), "A2");
    EXPECT_EQ(settings->practiceLevelForL2("fr-FR"), "A2");
    // The service holds a plain pointer to `settings`, a local of this test, while the fixture
    // keeps the machine until TearDown. Resetting the service first ends that use before the store
    // is destroyed.
    m.service.reset();
    wait(settings->mirrorIdle());
}

}  // namespace
}  // namespace tarvello::app::testing

namespace tarvello::app::testing {
namespace {

TEST_F(SyncServiceTest, AWriteToASyncedTableAsksForARunThreeSecondsLater) {
    Machine& m = machine("a");
    // The future of `start()` does not stand for the run it sets off, so the loops here wait until
    // the service reports that it is idle.
    wait(m.service->start());
    while (m.service->running()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    clock_.advance(LearnerDataSyncService::kDebounceMs);  // what the first run's writes asked for
    while (m.service->running()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // From a quiet state, a debounce seen later can only come from the two statements that follow.
    ASSERT_FALSE(m.service->debouncing());
    // A plain statement, as any writer of the database may run.
    m.device->exec("UPDATE captures SET score = 12");
    m.device->insert("captures", {{"title", "New take"}});
    // The database reports a change through the event loop and not within the statement itself, so
    // a bounded number of rounds is allowed for the news to arrive.
    for (int i = 0; i < 100 && !m.service->debouncing(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(m.service->debouncing());
    const int before = fake_->syncExchanges();
    clock_.advance(LearnerDataSyncService::kDebounceMs);
    while (m.service->running()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Exactly one more exchange: writes made close together are gathered into one run, and what
    // they changed fits into a single request.
    EXPECT_EQ(fake_->syncExchanges(), before + 1);
    EXPECT_EQ(fake_->syncRecords("ana@example.org").size() > 0, true);
}

}  // namespace
}  // namespace tarvello::app::testing

namespace tarvello::app::testing {
namespace {

// The travelling preference rows of a database: key to stored value.
std::map<std::string, std::string> travellingPreferences(Device& device) {
    std::map<std::string, std::string> out;
    // Rows marked as deleted are left out, so two databases compare equal when the same
    // preferences are live, whatever each remembers of removed ones.
    for (const ResultRow& row :
         device.rows("SELECT key, value_json FROM app_preferences WHERE deleted_at IS NULL")) {
        const std::string key = std::get<std::string>(*row.find("key"));
        // Keys that may not travel belong to one device and can differ between machines; comparing
        // them would fail even when the sync is right.
        if (syncPreferenceAllowed(key)) out[key] = std::get<std::string>(*row.find("value_json"));
    }
    return out;
}

// Two machines of one learner, each with its own data folder, preference file and database,
// against the account server. Machine 1 is signed in and the learner sets their level there;
// machine 2 is new, practises as a guest and then signs in for the first time, adopting the
// guest's data. What the learner set last, on either machine, is what both end with.
TEST_F(SyncServiceTest, ALevelSetOnOneMachineOutlivesTheFirstSignInOfAnother) {
    struct Case {
        const char* name;
        const char* language;
        const char* levelOnOne;
        std::optional<const char*> guestLevel;  // chosen on machine 2 as a guest
        bool guestFirst;                        // the guest started (and chose) before machine 1's change
        const char* expected;
    };
    // The last column follows from who chose last. A guest who chose nothing has just the default
    // level, which must not beat C1 even when it was there first. A1 chosen before C1 loses to it,
    // and B2 chosen after C1 wins on both machines.
    const std::vector<Case> cases{
        {"a new machine", "fr-FR", "C1", std::nullopt, false, "C1"},
        {"a new machine learning German", "de-DE", "A2", std::nullopt, false, "A2"},
        {"a guest who started before the change", "fr-FR", "C1", std::nullopt, true, "C1"},
        {"a guest who chose a level before the change", "fr-FR", "C1", "A1", true, "C1"},
        {"a guest who chose a level after the change", "fr-FR", "C1", "B2", false, "B2"},
    };
    // Kept so that the process-wide variable can be put back in each round; it is redirected below
    // to give machine 2 a data folder of its own.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QString key = ActiveAccount::accountKeyFor(QStringLiteral("u-1"));
    // Preference rows are stamped from the test's clock. Which choice came last is then decided by
    // the order written here and not by how quickly the test runs.
    const DaoClock wall = [this] { return clock_.now().toMSecsSinceEpoch(); };
    // Moves time on by a second before a choice, so two choices never carry the same stamp and
    // there is always a later one.
    const auto later = [this] { clock_.setWallClock(clock_.now().addMSecs(1000)); };
    CaptureLog log;
    const auto load = [&](PreferenceStore& prefs, const ActiveAccount& account, Device& device) {
        // Set before the store is loaded, so that rows written during loading are stamped by the
        // test's clock as well.
        device.db().prefsDao().setClock(wall);
        std::shared_ptr<AppDatabase> db = device.shared();
        return wait(SettingsStore::load(
            prefs, account, [db] { return ErrorLibrary::openOn(db, NotationServices{}); }, log));
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = QStringLiteral("case-%1").arg(++n);
        fake_.reset();
        fake_ = std::make_unique<FakeAccountServer>(http_);
        fake_->addUser({"u-1", "ana@example.org", "secret", "Ana"});
        const QString language = QString::fromLatin1(c.language);
        const QString levelKey = SettingsStore::targetProficiencyLevelKeyFor(language);

        // Machine 1, signed in, pushes what it holds.
        Device one(dir_.filePath(folder + "/one"));
        PreferenceStore onePrefs(dir_.filePath(folder + "/one/settings.json"));
        ActiveAccount oneAccount;
        oneAccount.setKey(key);
        (void)onePrefs.setString(oneAccount.prefsPrefix() + "settings.l2Language", language);
        std::shared_ptr<SettingsStore> oneSettings = load(onePrefs, oneAccount, one);
        Machine& m1 = machine(folder + "/one", oneSettings.get());
        wait(m1.service->sync());

        // Machine 2, a guest on a data folder of its own.
        const QString twoHome = dir_.filePath(folder + "/two");
        // From here until the variable is restored, the static paths of ActiveAccount lead to
        // machine 2's folder: first for the guest's preferences and data, later for the account's
        // folder.
        qputenv("XDG_DATA_HOME", twoHome.toUtf8());
        PreferenceStore twoPrefs(ActiveAccount::preferencesPath());
        (void)twoPrefs.setString("settings.l2Language", language);
        std::unique_ptr<Device> guest;
        std::shared_ptr<SettingsStore> guestSettings;
        // Opens the guest's database and settings, then makes a choice if the case has one. It is
        // called either before or after the change on machine 1; the two objects it fills are
        // declared outside because they are needed until the sign-in.
        const auto guestPractises = [&] {
            later();
            guest = std::make_unique<Device>(ActiveAccount::dataRoot());
            guestSettings = load(twoPrefs, ActiveAccount(), *guest);
            if (c.guestLevel) wait(guestSettings->setTargetProficiencyLevel(*c.guestLevel));
        };
        // With `guestFirst` the guest's rows are stamped one second before the change on machine
        // 1; otherwise they come one second after it.
        if (c.guestFirst) guestPractises();

        // The learner's change on machine 1, with practice that wrote further travelling rows.
        later();
        wait(oneSettings->setTargetProficiencyLevel(c.levelOnOne));
        std::shared_ptr<ErrorLibrary> library = wait(ErrorLibrary::openOn(one.shared(), NotationServices{}));
        // The last part of the key names the language: "settings.targetProficiencyLevel.fr" gives
        // "fr". The practice rows below end in the same code.
        const std::string code = levelKey.section(u'.', -1).toStdString();
        wait(library->setAppPreference("sound_mastery." + code, nlohmann::ordered_json{{"θ", 3}}));
        wait(library->setAppPreference("curriculum_progress." + code + ".generated-base-v1.C1",
                                       nlohmann::ordered_json::array({"step-1"})));
        wait(library->close());
        // The change has to be on the server before machine 2 signs in, because that first run is
        // where the two histories meet.
        wait(m1.service->sync());

        if (!c.guestFirst) guestPractises();
        // Machine 2's first sign-in: the guest's data adopted, the account's settings loaded.
        wait(guestSettings->mirrorIdle());
        // Its pending writes have just been waited for, and the store is let go before the
        // migrator takes over the data it worked on.
        guestSettings.reset();
        wait(AccountDataMigrator::adoptGuestIfNeeded(twoPrefs, key, log));
        // Must be asked while the variable still points to machine 2; after it is restored the
        // same call would lead to a different place.
        const QString twoFolder = ActiveAccount::folderFor(key);
        Device two(twoFolder);
        ActiveAccount twoAccount;
        twoAccount.setKey(key);
        std::shared_ptr<SettingsStore> twoSettings = load(twoPrefs, twoAccount, two);
        qputenv("XDG_DATA_HOME", dataHome);
        // `machine()` puts the test folder in front of the name it is given, so the absolute
        // account folder is first turned into a path relative to it. The service then works on the
        // database that the adoption filled.
        Machine& m2 = machine(QDir(dir_.path()).relativeFilePath(twoFolder), twoSettings.get());
        wait(m2.service->sync());
        // Machine 1's next poll.
        wait(m1.service->sync());

        EXPECT_EQ(twoSettings->targetProficiencyLevel.value(), c.expected);
        EXPECT_EQ(oneSettings->targetProficiencyLevel.value(), c.expected);
        EXPECT_EQ(twoSettings->practiceLevelForL2(language), c.expected);
        const std::map<std::string, std::string> onOne = travellingPreferences(one);
        // The stored value is JSON text, so a level appears with its quotes: C1 is kept as "C1"
        // including the quote marks.
        EXPECT_EQ(onOne.at(levelKey.toStdString()), std::string("\"") + c.expected + "\"");
        EXPECT_EQ(onOne.count("sound_mastery." + code), 1u);
        // Equality of the whole maps is stronger than the level alone: the practice rows from
        // machine 1 must have arrived, and machine 2 must not have added or kept a travelling row
        // that machine 1 lacks.
        EXPECT_EQ(travellingPreferences(two), onOne);

        for (auto* s : {oneSettings.get(), twoSettings.get()}) wait(s->mirrorIdle());
        // The machines stay in the fixture until TearDown, but the settings stores end with this
        // round, so both services are stopped while the stores they point to still exist.
        m1.service->dispose();
        m2.service->dispose();
    }
}

}  // namespace
}  // namespace tarvello::app::testing

namespace tarvello::app::testing {
namespace {

// One learner's machine as the application runs it: the settings store over its database and
// the service started, so runs come only from its own timers and the database's changes.
struct LevelMachine {
    // A file separate from the preference file that `machine()` gives to the service.
    std::unique_ptr<PreferenceStore> settingsPrefs;
    ActiveAccount account;
    std::shared_ptr<SettingsStore> settings;
    // Not owned; the fixture's list of machines keeps it alive.
    Machine* m = nullptr;
};

// Adds machines with a settings store, and helpers that move time on and wait for whatever runs
// this starts. Its tests do not call `sync()` themselves; they act on the settings and the clock
// and look at what the service does.
class SyncStallTest : public SyncServiceTest {
  protected:
    LevelMachine levelMachine(const QString& name) {
        LevelMachine out;
        auto device = std::make_unique<Device>(dir_.filePath(name));
        // The level's row is stamped from the test's clock, so a change made after moving the wall
        // clock forward counts as the later one.
        device->db().prefsDao().setClock([this] { return clock_.now().toMSecsSinceEpoch(); });
        out.settingsPrefs = std::make_unique<PreferenceStore>(dir_.filePath(name + "/settings.json"));
        out.account.setKey(ActiveAccount::accountKeyFor(QStringLiteral("u-1")));
        (void)out.settingsPrefs->setString(out.account.prefsPrefix() + "settings.l2Language", "fr-FR");
        std::shared_ptr<AppDatabase> db = device->shared();
        out.settings = wait(SettingsStore::load(
            *out.settingsPrefs, out.account, [db] { return ErrorLibrary::openOn(db, NotationServices{}); },
            log_));
        // Keeps the database under the settings store open after this function returns.
        devices_[name] = std::move(device);
        out.m = &machine(name, out.settings.get());
        return out;
    }
    // Time passes on every machine's timers; each run they start is waited for.
    void pass(std::int64_t ms) {
        clock_.advance(ms);
        settle();
    }
    void settle() {
        // Looks at all machines, since advancing the one shared clock can start a run on several
        // of them at once.
        const auto busy = [this] {
            for (const auto& m : machines_)
                if (m->service->running()) return true;
            return false;
        };
        // A failed ASSERT in a helper returns from the helper alone; the test is marked as failed
        // but goes on.
        ASSERT_TRUE(test_wait::waitUntil([&] { return !busy(); }, 30'000));
        // Events handled during the quiet period can start another run, for instance when a pulled
        // value is written back, so idleness is checked once more afterwards.
        test_wait::settleUntilQuiet(20);
        ASSERT_TRUE(test_wait::waitUntil([&] { return !busy(); }, 30'000));
    }
    std::optional<QString> levelOnServer() const {
        for (const auto& r : fake_->syncRecords("ana@example.org")) {
            // The value is JSON text inside JSON, and Qt's parser has traditionally wanted an
            // array or object at the top. Wrapping it in brackets turns "C1" with its quotes into
            // a one-element array, from which the plain C1 is read.
            const QJsonObject payload = r.record.value("payload").toObject();
            if (payload.value("key").toString() == "settings.targetProficiencyLevel.fr")
                return QJsonDocument::fromJson("[" + payload.value("value_json").toString().toUtf8() + "]")
                    .array()
                    .at(0)
                    .toString();
        }
        return std::nullopt;
    }

    CaptureLog log_;
};

// However a run comes to hang (the server holding the request, the reply's body stopping after
// its headers, a step of its own whose answer never comes or is cancelled), it fails once its
// bound has passed; the retry comes, and the level the learner changed meanwhile reaches the
// server.
TEST_F(SyncStallTest, ARunThatHangsFailsAfterItsBoundAndTheChangeMadeMeanwhileGetsThrough) {
    struct Case {
        const char* name;
        std::function<void(Machine&)> hang;
        // How far the clock has to move before the run gives up; 0 means the run fails without any
        // time passing.
        std::int64_t bound;
    };
    const auto holdNextExchange = [this](HttpRoute held) { fake_->holdNext("/api/account/sync", held); };
    // Holds the unanswered promises until the end of the test. Destroying an unfinished QPromise
    // cancels its future, which would turn "never answers" into the cancelled case.
    auto heldPromises =
        std::make_shared<std::vector<std::shared_ptr<QPromise<std::shared_ptr<AppDatabase>>>>>();
    const std::vector<Case> cases{
        {"the server holds the request",
         [&](Machine&) {
             HttpRoute held =
                 jsonRoute(200, {{"ok", true}, {"rows", QJsonArray()}, {"cursor", kEpochCursor}});
             // Ten minutes of real delay, far longer than the test takes, so the reply cannot
             // arrive by itself before the clock has been moved to the bound.
             held.delayMs = 600'000;
             holdNextExchange(held);
         },
         AccountApiClient::kRequestTimeoutMs},
        {"the body stops after the headers",
         [&](Machine&) {
             HttpRoute held =
                 jsonRoute(200, {{"ok", true}, {"rows", QJsonArray()}, {"cursor", kEpochCursor}});
             // The body comes four bytes at a time with ten minutes between pieces. The reply has
             // thus begun, and it is the service's own stall bound, not the client's request
             // timeout, that has to end the run.
             held.chunkBytes = 4;
             held.chunkDelayMs = 600'000;
             holdNextExchange(held);
         },
         LearnerDataSyncService::kStallMs},
        {"the database never answers",
         [heldPromises](Machine& m) {
             m.nextOpen = [heldPromises] {
                 auto promise = std::make_shared<QPromise<std::shared_ptr<AppDatabase>>>();
                 // Started but neither given a result nor finished, so the service waits on a
                 // future that shows no sign of ending.
                 promise->start();
                 heldPromises->push_back(promise);
                 return promise->future();
             };
         },
         LearnerDataSyncService::kStallMs},
        {"the database's answer is cancelled",
         [](Machine& m) {
             m.nextOpen = [] {
                 QPromise<std::shared_ptr<AppDatabase>> promise;
                 promise.start();
                 // Cancelled and then finished, so the future ends without a result. A step that
                 // waits only for a value would never hear of it, which is why the run must treat
                 // this as a failure.
                 promise.future().cancel();
                 promise.finish();
                 return promise.future();
             };
         },
         0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.reset();
        fake_ = std::make_unique<FakeAccountServer>(http_);
        fake_->addUser({"u-1", "ana@example.org", "secret", "Ana"});
        LevelMachine one = levelMachine(QStringLiteral("hang-%1").arg(++n));
        wait(one.m->service->start());
        settle();
        pass(LearnerDataSyncService::kDebounceMs);
        ASSERT_FALSE(one.m->service->running());

        // Set up once the machine is idle, so the run started by the next change is the one that
        // meets it.
        c.hang(*one.m);
        clock_.setWallClock(clock_.now().addMSecs(1000));
        // A2 is there to start the run that hangs; the change that has to survive is C1, made
        // while that run is stuck.
        wait(one.settings->setTargetProficiencyLevel("A2"));
        clock_.advance(LearnerDataSyncService::kDebounceMs);
        ASSERT_TRUE(test_wait::waitUntil([&] { return one.m->service->running(); }, 10'000));
        // The learner changes their mind while the run hangs.
        clock_.setWallClock(clock_.now().addMSecs(1000));
        wait(one.settings->setTargetProficiencyLevel("C1"));
        test_wait::settleUntilQuiet(50);
        if (c.bound > 0) {
            EXPECT_TRUE(one.m->service->running());
            // One millisecond before the bound the run must still be waiting, and the last
            // millisecond ends it. Giving up too early would fail here just as giving up too late
            // would.
            clock_.advance(c.bound - 1);
            test_wait::settleUntilQuiet(20);
            EXPECT_TRUE(one.m->service->running());
            clock_.advance(1);
        }
        ASSERT_TRUE(test_wait::waitUntil([&] { return !one.m->service->running(); }, 10'000));
        EXPECT_EQ(one.m->service->retryCount(), 1);
        EXPECT_EQ(one.m->service->slotDelayMs(), LearnerDataSyncService::kRetryBaseMs);
        // The server may hold no level at all or the earlier A2; C1 must not be there yet, so its
        // arrival below is the work of the retry and the run that follows.
        EXPECT_NE(levelOnServer(), "C1");

        // First the retry comes due, then a debounce for what the change or the retry itself asked
        // for. After both the level must be on the server and the service back to its ordinary
        // poll.
        pass(LearnerDataSyncService::kRetryBaseMs);
        pass(LearnerDataSyncService::kDebounceMs);
        EXPECT_EQ(levelOnServer(), "C1");
        EXPECT_EQ(one.m->service->retryCount(), 0);
        EXPECT_EQ(one.m->service->slotDelayMs(), LearnerDataSyncService::kPollMs);
        wait(one.settings->mirrorIdle());
        one.m->service->dispose();
    }
    // Finished after the services have been disposed, so these late answers meet no run that could
    // take them up.
    for (const auto& promise : *heldPromises) promise->finish();
}

// Two machines of one learner change the level in turn, each change a debounce after the click
// and each machine hearing of the other's by its poll: after every turn both hold the level
// set last, and so does the server.
TEST_F(SyncStallTest, TwoMachinesChangingTheLevelInTurnEndEqualEachTime) {
    LevelMachine one = levelMachine("one");
    LevelMachine two = levelMachine("two");
    wait(one.m->service->start());
    wait(two.m->service->start());
    settle();
    pass(LearnerDataSyncService::kDebounceMs);
    // Five levels taken in turn by two movers: neighbouring turns never set the same level, and
    // over ten turns each machine sets each level once. Turn 0 has machine one set A1, turn 5 has
    // machine two do so.
    const QStringList levels{"A1", "B2", "C1", "A2", "B1"};
    for (int turn = 0; turn < 20; ++turn) {
        SCOPED_TRACE(turn);
        LevelMachine& mover = turn % 2 ? two : one;
        LevelMachine& other = turn % 2 ? one : two;
        const QString level = levels.at(turn % levels.size());
        // Each choice is a second later than the one before, so the newest stamp always belongs to
        // the machine that moved last.
        clock_.setWallClock(clock_.now().addMSecs(1000));
        wait(mover.settings->setTargetProficiencyLevel(level));
        // The level has to be in the database before time moves on, since it is the database
        // change that asks for the debounced run.
        wait(mover.settings->mirrorIdle());
        settle();
        pass(LearnerDataSyncService::kDebounceMs);
        // Checked before the poll, so it is the mover's own debounced run that must have brought
        // the level here.
        EXPECT_EQ(levelOnServer(), level);
        pass(LearnerDataSyncService::kPollMs);
        pass(LearnerDataSyncService::kDebounceMs);  // what the pulled level wrote asks for a run
        for (auto* s : {one.settings.get(), two.settings.get()}) wait(s->mirrorIdle());
        // Checked on the other machine first: it has made no choice this turn, so the level can
        // have reached it only through the server.
        EXPECT_EQ(other.settings->targetProficiencyLevel.value(), level);
        EXPECT_EQ(mover.settings->targetProficiencyLevel.value(), level);
        // Checked again after the follow-up runs: the machine that took over the level must not
        // have pushed its older one back over it.
        EXPECT_EQ(levelOnServer(), level);
    }
    for (auto* s : {one.settings.get(), two.settings.get()}) wait(s->mirrorIdle());
    // Stopped before the local settings stores go out of scope, as the fixture keeps both services
    // until TearDown.
    one.m->service->dispose();
    two.m->service->dispose();
}

}  // namespace
}  // namespace tarvello::app::testing
