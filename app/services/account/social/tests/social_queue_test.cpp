// The offline queue of social changes on a real preference file, replayed against the fake
// account server: coalescing, the 200 kept, 5 attempts, oldest first stopping on a retry,
// and a change enqueued while a replay waits on the network.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "services/account/social/social_mutation_queue.hpp"
#include "services/account/social/tests/social_test_support.hpp"
#include "services/prefs/preference_store.hpp"
#include "testsupport/fake_account_server.hpp"
#include "util/account/active_account.hpp"

namespace tarvello::app {
namespace {

using socialtest::jsonRoute;
using socialtest::settle;

SocialMutation mutation(SocialMutationKind kind, QJsonObject args, int attempts = 0) {
    return {kind, std::move(args), QDateTime::fromMSecsSinceEpoch(1'760'000'000'000, Qt::UTC), attempts};
}

SocialMutation friendOp(SocialMutationKind kind, const QString& handle) {
    return mutation(kind, {{"handle", handle}});
}

class SocialQueueOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.listen());
        api_ = std::make_unique<AccountApiClient>(AccountApiConfig{server_.url(QString()), "stable"},
                                                  AccountApiClient::SessionChanged());
        api_->restoreSession(SessionTokens{"tok"});
        client_ = std::make_unique<SocialApiClient>(*api_);
        for (const char* p : {"request", "accept", "remove", "block"})
            server_.setRoute("POST", QStringLiteral("/api/social/friends/") + p, jsonRoute(200, "{}"));
        server_.setRoute("PUT", "/api/social/profile", jsonRoute(200, R"({"profile":{"handle":"ana"}})"));
    }
    QString path() const { return dir_.filePath("preferences.json"); }
    QStringList kinds() const {
        QStringList out;
        for (const SocialMutation& m : queue_.read())
            out << socialMutationKindName(m.kind) + u':' + m.stringArg("handle").value_or(QString());
        return out;
    }

    QTemporaryDir dir_;
    PreferenceStore prefs_{path()};
    ActiveAccount account_;
    SocialMutationQueue queue_{LivePrefixedPrefs(prefs_, [this] { return account_.key(); })};
    testsupport::LocalHttpServer server_;
    testsupport::FakeAccountServer fake_{server_};
    std::unique_ptr<AccountApiClient> api_;
    std::unique_ptr<SocialApiClient> client_;
};

TEST(SocialMutationCoalescing, WhichOlderChangesANewOneReplaces) {
    using K = SocialMutationKind;
    struct Case {
        SocialMutation older, newer;
        bool superseded;
    };
    const Case cases[] = {
        {friendOp(K::requestFriend, "bob"), friendOp(K::removeFriend, "bob"), true},
        {friendOp(K::requestFriend, "bob"), friendOp(K::removeFriend, "cy"), false},
        {friendOp(K::blockUser, "bob"), friendOp(K::acceptFriend, "bob"), true},
        {mutation(K::requestFriend, {}), mutation(K::blockUser, {{"handle", ""}}), true},
        {mutation(K::saveProfile, {{"handle", "a"}}), mutation(K::saveProfile, {{"visibility", "friends"}}),
         false},
        {mutation(K::saveProfile, {{"handle", "a"}}),
         mutation(K::saveProfile, {{"handle", "b"}, {"displayName", "B"}}), true},
        {mutation(K::saveProfile, {}), mutation(K::saveProfile, {{"shareRhythm", false}}), true},
        {mutation(K::saveProfile, {{"handle", "bob"}}), friendOp(K::removeFriend, "bob"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.older.supersededBy(c.newer), c.superseded)
            << c.older.coalesceKey().toStdString() << " by " << c.newer.coalesceKey().toStdString();
}

TEST_F(SocialQueueOnDisk, EnqueueCoalescesAndKeepsTheNewestTwoHundred) {
    queue_.enqueue(friendOp(SocialMutationKind::requestFriend, "bob"));
    queue_.enqueue(friendOp(SocialMutationKind::requestFriend, "cy"));
    queue_.enqueue(friendOp(SocialMutationKind::removeFriend, "bob"));
    EXPECT_EQ(kinds(), QStringList({"requestFriend:cy", "removeFriend:bob"}));

    QJsonArray stored;
    for (int i = 0; i < 201; ++i)
        stored.append(friendOp(SocialMutationKind::requestFriend, QStringLiteral("h%1").arg(i)).toJson());
    settle(prefs_.setString("guest" + QString(SocialMutationQueue::kKey),
                            QString::fromUtf8(QJsonDocument(stored).toJson())));
    queue_.enqueue(friendOp(SocialMutationKind::blockUser, "new"));
    const QList<SocialMutation> kept = queue_.read();
    ASSERT_EQ(kept.size(), 200);
    EXPECT_EQ(kept.first().stringArg("handle"), "h2");
    EXPECT_EQ(kept.last().stringArg("handle"), "new");
    // The list lives on disk under the account's own prefix and survives a reopen.
    settle(prefs_.flush());
    PreferenceStore reopened(path());
    ASSERT_TRUE(reopened.getString("guestsocial.mutations.v1"));
    EXPECT_EQ(SocialMutationQueue(LivePrefixedPrefs(reopened, [] { return QStringLiteral("guest"); }))
                  .pendingCount(),
              200);
}

TEST_F(SocialQueueOnDisk, LenientReadingOfStoredEntries) {
    const auto store = [this](const QString& text) {
        settle(prefs_.setString("guestsocial.mutations.v1", text));
    };
    store(R"([{"kind":"sendFlowers","args":{"handle":"bob","shareRhythm":false}},3,
              {"kind":"removeFriend","args":[1],"queuedAt":"yesterday","attempts":"2"},
              {"kind":"blockUser","args":{"handle":"cy"},"attempts":4.8}])");
    const QList<SocialMutation> read = queue_.read();
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].kind, SocialMutationKind::saveProfile);
    EXPECT_EQ(read[0].boolArg("shareRhythm"), false);
    EXPECT_EQ(read[0].stringArg("shareRhythm"), std::nullopt);
    EXPECT_TRUE(read[1].args.isEmpty());
    EXPECT_EQ(read[1].attempts, 0);
    EXPECT_TRUE(read[1].queuedAt.isValid());
    EXPECT_EQ(read[2].attempts, 4);
    for (const char* bad : {"not json", "{\"kind\":\"blockUser\"}", ""}) {
        store(QString::fromLatin1(bad));
        EXPECT_EQ(queue_.pendingCount(), 0) << bad;
    }
}

TEST_F(SocialQueueOnDisk, FlushRunsOldestFirstAndDropsWhatCanNeverSucceed) {
    server_.setRoute("POST", "/api/social/friends/accept",
                     jsonRoute(404, R"({"error":"no_pending_request"})"));
    queue_.enqueue(mutation(SocialMutationKind::removeFriend, {{"handle", ""}}));
    queue_.enqueue(friendOp(SocialMutationKind::acceptFriend, "gone"));
    queue_.enqueue(
        mutation(SocialMutationKind::saveProfile, {{"visibility", "friends"}, {"shareRhythm", "yes"}}));
    queue_.enqueue(friendOp(SocialMutationKind::requestFriend, "bob"));
    EXPECT_EQ(settle(queue_.flush(*client_)), 2);
    EXPECT_EQ(queue_.pendingCount(), 0);
    EXPECT_EQ(socialtest::socialCalls(server_),
              QStringList({"POST /api/social/friends/accept", "PUT /api/social/profile",
                           "POST /api/social/friends/request"}));
    // Arguments of the wrong type are not sent.
    EXPECT_EQ(socialtest::bodyOf(server_.requestsFor("/api/social/profile").last()),
              QJsonObject({{"visibility", "friends"}}));
}

TEST_F(SocialQueueOnDisk, AChangeThatKeepsFailingGoesAfterItsFifthAttempt) {
    server_.setRoute("POST", "/api/social/friends/request", jsonRoute(503));
    queue_.enqueue(friendOp(SocialMutationKind::requestFriend, "bob"));
    queue_.enqueue(friendOp(SocialMutationKind::removeFriend, "cy"));
    queue_.enqueue(friendOp(SocialMutationKind::blockUser, "dee"));
    for (int attempt = 1; attempt <= 5; ++attempt) {
        server_.clearRequests();
        EXPECT_EQ(settle(queue_.flush(*client_)), 0);
        EXPECT_EQ(socialtest::socialCalls(server_), QStringList({"POST /api/social/friends/request"}))
            << attempt;
        if (attempt < 5) {
            EXPECT_EQ(queue_.read().first().attempts, attempt);
        }
    }
    EXPECT_EQ(kinds(), QStringList({"removeFriend:cy", "blockUser:dee"}));
    server_.clearRequests();
    EXPECT_EQ(settle(queue_.flush(*client_)), 2);
    EXPECT_EQ(socialtest::socialCalls(server_),
              QStringList({"POST /api/social/friends/remove", "POST /api/social/friends/block"}));

    // A stored entry with 4 attempts goes after one more failure.
    queue_.enqueue(mutation(SocialMutationKind::requestFriend, {{"handle", "eve"}}, 4));
    EXPECT_EQ(settle(queue_.flush(*client_)), 0);
    EXPECT_EQ(queue_.pendingCount(), 0);
}

TEST_F(SocialQueueOnDisk, FlushWithoutASessionLeavesTheListUntouched) {
    queue_.enqueue(friendOp(SocialMutationKind::requestFriend, "bob"));
    const QString before = *prefs_.getString("guestsocial.mutations.v1");
    api_->restoreSession(std::nullopt);
    EXPECT_EQ(settle(queue_.flush(*client_)), 0);
    EXPECT_EQ(*prefs_.getString("guestsocial.mutations.v1"), before);
    EXPECT_TRUE(server_.requests().isEmpty());
}

// The replay waits on the network between reading the list and writing it back: what is
// enqueued meanwhile must still be there afterwards, whether the replayed change succeeded
// or is to be tried again.
TEST_F(SocialQueueOnDisk, AChangeEnqueuedDuringAFlushIsKept) {
    for (const int status : {200, 503}) {
        settle(prefs_.remove("guestsocial.mutations.v1"));
        testsupport::HttpRoute slow = jsonRoute(status, status == 200 ? "{}" : "");
        slow.delayMs = 300;
        server_.setRoute("POST", "/api/social/friends/request", slow);
        queue_.enqueue(friendOp(SocialMutationKind::requestFriend, "bob"));
        QFuture<int> flushing = queue_.flush(*client_);
        while (server_.requestsFor("/api/social/friends/request").isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        queue_.enqueue(friendOp(SocialMutationKind::blockUser, "cy"));
        settle(flushing);
        if (status == 200) {
            // Replayed in the same run, after the one it waited on.
            EXPECT_EQ(server_.requestsFor("/api/social/friends/block").size(), 1);
            EXPECT_EQ(queue_.pendingCount(), 0);
        } else {
            EXPECT_EQ(kinds(), QStringList({"requestFriend:bob", "blockUser:cy"}));
            EXPECT_EQ(queue_.read().first().attempts, 1);
        }
        server_.clearRequests();
    }
}

}  // namespace
}  // namespace tarvello::app
