// The path-progress sync against the fake account server (which keeps the union of every
// device's completed steps per path), over a real database file: the events it records, the
// merge of the server's answer, runs that overlap changes and sign-outs, and the back-off.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/account/sync/path_progress_sync_service.hpp"
#include "services/account/sync/tests/sync_fixture.hpp"
#include "testsupport/fake_account_server.hpp"
#include "testsupport/local_http_server.hpp"
#include "util/account/active_account.hpp"

namespace tarvello::app::testing {
namespace {

using testsupport::FakeAccountServer;
using testsupport::HttpRequestRecord;
using testsupport::HttpRoute;

CurriculumProgressSnapshot path(QSet<QString> ids) {
    return {QStringLiteral("fr"), QStringLiteral("cafe"), QStringLiteral("B1"), std::move(ids)};
}

class PathProgressSync : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(http_.listen());
        fake_ = std::make_unique<FakeAccountServer>(http_);
        fake_->addUser({"u-1", "ana@example.org", "secret", "Ana"});
        client_ = std::make_unique<AccountApiClient>(AccountApiConfig{http_.url(QString()), "stable"},
                                                     AccountApiClient::SessionChanged(), clock_);
        ASSERT_TRUE(wait(client_->logIn("ana@example.org", "secret")).user);
        account_.setKey(ActiveAccount::accountKeyFor(QStringLiteral("u-1")));
        const QString file = dir_.filePath(AppDatabase::fileName());
        open_ = [file] {
            return AppDatabase::openAt(file)
                .then([](std::shared_ptr<AppDatabase> db) {
                    return ErrorLibrary::openOn(db, NotationServices{});
                })
                .unwrap();
        };
        library_ = wait(open_());
        PathProgressSyncService::Env env;
        env.userId = [this]() -> std::optional<QString> {
            if (!signedIn_) return std::nullopt;
            return QStringLiteral("u-1");
        };
        env.client = client_.get();
        env.activityUpload = [this] { ++uploads_; };
        env.signedIn = [this] { return signedIn_; };
        env.clearRejectedSession = [this] {
            ++rejected_;
            signedIn_ = false;
            return QtFuture::makeReadyFuture();
        };
        env.account = &account_;
        env.openLibrary = open_;
        env.recordEvent = [this](const QString& kind, const nlohmann::ordered_json& payload) {
            events_.push_back({kind, payload});
            return QtFuture::makeReadyFuture();
        };
        env.bumpLibraryRevision = [this] { ++revisions_; };
        env.clock = &clock_;
        service_ = std::make_unique<PathProgressSyncService>(std::move(env));
    }
    void TearDown() override {
        service_.reset();
        wait(library_->close());
        library_.reset();
        wait(AppDatabase::closeAllShared());
    }
    QSet<QString> localSteps() {
        return wait(CurriculumProgressStore(*library_).completedStepIds("fr", QStringLiteral("B1"),
                                                                        QStringLiteral("cafe")));
    }
    void settleRuns() {
        while (service_->running()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    QTemporaryDir dir_;
    FakeClock clock_{QDateTime::fromMSecsSinceEpoch(kT0, Qt::UTC)};
    testsupport::LocalHttpServer http_;
    std::unique_ptr<FakeAccountServer> fake_;
    std::unique_ptr<AccountApiClient> client_;
    ActiveAccount account_;
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> open_;
    std::shared_ptr<ErrorLibrary> library_;
    std::unique_ptr<PathProgressSyncService> service_;
    bool signedIn_ = true;
    int rejected_ = 0, uploads_ = 0, revisions_ = 0;
    std::vector<std::pair<QString, nlohmann::ordered_json>> events_;
};

TEST_F(PathProgressSync, CompletionsDuringARunGiveOneRerunAndOneEventForThePath) {
    wait(CurriculumProgressStore(*library_).mergeSnapshot(path({"s1"})));
    fake_->delayPath("/api/account/path-progress", 200);
    service_->onLocalProgressChanged(path({"s1"}));
    // The run has recorded its change and waits for the server's answer.
    while (events_.empty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(service_->running());
    service_->onLocalProgressChanged(path({"s1", "s2"}));
    service_->onLocalProgressChanged(path({"s1", "s2", "s3"}));
    service_->onLocalProgressChanged(path({"s1", "s2", "s3", "s4"}));
    settleRuns();
    ASSERT_EQ(events_.size(), 2u);  // the first change, then the three as one
    EXPECT_EQ(events_[1].first, "path_progress");
    EXPECT_EQ(events_[1].second["completed_step_ids"], nlohmann::ordered_json({"s1", "s2", "s3", "s4"}));
    EXPECT_EQ(service_->pendingCount(), 0u);
    EXPECT_EQ(http_.requestsFor("/api/account/path-progress").size(), 2);
    EXPECT_GE(uploads_, 1);
}

TEST_F(PathProgressSync, TheServersExtraStepsAreAddedAndReloadTheLibraryOnce) {
    wait(CurriculumProgressStore(*library_).mergeSnapshot(path({"s1"})));
    // Another device completed two more steps and a step of another level.
    http_.setHandler("POST", "/api/account/path-progress", [](const HttpRequestRecord&) {
        const QJsonArray paths{QJsonObject{{"l2Code", "fr"},
                                           {"scenarioId", "cafe"},
                                           {"level", "B1"},
                                           {"completedStepIds", QJsonArray{"s1", "s2", "s3"}},
                                           {"stepNumber", 4},
                                           {"totalSteps", 9}},
                               QJsonObject{{"l2Code", "fr"},
                                           {"scenarioId", "cafe"},
                                           {"level", "A2"},
                                           {"completedStepIds", QJsonArray{"a1"}},
                                           {"stepNumber", 2},
                                           {"totalSteps", 9}}};
        HttpRoute r = HttpRoute::answer(200, QJsonDocument(QJsonObject{{"paths", paths}}).toJson());
        r.contentType = "application/json";
        return r;
    });
    wait(service_->sync());
    EXPECT_EQ(localSteps(), (QSet<QString>{"s1", "s2", "s3"}));
    EXPECT_EQ(revisions_, 1);
    wait(service_->sync());  // nothing new the second time
    EXPECT_EQ(revisions_, 1);
    EXPECT_FALSE(service_->retry().pending());
}

TEST_F(PathProgressSync, SigningOutDuringTheExchangeMergesNothing) {
    http_.setHandler("POST", "/api/account/path-progress", [](const HttpRequestRecord&) {
        HttpRoute r = HttpRoute::answer(
            200,
            QJsonDocument(QJsonObject{{"paths", QJsonArray{QJsonObject{{"l2Code", "fr"},
                                                                       {"scenarioId", "cafe"},
                                                                       {"level", "B1"},
                                                                       {"completedStepIds", QJsonArray{"s9"}},
                                                                       {"stepNumber", 1},
                                                                       {"totalSteps", 9}}}}})
                .toJson());
        r.contentType = "application/json";
        r.delayMs = 200;
        return r;
    });
    QFuture<void> run = service_->sync();
    QTimer::singleShot(100, [this] { signedIn_ = false; });
    wait(run);
    EXPECT_TRUE(localSteps().isEmpty());
    EXPECT_EQ(revisions_, 0);
    EXPECT_FALSE(service_->retry().pending());
}

TEST_F(PathProgressSync, ARejectedSessionSignsOutWithoutARetry) {
    fake_->revokeAll();
    wait(service_->sync());
    EXPECT_EQ(rejected_, 1);
    EXPECT_FALSE(service_->retry().pending());
}

TEST_F(PathProgressSync, FailuresWaitLongerAndStayAtFiveMinutes) {
    fake_->failPath("/api/account/path-progress", 500);
    wait(service_->sync());
    QList<std::int64_t> waits;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(service_->retry().pending());
        waits << service_->retry().delayMs();
        clock_.advance(service_->retry().delayMs());
        settleRuns();
    }
    EXPECT_EQ(waits, (QList<std::int64_t>{30'000, 60'000, 120'000, 240'000, 300'000, 300'000}));
    fake_->failPath("/api/account/path-progress", 0);
    clock_.advance(service_->retry().delayMs());
    settleRuns();
    EXPECT_FALSE(service_->retry().pending());
    EXPECT_EQ(service_->retry().delayMs(), 30'000);
}

TEST(PathProgressPayload, ALongListOfStepsIsSentAsItsCount) {
    PathProgressState small{"fr", "cafe", "B1", {"s2", "s1"}, 3, 9};
    const auto full = PathProgressSyncService::activityPayloadFor(small);
    EXPECT_EQ(full["completed_step_ids"], nlohmann::ordered_json({"s1", "s2"}));
    EXPECT_FALSE(full.contains("completed_step_ids_omitted"));
    PathProgressState big = small;
    for (int i = 0; i < 2000; ++i) big.completedStepIds.insert(QStringLiteral("step-%1").arg(i));
    const auto compact = PathProgressSyncService::activityPayloadFor(big);
    EXPECT_EQ(compact["completed_step_count"], 2002);
    EXPECT_EQ(compact["completed_step_ids_omitted"], true);
    EXPECT_FALSE(compact.contains("completed_step_ids"));
    EXPECT_EQ(compact["step_number"], 3);
}

}  // namespace
}  // namespace tarvello::app::testing
