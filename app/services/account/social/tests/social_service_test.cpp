// The social service against the fake account server on a real preference file: freshness,
// the per-account cache, optimistic offline changes replayed before the next fetch, and
// which actions refresh.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "services/account/social/social_service.hpp"
#include "services/account/social/tests/social_test_support.hpp"
#include "services/prefs/preference_store.hpp"
#include "testsupport/fake_account_server.hpp"
#include "util/account/active_account.hpp"

namespace tarvello::app {
namespace {

using socialtest::jsonRoute;
using socialtest::settle;

const QByteArray kOverview = R"({"profile":{"handle":"ana","displayName":"Ana","visibility":"friends"},
    "friends":[{"handle":"bo","week":{"minutes":5}}],"allowance":{"remaining":2,"canCreateNow":true}})";

class SocialServiceOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.listen());
        api_ = std::make_unique<AccountApiClient>(AccountApiConfig{server_.url(QString()), "stable"},
                                                  AccountApiClient::SessionChanged(), clock_);
        api_->restoreSession(SessionTokens{"tok"});
        server_.setRoute("GET", "/api/social/overview", jsonRoute(200, kOverview));
        for (const char* p : {"request", "accept", "remove", "block"})
            server_.setRoute("POST", QStringLiteral("/api/social/friends/") + p, jsonRoute(200, "{}"));
    }
    std::unique_ptr<SocialService> service(PreferenceStore& prefs) {
        return std::make_unique<SocialService>(
            *api_, LivePrefixedPrefs(prefs, [this] { return account_.key(); }), clock_);
    }
    int overviewRequests() const {
        return static_cast<int>(server_.requestsFor("/api/social/overview").size());
    }

    QTemporaryDir dir_;
    QString path_ = dir_.filePath("preferences.json");
    PreferenceStore prefs_{path_};
    ActiveAccount account_;
    FakeClock clock_{QDateTime::fromString("2026-12-19T10:00:00Z", Qt::ISODate)};
    testsupport::LocalHttpServer server_;
    testsupport::FakeAccountServer fake_{server_};
    std::unique_ptr<AccountApiClient> api_;
};

TEST_F(SocialServiceOnDisk, RefreshesWithinFreshnessMakeOneRequestAndForcedOnesAlwaysFetch) {
    auto s = service(prefs_);
    EXPECT_TRUE(s->isStale());
    settle(s->refresh());
    EXPECT_EQ(s->overview().profile->person.handle, "ana");
    clock_.advance(299'000);
    settle(s->refresh());
    EXPECT_EQ(overviewRequests(), 1);
    clock_.advance(1'000);  // exactly 300 s: still fresh
    settle(s->refresh());
    EXPECT_EQ(overviewRequests(), 1);
    settle(s->refresh(true));
    EXPECT_EQ(overviewRequests(), 2);
    clock_.advance(300'001);
    settle(s->refresh());
    EXPECT_EQ(overviewRequests(), 3);

    // One at a time: a normal refresh during a running one returns at once, a forced one
    // fetches after it.
    testsupport::HttpRoute slow = jsonRoute(200, kOverview);
    slow.delayMs = 200;
    server_.setRoute("GET", "/api/social/overview", slow);
    server_.clearRequests();
    QFuture<void> first = s->refresh(true);
    QFuture<void> normal = s->refresh();
    EXPECT_TRUE(normal.isFinished());
    QFuture<void> forced = s->refresh(true);
    settle(forced);
    EXPECT_TRUE(first.isFinished());
    EXPECT_EQ(overviewRequests(), 2);
}

TEST_F(SocialServiceOnDisk, TheCacheSurvivesARestartAndAgesFromWhenItWasWritten) {
    {
        auto s = service(prefs_);
        settle(s->refresh());
    }
    settle(prefs_.flush());
    clock_.advance(600'000);
    PreferenceStore reopened(path_);
    EXPECT_TRUE(reopened.getString("guestsocial.overview.v1"));
    auto s = service(reopened);
    EXPECT_EQ(s->overview().profile->person.displayName, "Ana");
    EXPECT_EQ(s->overview().friends.size(), 1);
    ASSERT_TRUE(s->fetchedAt());
    EXPECT_TRUE(s->isStale());
    settle(s->refresh());
    EXPECT_EQ(overviewRequests(), 2);
}

TEST_F(SocialServiceOnDisk, ACorruptCacheIsTheEmptyOverviewWithoutFetchTime) {
    settle(prefs_.setString("guestsocial.overview.v1", "{not json"));
    settle(prefs_.setString("guestsocial.overview.at.v1", "2026-12-19T09:59:00"));
    auto s = service(prefs_);
    EXPECT_EQ(s->overview(), SocialOverview());
    EXPECT_FALSE(s->fetchedAt());
}

TEST_F(SocialServiceOnDisk, OfflineRhythmSwitchIsShownAtOnceAndSentBeforeTheNextFetch) {
    auto s = service(prefs_);
    settle(s->refresh());
    int notes = 0;
    const Subscription sub = s->listen([&notes] { ++notes; });
    server_.setRoute("PUT", "/api/social/profile", jsonRoute(503));
    const ProfileSaveResult r = settle(s->saveProfile(std::nullopt, std::nullopt, false));
    ASSERT_TRUE(r.profile);
    EXPECT_FALSE(r.profile->shareRhythm);
    EXPECT_FALSE(s->overview().profile->shareRhythm);
    EXPECT_EQ(s->overview().profile->visibility, SocialVisibility::friends);
    EXPECT_EQ(s->pendingCount(), 1);
    EXPECT_GT(notes, 0);
    EXPECT_EQ(s->queue().read().first().args, QJsonObject({{"shareRhythm", false}}));

    // Back online: the stored change goes first, then the overview is fetched.
    server_.setRoute("PUT", "/api/social/profile", jsonRoute(200, R"({"profile":{"handle":"ana"}})"));
    server_.clearRequests();
    settle(s->refresh());
    EXPECT_EQ(socialtest::socialCalls(server_),
              QStringList({"PUT /api/social/profile", "GET /api/social/overview"}));
    EXPECT_EQ(socialtest::bodyOf(server_.requestsFor("/api/social/profile").first()),
              QJsonObject({{"shareRhythm", false}}));
    EXPECT_EQ(s->pendingCount(), 0);
}

TEST_F(SocialServiceOnDisk, OfflineFirstHandleStoresNothingAndFriendRequestsAreQueued) {
    server_.setRoute("GET", "/api/social/overview", jsonRoute(200, "{}"));
    auto s = service(prefs_);
    settle(s->refresh());
    server_.setRoute("PUT", "/api/social/profile", jsonRoute(503));
    EXPECT_EQ(settle(s->saveProfile("Ana", "ana")).error, ProfileSaveError::unavailable);
    EXPECT_EQ(s->pendingCount(), 0);

    server_.setRoute("GET", "/api/social/overview", jsonRoute(200, kOverview));
    settle(s->refresh(true));
    server_.setRoute("POST", "/api/social/friends/request", jsonRoute(503));
    EXPECT_EQ(settle(s->requestFriend("cy")), FriendActionResult::queued);
    EXPECT_EQ(s->pendingCount(), 1);
    EXPECT_EQ(s->overview().friends.size(), 1);
    server_.setRoute("POST", "/api/social/friends/request", jsonRoute(404, R"({"error":"not_found"})"));
    EXPECT_EQ(settle(s->requestFriend("nobody")), FriendActionResult::notFound);
    EXPECT_EQ(s->pendingCount(), 1);
}

TEST_F(SocialServiceOnDisk, WhichActionsRefresh) {
    auto s = service(prefs_);
    settle(s->refresh());
    struct Case {
        const char* what;
        std::function<void()> run;
        int fetches;
    };
    const Case cases[] = {
        {"friend ok", [&] { settle(s->acceptFriend("bo")); }, 1},
        {"redeem fails",
         [&] {
             server_.setRoute("POST", "/api/social/invites/redeem", jsonRoute(410, R"({"error":"expired"})"));
             settle(s->redeemInvite("OLD"));
         },
         0},
        {"redeem succeeds",
         [&] {
             server_.setRoute("POST", "/api/social/invites/redeem", jsonRoute(200, "{}"));
             settle(s->redeemInvite("GOOD"));
         },
         1},
        {"invite refused",
         [&] {
             server_.setRoute("POST", "/api/social/invites", jsonRoute(409, R"({"error":"daily_limit"})"));
             EXPECT_EQ(settle(s->createInvite(std::nullopt, "en", "")).block, InviteBlock::dailyLimit);
         },
         0},
        {"invite made",
         [&] {
             server_.setRoute("POST", "/api/social/invites", jsonRoute(201, R"({"invite":{"code":"K"}})"));
             settle(s->createInvite(std::nullopt, "en", ""));
         },
         1},
        {"revoke refused",
         [&] {
             server_.setRoute("DELETE", "/api/social/invites/K", jsonRoute(404));
             EXPECT_FALSE(settle(s->revokeInvite("K")));
         },
         0},
    };
    for (const Case& c : cases) {
        server_.clearRequests();
        c.run();
        EXPECT_EQ(overviewRequests(), c.fetches) << c.what;
    }
}

TEST_F(SocialServiceOnDisk, AnAccountSwitchShowsTheNewAccountsCacheAndQueueWithoutARequest) {
    auto s = service(prefs_);
    settle(s->refresh());
    account_.setKey("acct_u2");
    settle(prefs_.setString("acct_u2social.overview.v1", R"({"profile":{"handle":"zed"}})"));
    settle(prefs_.setString("acct_u2social.overview.at.v1", "2026-12-19T09:00:00"));
    settle(prefs_.setString("acct_u2social.mutations.v1", R"([{"kind":"blockUser","args":{"handle":"x"}},
        {"kind":"removeFriend","args":{"handle":"y"}}])"));
    server_.clearRequests();
    settle(s->resetForAccountChange());
    EXPECT_EQ(s->overview().profile->person.handle, "zed");
    EXPECT_EQ(s->pendingCount(), 2);
    ASSERT_TRUE(s->fetchedAt());
    EXPECT_EQ(*s->fetchedAt(), QDateTime::fromString("2026-12-19T09:00:00", Qt::ISODate));
    EXPECT_TRUE(server_.requests().isEmpty());
    // The guest's copy is untouched.
    EXPECT_TRUE(prefs_.getString("guestsocial.overview.v1")->contains("\"ana\""));
}

TEST_F(SocialServiceOnDisk, SigningOutEmptiesTheOverviewOnTheNextRefreshThatGetsThrough) {
    auto s = service(prefs_);
    settle(s->refresh());
    api_->restoreSession(std::nullopt);
    EXPECT_FALSE(s->available());
    settle(s->refresh());
    EXPECT_TRUE(s->overview().profile.has_value());  // still fresh: nothing happens
    settle(s->refresh(true));
    EXPECT_EQ(s->overview(), SocialOverview());
    EXPECT_FALSE(s->fetchedAt());
    EXPECT_TRUE(prefs_.getString("guestsocial.overview.v1")->contains("\"ana\""));
}

}  // namespace
}  // namespace tarvello::app
