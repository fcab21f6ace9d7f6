// The heartbeat and the upload of usage events against the fake account server: what is sent,
// in which batches, what is marked synced, and when a failure is tried again.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "../../../exercises/tests/settle.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/account/usage/activity_sync_service.hpp"
#include "services/account/usage/usage_sync_service.hpp"
#include "services/prefs/preference_store.hpp"
#include "testsupport/fake_account_server.hpp"
#include "testsupport/local_http_server.hpp"

namespace tarvello::app {
namespace {

using testing::settle;
using testsupport::HttpRoute;

class UsageUploadOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.listen());
        client_ = std::make_unique<AccountApiClient>(AccountApiConfig{server_.url(QString()), "stable"},
                                                     AccountApiClient::SessionChanged(), clock_);
        client_->restoreSession(SessionTokens{"tok"});
        const QString path = dir_.filePath(AppDatabase::fileName());
        open_ = [path] {
            return AppDatabase::openAt(path)
                .then([](std::shared_ptr<AppDatabase> db) {
                    return ErrorLibrary::openOn(std::move(db), NotationServices{});
                })
                .unwrap();
        };
        library_ = settle(open_());
    }
    void TearDown() override {
        settle(library_->close());
        settle(AppDatabase::closeAllShared());
    }

    // `count` events a second apart, oldest first.
    void addEvents(int count) {
        settle(library_->database().transaction<void>([count](Connection& c) {
            for (int i = 0; i < count; ++i) {
                const std::int64_t at = 1'776'000'000'000 + std::int64_t{i} * 1000;
                c.execute(
                    "INSERT INTO usage_events(sync_id, event_kind, at, app_version, payload_json, created_at,"
                    " updated_at) VALUES (?, 'practice_activity', ?, '1.0.0+1', ?, ?, ?)",
                    {SqlValue("ev-" + std::to_string(1000 + i)), SqlValue(at),
                     SqlValue("{\"items\":" + std::to_string(i) + "}"), SqlValue(at), SqlValue(at)});
            }
        }));
    }
    int syncedCount() {
        return settle(library_->database().run<int>([](Connection& c) {
            const auto rows = c.select("SELECT COUNT(*) AS n FROM usage_events WHERE synced_at IS NOT NULL");
            return static_cast<int>(std::get<std::int64_t>(rows.front().at("n")));
        }));
    }
    // The sync ids of every uploaded batch, in the order they arrived.
    QList<QStringList> batches() const {
        QList<QStringList> out;
        for (const auto& r : server_.requestsFor("/api/account/activity")) {
            QStringList ids;
            for (const QJsonValue& e : QJsonDocument::fromJson(r.body).object().value("events").toArray())
                ids << e.toObject().value("syncId").toString();
            out << ids;
        }
        return out;
    }
    ActivitySyncService upload(bool share = true) {
        return ActivitySyncService(
            *client_, [] { return true; }, [share] { return share; }, open_, clock_);
    }

    QTemporaryDir dir_{QDir::tempPath() + "/tv-upload-XXXXXX"};
    testsupport::LocalHttpServer server_;
    testsupport::FakeAccountServer account_{server_};
    FakeClock clock_;
    std::unique_ptr<AccountApiClient> client_;
    ActivitySyncService::OpenDatabase open_;
    std::shared_ptr<ErrorLibrary> library_;
};

TEST_F(UsageUploadOnDisk, BatchesOfTwoHundredOldestFirstInOneRun) {
    addEvents(450);
    ActivitySyncService service = upload();
    settle(service.sync());
    const QList<QStringList> sent = batches();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].size(), 200);
    EXPECT_EQ(sent[1].size(), 200);
    EXPECT_EQ(sent[2].size(), 50);
    EXPECT_EQ(sent[0].first(), "ev-1000");
    EXPECT_EQ(sent[2].last(), "ev-1449");
    EXPECT_EQ(syncedCount(), 450);
    EXPECT_FALSE(service.retry().pending());
    const QJsonObject first = QJsonDocument::fromJson(server_.requestsFor("/api/account/activity").at(0).body)
                                  .object()
                                  .value("events")
                                  .toArray()
                                  .at(0)
                                  .toObject();
    EXPECT_EQ(first.value("kind").toString(), "practice_activity");
    EXPECT_EQ(first.value("payload").toObject().value("items").toInt(), 0);

    // Exactly 200 more: one batch, and the read after it finds none.
    server_.clearRequests();
    settle(library_->database().run<void>([](Connection& c) { c.execute("DELETE FROM usage_events"); }));
    addEvents(200);
    settle(service.sync());
    EXPECT_EQ(batches().size(), 1);
    EXPECT_EQ(syncedCount(), 200);
}

TEST_F(UsageUploadOnDisk, ARefusedBatchKeepsTheEarlierOneSyncedAndIsTriedAgainLater) {
    addEvents(250);
    int answered = 0;
    server_.setHandler("POST", "/api/account/activity", [&answered](const testsupport::HttpRequestRecord&) {
        return HttpRoute::answer(++answered == 2 ? 503 : 200, "{}");
    });
    ActivitySyncService service = upload();
    settle(service.sync());
    EXPECT_EQ(batches().size(), 2);
    EXPECT_EQ(syncedCount(), 200);
    ASSERT_TRUE(service.retry().pending());
    EXPECT_EQ(service.retry().delayMs(), 30'000);

    clock_.advance(30'000);
    QElapsedTimer retried;
    retried.start();
    while (retried.elapsed() < 10'000 && syncedCount() < 250) QTest::qWait(10);
    EXPECT_EQ(syncedCount(), 250);
    EXPECT_EQ(batches().size(), 3);
    EXPECT_EQ(batches()[2].size(), 50);
}

TEST_F(UsageUploadOnDisk, NothingIsSentWithoutConsent) {
    addEvents(3);
    ActivitySyncService service = upload(false);
    settle(service.sync());
    EXPECT_TRUE(batches().isEmpty());
    EXPECT_FALSE(service.retry().pending());
    EXPECT_EQ(syncedCount(), 0);
}

class UsageHeartbeatTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server_.listen()); }
    std::unique_ptr<AccountApiClient> clientFor(const QString& origin) {
        auto client = std::make_unique<AccountApiClient>(AccountApiConfig{origin, "stable"},
                                                         AccountApiClient::SessionChanged(), clock_);
        client->restoreSession(SessionTokens{"tok"});
        return client;
    }
    QTemporaryDir dir_{QDir::tempPath() + "/tv-heartbeat-XXXXXX"};
    PreferenceStore prefs_{dir_.filePath("prefs.json")};
    testsupport::LocalHttpServer server_;
    testsupport::FakeAccountServer account_{server_};
    FakeClock clock_;
};

TEST_F(UsageHeartbeatTest, CapturesAreCountedAndSent) {
    auto client = clientFor(server_.url(QString()));
    UsageSyncService service(
        *client, [] { return true; }, prefs_, [] { return QStringLiteral("2.0.0+9"); }, clock_);
    service.recordCaptureComplete();
    EXPECT_TRUE(service.firstCaptureCompleted());
    EXPECT_EQ(service.captureCount(), 1);
    service.recordCaptureComplete();
    EXPECT_EQ(service.captureCount(), 2);
    // The second capture's heartbeat was dropped while the first was on its way; the next
    // trigger sends the newer counts.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10'000 && server_.requestsFor("/api/account/usage").size() < 2) {
        settle(service.sync());
        QTest::qWait(10);
    }
    const auto sent = server_.requestsFor("/api/account/usage");
    ASSERT_FALSE(sent.isEmpty());
    const QJsonObject last = QJsonDocument::fromJson(sent.last().body).object();
    EXPECT_EQ(last.value("platform").toString(), "linux");
    EXPECT_EQ(last.value("channel").toString(), "stable");
    EXPECT_EQ(last.value("captureCount").toInt(), 2);
    EXPECT_TRUE(last.value("firstCaptureCompleted").toBool());
}

TEST_F(UsageHeartbeatTest, ARefusalIsFinalAndANetworkFailureIsRetriedAfterThirtySeconds) {
    server_.setHandler("POST", "/api/account/usage",
                       [](const testsupport::HttpRequestRecord&) { return HttpRoute::answer(500, "{}"); });
    auto client = clientFor(server_.url(QString()));
    UsageSyncService refused(
        *client, [] { return true; }, prefs_, [] { return QStringLiteral("2.0.0+9"); }, clock_);
    settle(refused.sync());
    EXPECT_EQ(server_.requestsFor("/api/account/usage").size(), 1);
    EXPECT_FALSE(refused.retry().pending());

    // An answer that does not come within the client's limit is a time-out, tried again in 30 s.
    testsupport::LocalHttpServer slow;
    ASSERT_TRUE(slow.listen());
    HttpRoute late = HttpRoute::answer(200, "{}");
    late.delayMs = 3000;
    slow.setRoute("/api/account/usage", late);
    auto slowClient = clientFor(slow.url(QString()));
    UsageSyncService timedOut(
        *slowClient, [] { return true; }, prefs_, [] { return QStringLiteral("2.0.0+9"); }, clock_);
    QFuture<void> waiting = timedOut.sync();
    QElapsedTimer arriving;
    arriving.start();
    while (arriving.elapsed() < 10'000 && slow.requests().isEmpty()) QTest::qWait(5);
    clock_.advance(AccountApiClient::kRequestTimeoutMs);
    settle(waiting);
    ASSERT_TRUE(timedOut.retry().pending());
    EXPECT_EQ(timedOut.retry().delayMs(), 30'000);

    // A port nobody listens on: no answer at all.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    auto unreachable = clientFor(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
    UsageSyncService failing(
        *unreachable, [] { return true; }, prefs_, [] { return QStringLiteral("2.0.0+9"); }, clock_);
    settle(failing.sync());
    ASSERT_TRUE(failing.retry().pending());
    EXPECT_EQ(failing.retry().delayMs(), 30'000);
    clock_.advance(29'999);
    EXPECT_TRUE(failing.retry().pending());
    clock_.advance(1);
    QElapsedTimer retrying;
    retrying.start();
    while (retrying.elapsed() < 10'000 && !failing.retry().pending()) QTest::qWait(10);
    ASSERT_TRUE(failing.retry().pending());  // the retry failed too and waits longer
    EXPECT_EQ(failing.retry().delayMs(), 60'000);

    // Signed out: nothing is sent.
    UsageSyncService signedOut(
        *client, [] { return false; }, prefs_, [] { return QString(); }, clock_);
    settle(signedOut.sync());
    EXPECT_EQ(server_.requestsFor("/api/account/usage").size(), 1);
}

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // replies and database answers arrive on this loop
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
