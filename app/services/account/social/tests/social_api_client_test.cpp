// The social API client against the fake account server with scripted social answers: the
// status mapping of every operation, the request bodies and paths, and the not-connected
// results that make no request.

#include <gtest/gtest.h>

#include <QTcpServer>

#include "services/account/social/social_api_client.hpp"
#include "services/account/social/tests/social_test_support.hpp"
#include "testsupport/fake_account_server.hpp"

namespace tarvello::app {
namespace {

using socialtest::bodyOf;
using socialtest::jsonRoute;
using socialtest::settle;

// Each test gets its own local server and a client signed in with a token. Tests script a route
// with answer(), run a call to its end with settle(), and then look at the result and the recorded
// request.
class SocialClient : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.listen());
        api_ = std::make_unique<AccountApiClient>(AccountApiConfig{server_.url(QString()), "stable"},
                                                  AccountApiClient::SessionChanged());
        api_->restoreSession(SessionTokens{"tok"});
    }
    void answer(const QByteArray& method, const QString& path, testsupport::HttpRoute route) {
        server_.setRoute(method, path, std::move(route));
    }
    // Needs at least one recorded request for the path, since last() on an empty list is not
    // allowed.
    QJsonObject lastBody(const QString& path) { return bodyOf(server_.requestsFor(path).last()); }

    testsupport::LocalHttpServer server_;
    // Built on server_, which therefore has to be declared before it.
    testsupport::FakeAccountServer account_{server_};
    // A new wrapper for each call; the session lives in api_, so its loss is seen by the next
    // wrapper too. The temporary lasts until the full expression ends, and so until settle() has
    // returned.
    SocialApiClient client() { return SocialApiClient(*api_); }

    std::unique_ptr<AccountApiClient> api_;
};

TEST_F(SocialClient, FriendActionStatusesAndOutcomes) {
    struct Case {
        int status;
        QByteArray body;
        FriendActionResult expected;
    };
    // An accepted status gives ok unless the body is an object with a known outcome, so an empty
    // body and an array both count as ok. 408, 429 and 503 give unavailable, which the service
    // stores for later, whereas 401 and 403 are final failures.
    const Case cases[] = {
        {200, R"({"outcome":"already_pending"})", FriendActionResult::alreadyPending},
        {200, R"({"outcome":"accepted"})", FriendActionResult::accepted},
        {201, R"({"outcome":"already_friends"})", FriendActionResult::alreadyFriends},
        {200, "", FriendActionResult::ok},
        {200, R"(["accepted"])", FriendActionResult::ok},
        {404, R"({"error":"no_pending_request"})", FriendActionResult::notFound},
        {404, R"({"error":"not_found"})", FriendActionResult::notFound},
        {400, R"({"error":"handle_required"})", FriendActionResult::handleRequired},
        {429, "", FriendActionResult::unavailable},
        {408, "", FriendActionResult::unavailable},
        {503, R"({"error":"maintenance"})", FriendActionResult::unavailable},
        {403, "", FriendActionResult::failed},
        {401, R"({"error":1})", FriendActionResult::failed},
    };
    for (const Case& c : cases) {
        // A 401 answer drops the session, and later calls would then give offline without reaching
        // the scripted route. Restoring it in each round keeps the rows independent of their
        // order; the last row is a 401, hence the further restore after the loop.
        api_->restoreSession(SessionTokens{"tok"});
        answer("POST", "/api/social/friends/request", jsonRoute(c.status, c.body));
        EXPECT_EQ(settle(client().requestFriend("bob")), c.expected) << c.status << ' ' << c.body.constData();
    }
    EXPECT_EQ(lastBody("/api/social/friends/request"), QJsonObject({{"handle", "bob"}}));
    // The four friend operations share the mapping on their own paths.
    api_->restoreSession(SessionTokens{"tok"});
    // Each path gets the same 404, so a call sent to a path without a scripted route would not be
    // sure to give notFound.
    for (const char* path : {"accept", "remove", "block"})
        answer("POST", QStringLiteral("/api/social/friends/") + path,
               jsonRoute(404, R"({"error":"no_pending_request"})"));
    EXPECT_EQ(settle(client().acceptFriend("bob")), FriendActionResult::notFound);
    EXPECT_EQ(settle(client().removeFriend("bob")), FriendActionResult::notFound);
    EXPECT_EQ(settle(client().blockUser("bob")), FriendActionResult::notFound);
}

// The first call reaches the server and fails; the second stops in the client and gives offline, a
// result the service treats as worth queueing.
TEST_F(SocialClient, AnsweredFourOhOneClearsTheSessionSoTheNextCallMakesNoRequest) {
    answer("POST", "/api/social/friends/request", jsonRoute(401, R"({"error":"unauthorized"})"));
    EXPECT_EQ(settle(client().requestFriend("bob")), FriendActionResult::failed);
    EXPECT_FALSE(client().enabled());
    // Drops the record of the first call, so that the empty list below speaks for the second one
    // alone.
    server_.clearRequests();
    EXPECT_EQ(settle(client().requestFriend("bob")), FriendActionResult::offline);
    EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(SocialClient, ProfileSaveBodiesAndResults) {
    answer("PUT", "/api/social/profile",
           jsonRoute(200, R"({"profile":{"handle":"ana","visibility":"friends"}})"));
    SocialProfileFields only;
    only.visibility = SocialVisibility::friends;
    const ProfileSaveResult saved = settle(client().saveProfile(only));
    ASSERT_TRUE(saved.profile);
    EXPECT_EQ(saved.profile->person.handle, "ana");
    // The whole object is compared, which also shows that fields left unset are not sent at all.
    EXPECT_EQ(lastBody("/api/social/profile"), QJsonObject({{"visibility", "friends"}}));
    only.visibility = SocialVisibility::private_;
    settle(client().saveProfile(only));
    // The wire name has no trailing underscore, unlike the enumerator.
    EXPECT_EQ(lastBody("/api/social/profile"), QJsonObject({{"visibility", "private"}}));
    settle(client().saveProfile({}));
    // Compares the raw bytes: with no field set the body is still an empty JSON object, not an
    // empty text.
    EXPECT_EQ(server_.requestsFor("/api/social/profile").last().body, "{}");

    struct Case {
        int status;
        QByteArray body;
        ProfileSaveError error;
    };
    // A 200 is not enough for success: without a profile object in the body it counts as a server
    // error. Of the failures, 409 and 422 are told by their error code, and a 502 without a body
    // gives unavailable.
    const Case cases[] = {
        {200, R"({"ok":true})", ProfileSaveError::server},
        {200, R"({"profile":"ana"})", ProfileSaveError::server},
        {409, R"({"error":"handle_taken"})", ProfileSaveError::handleTaken},
        {422, R"({"error":"handle_required"})", ProfileSaveError::handleRequired},
        {502, "", ProfileSaveError::unavailable},
        {400, "", ProfileSaveError::server},
    };
    for (const Case& c : cases) {
        answer("PUT", "/api/social/profile", jsonRoute(c.status, c.body));
        const ProfileSaveResult r = settle(client().saveProfile({}));
        EXPECT_FALSE(r.profile) << c.status;
        EXPECT_EQ(r.error, c.error) << c.status << ' ' << c.body.constData();
    }
}

TEST_F(SocialClient, InvitationCreationBodiesBlocksAndDelivery) {
    answer(
        "POST", "/api/social/invites",
        jsonRoute(
            201,
            R"({"invite":{"code":"K1","url":"https://x/i/K1"},"allowance":{"remaining":1},"delivery":"failed"})"));
    MintResult m = settle(client().createInvite(QStringLiteral(""), "de", ""));
    // An empty address and an empty note are left out, and so is the language, which goes along
    // only when there is an address to write to.
    EXPECT_EQ(lastBody("/api/social/invites"), QJsonObject());
    ASSERT_TRUE(m.invite);
    EXPECT_EQ(m.invite->code, "K1");
    EXPECT_EQ(m.allowance->remaining, 1);
    EXPECT_EQ(m.delivery, InviteDelivery::failed);
    settle(client().createInvite(QStringLiteral("mia@example.org"), "de", "Mia"));
    EXPECT_EQ(lastBody("/api/social/invites"),
              QJsonObject({{"note", "Mia"}, {"email", "mia@example.org"}, {"locale", "de"}}));
    settle(client().createInvite(std::nullopt, "de", "Mia"));
    // The language "de" was given but is not sent, because there is no address.
    EXPECT_EQ(lastBody("/api/social/invites"), QJsonObject({{"note", "Mia"}}));

    struct Case {
        int status;
        QByteArray body;
        InviteBlock block;
    };
    // The two 409 rows differ only in their error code, so the block must come from the body and
    // not from the status. The last row has a text where the invitation object belongs, which
    // gives no invitation and no block in spite of the 200.
    for (const Case& c :
         {Case{409, R"({"error":"daily_limit"})", InviteBlock::dailyLimit},
          Case{409, R"({"error":"live_limit"})", InviteBlock::liveLimit},
          Case{402, R"({"error":"no_balance"})", InviteBlock::noBalance}, Case{500, "", InviteBlock::none},
          Case{200, R"({"invite":"K"})", InviteBlock::none}}) {
        answer("POST", "/api/social/invites", jsonRoute(c.status, c.body));
        m = settle(client().createInvite(std::nullopt, "en", ""));
        EXPECT_FALSE(m.invite) << c.status;
        EXPECT_FALSE(m.allowance) << c.status;
        EXPECT_EQ(m.block, c.block) << c.status;
        // The server did answer in every row, so a refusal or an error must not look like a lost
        // connection.
        EXPECT_FALSE(m.offline);
        EXPECT_EQ(m.delivery, InviteDelivery::skipped);
    }
}

TEST_F(SocialClient, RevokePercentEncodesTheCodeAndRedeemMapsFailures) {
    // The slash inside the code is sent as %2F; left as it is, it would split the code into two
    // path segments.
    answer("DELETE", "/api/social/invites/a%2Fb", jsonRoute(204));
    EXPECT_TRUE(settle(client().revokeInvite("a/b")));
    ASSERT_EQ(server_.requestsFor("/api/social/invites/a%2Fb").size(), 1);
    // The space becomes %20, the question mark %3F so that it does not start a query, and the
    // umlaut its two UTF-8 bytes, %C3%A4.
    EXPECT_EQ(SocialApiClient::revokePath(QStringLiteral("x y?ä")), "/api/social/invites/x%20y%3F%C3%A4");
    answer("DELETE", "/api/social/invites/K", jsonRoute(404));
    EXPECT_FALSE(settle(client().revokeInvite("K")));

    struct Case {
        int status;
        QByteArray body;
        std::optional<RedeemFailure> failure;
        bool inviter;
    };
    // A 500 without a code falls back to network. In the last row the inviter is a text, not an
    // object: the code still counts as redeemed, only without a person to show.
    for (const Case& c : {Case{410, R"({"error":"expired"})", RedeemFailure::expired, false},
                          Case{500, "", RedeemFailure::network, false},
                          Case{409, R"({"error":"self_invite"})", RedeemFailure::selfInvite, false},
                          Case{200, R"({"inviter":{"handle":"mia"}})", std::nullopt, true},
                          Case{200, R"({"inviter":"mia"})", std::nullopt, false}}) {
        answer("POST", "/api/social/invites/redeem", jsonRoute(c.status, c.body));
        const RedeemResult r = settle(client().redeemInvite("C0DE"));
        EXPECT_EQ(r.failure, c.failure) << c.status << ' ' << c.body.constData();
        EXPECT_EQ(r.inviter.has_value(), c.inviter) << c.body.constData();
    }
    EXPECT_EQ(lastBody("/api/social/invites/redeem"), QJsonObject({{"code", "C0DE"}}));
    settle(client().redeemInvite(""));
    // An empty code is left out of the body, yet the request is still made.
    EXPECT_EQ(server_.requestsFor("/api/social/invites/redeem").last().body, "{}");
}

TEST_F(SocialClient, OverviewAnswers) {
    answer("GET", "/api/social/overview", jsonRoute(200, R"({"profile":{"handle":"ana"}})"));
    EXPECT_EQ(settle(client().overview())->profile->person.handle, "ana");
    answer("GET", "/api/social/overview", jsonRoute(200, R"(["x"])"));
    // An array is an answer and gives an empty overview, while the 503 below gives none. The
    // service depends on the difference: it replaces its copy in the first case and keeps it in
    // the second.
    EXPECT_EQ(settle(client().overview()), SocialOverview());
    answer("GET", "/api/social/overview", jsonRoute(503));
    EXPECT_FALSE(settle(client().overview()));
}

// Without a session, and without any reply, every operation gives its not-connected result.
TEST(SocialClientNotConnected, NoSessionOrNoReplyGivesTheNotConnectedResults) {
    testsupport::LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    // Listening briefly obtains a free port from the system; once it is closed again, nothing is
    // expected to answer there.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    // Points at the running server, so a request made without a session would be recorded and fail
    // the last check.
    AccountApiClient signedOut(AccountApiConfig{server.url(QString()), "stable"}, {});
    AccountApiClient unreachable(AccountApiConfig{nowhere, "stable"}, {});
    unreachable.restoreSession(SessionTokens{"tok"});
    // Has a session but only blanks for an address, which counts as no server.
    AccountApiClient noServer(AccountApiConfig{QStringLiteral("  "), "stable"}, {});
    noServer.restoreSession(SessionTokens{"tok"});
    for (AccountApiClient* api : {&signedOut, &unreachable, &noServer}) {
        SocialApiClient client(*api);
        // enabled() tells whether a session and an address are present, not whether the server can
        // be reached.
        EXPECT_EQ(client.enabled(), api == &unreachable);
        EXPECT_FALSE(settle(client.overview()));
        EXPECT_EQ(settle(client.requestFriend("bob")), FriendActionResult::offline);
        EXPECT_EQ(settle(client.blockUser("bob")), FriendActionResult::offline);
        EXPECT_EQ(settle(client.saveProfile({})).error, ProfileSaveError::offline);
        const MintResult m = settle(client.createInvite(QStringLiteral("a@b.c"), "en", "n"));
        EXPECT_TRUE(m.offline);
        EXPECT_EQ(m.block, InviteBlock::none);
        EXPECT_EQ(m.delivery, InviteDelivery::skipped);
        EXPECT_FALSE(settle(client.revokeInvite("K")));
        // Redeeming has no offline value of its own, so a lost connection and an unknown server
        // error share network.
        EXPECT_EQ(settle(client.redeemInvite("K")).failure, RedeemFailure::network);
    }
    // Speaks for the signed-out client, the only one of the three that has this server's address.
    EXPECT_TRUE(server.requests().isEmpty());
}

// A reply the account client cannot read is not a lost connection: it reaches the caller.
TEST_F(SocialClient, AnUnreadableReplyPassesThrough) {
    // The bytes 0xFF and 0xFE occur in no valid UTF-8 text, while the content type set below
    // declares UTF-8.
    testsupport::HttpRoute broken = testsupport::HttpRoute::answer(200, QByteArray("{\"x\":\"\xff\xfe\"}"));
    broken.contentType = "application/json; charset=utf-8";
    answer("POST", "/api/social/invites", broken);
    // The exception has to come out of the future; a result with offline set would hide that the
    // server had answered with 200.
    EXPECT_THROW(settle(client().createInvite(std::nullopt, "en", "")), AccountFormatException);
}

}  // namespace
}  // namespace tarvello::app
