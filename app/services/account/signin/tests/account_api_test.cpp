#include "services/account/signin/account_api.hpp"
#include "services/account/signin/tests/signin_test_support.hpp"
#include "testsupport/local_http_server.hpp"
#include "testsupport/wait/rest_wait.hpp"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QUrlQuery>

namespace tarvello::app {
namespace {

using signin_test::await;
using signin_test::failureOf;
using testsupport::HttpRoute;
using testsupport::LocalHttpServer;

HttpRoute jsonRoute(int status, const QByteArray& body, QList<QPair<QByteArray, QByteArray>> headers = {}) {
    HttpRoute r = HttpRoute::answer(status, body);
    r.contentType = "application/json";
    r.headers = std::move(headers);
    return r;
}

QPair<QByteArray, QByteArray> cookie(const QByteArray& value) {
    return {"Set-Cookie", value};
}

class AccountClient : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    AccountApiConfig config() const { return {server.url(QString()) + "//", "stable"}; }
    std::unique_ptr<AccountApiClient> makeClient(Clock& clock = Clock::system()) {
        return std::make_unique<AccountApiClient>(
            config(), [this](const std::optional<SessionTokens>& s) { changes.push_back(s); }, clock);
    }
    LocalHttpServer server;
    std::vector<std::optional<SessionTokens>> changes;
};

TEST(AccountApiConfigTest, OriginIsTrimmedAndPathsAppendedVerbatim) {
    const AccountApiConfig c{"  https://accounts.example.org/// ", "stable"};
    EXPECT_TRUE(c.enabled());
    EXPECT_EQ(c.effectiveOrigin(), "https://accounts.example.org");
    EXPECT_EQ(c.endpoint("/api/auth/me?x=1").toString(), "https://accounts.example.org/api/auth/me?x=1");
    const AccountApiConfig empty{"   ", "stable"};
    EXPECT_FALSE(empty.enabled());
    EXPECT_TRUE(empty.endpoint("/api/auth/me").host().isEmpty());
}

TEST(AccountApiConfigTest, AnEmptyOriginFailsAsAMissingNetwork) {
    AccountApiClient client({"", "stable"}, {});
    try {
        await(client.send("GET", "/api/auth/me"));
        FAIL() << "no failure";
    } catch (const AccountNetworkException& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("AccountNetworkException: "));
    }
}

TEST(AccountSetCookie, FindsOnlyARealSessionValue) {
    const struct {
        const char* header;
        std::optional<QString> token;
    } cases[] = {
        {"better-auth.session_token=abc; Path=/; HttpOnly", QString("abc")},
        {"__Secure-better-auth.session_token=xyz; Path=/; Secure", QString("xyz")},
        {"theme=dark; Path=/,better-auth.session_token=t2; Path=/", QString("t2")},
        {"theme=dark\nbetter-auth.session_token=t3", QString("t3")},
        {"better-auth.session_token=Path; HttpOnly", std::nullopt},
        {"better-auth.session_token=max-age; HttpOnly", std::nullopt},
        {"better-auth.session_token=; Max-Age=0; Path=/", std::nullopt},
        {"xbetter-auth.session_token=t4", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccountApiClient::sessionFromSetCookie(QString::fromUtf8(c.header)), c.token) << c.header;
}

TEST(AccountErrorMessage, PrefersMessageThenErrorThenTheStatus) {
    const struct {
        QByteArray body;
        QString message;
    } cases[] = {
        {R"({"message":"Wrong password","error":"e"})", "Wrong password"},
        {R"({"message":null,"error":"locked"})", "locked"},
        {R"({"message":"  ","error":"x"})", "Request failed (400)."},
        {R"({"error":7})", "Request failed (400)."},
        {"<html>busy</html>", "Request failed (400)."},
        {"", "Request failed (400)."},
        {R"({"message":" spaced "})", " spaced "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccountApiClient::errorMessage({400, "application/json", c.body, 0}), c.message)
            << c.body.data();
}

TEST(AccountDecode, ReadsTheCharsetAndBareValues) {
    EXPECT_EQ(AccountApiClient::decode({200, "application/json; charset=iso-8859-1", "\"caf\xe9\"", 0}),
              QJsonValue(QString::fromUtf8("café")));
    EXPECT_EQ(AccountApiClient::decode({200, "application/json", "42", 0}), QJsonValue(42));
    EXPECT_EQ(AccountApiClient::decode({200, "application/json", "not json", 0}), std::nullopt);
    EXPECT_EQ(AccountApiClient::decode({200, "application/json", "", 0}), std::nullopt);
    EXPECT_THROW(AccountApiClient::decode({200, "application/json; charset=utf-8", "\"\xff\xfe\"", 0}),
                 AccountFormatException);
}

TEST_F(AccountClient, SendsJsonHeadersAndTheSessionUnderBothCookieNames) {
    server.setRoute("POST", "/api/auth/login",
                    jsonRoute(200, R"({"id":"u1","email":"a@b.c","firstName":"Ann"})",
                              {cookie("__Secure-better-auth.session_token=tok1; Path=/; Secure")}));
    server.setRoute("/api/account/onboarding", jsonRoute(200, R"({"complete":true})"));
    auto client = makeClient();
    const AuthOutcome outcome = await(client->logIn("a@b.c", "pw"));
    ASSERT_TRUE(outcome.user);
    EXPECT_EQ(*outcome.user, (AuthUser{"u1", "a@b.c", QString("Ann"), std::nullopt}));
    EXPECT_EQ(client->session(), SessionTokens{"tok1"});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(await(client->getOnboardingComplete()), std::optional<bool>(true));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].header("accept"), "application/json");
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    EXPECT_EQ(requests[0].header("cookie"), "");
    EXPECT_EQ(QJsonDocument::fromJson(requests[0].body).object(),
              (QJsonObject{{"email", "a@b.c"}, {"password", "pw"}}));
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].header("content-type"), "");
    EXPECT_EQ(requests[1].header("cookie"),
              "better-auth.session_token=tok1; __Secure-better-auth.session_token=tok1");
}

TEST_F(AccountClient, AnAttributeInPlaceOfTheValueChangesNothing) {
    auto client = makeClient();
    client->restoreSession(SessionTokens{"old"});
    server.setRoute("/api/auth/me", jsonRoute(200, R"({"id":"u1","email":"a@b.c"})",
                                              {cookie("better-auth.session_token=Path; Path=/")}));
    EXPECT_TRUE(await(client->me()));
    EXPECT_EQ(client->session(), SessionTokens{"old"});
    EXPECT_TRUE(changes.empty());
}

TEST_F(AccountClient, AReplyThatOutlivesASignOutCannotSignBackIn) {
    auto client = makeClient();
    client->restoreSession(SessionTokens{"old"});
    HttpRoute slow = jsonRoute(200, R"({"ok":true})", {cookie("better-auth.session_token=renewed; Path=/")});
    slow.delayMs = 300;
    server.setRoute("/api/account/sync", slow);
    QFuture<ApiResult> pending = client->send("POST", "/api/account/sync", QJsonObject{});
    ASSERT_TRUE(signin_test::spinUntil([&] { return !server.requests().isEmpty(); }));
    client->restoreSession(std::nullopt);  // signed out while the request is under way
    EXPECT_EQ(await(pending).statusCode, 200);
    EXPECT_FALSE(client->hasSession());
    EXPECT_TRUE(changes.empty());
}

TEST_F(AccountClient, A401ToAnOlderSessionLeavesTheNewerOne) {
    auto client = makeClient();
    client->restoreSession(SessionTokens{"first"});
    HttpRoute refused = jsonRoute(401, R"({"message":"expired"})");
    refused.delayMs = 300;
    server.setRoute("/api/social/overview", refused);
    QFuture<ApiResult> stale = client->send("GET", "/api/social/overview");
    ASSERT_TRUE(signin_test::spinUntil([&] { return !server.requests().isEmpty(); }));
    client->restoreSession(SessionTokens{"second"});
    EXPECT_EQ(await(stale).statusCode, 401);
    EXPECT_EQ(client->session(), SessionTokens{"second"});

    // A current 401 clears it, and says so.
    refused.delayMs = 0;
    server.setRoute("/api/social/overview", refused);
    EXPECT_EQ(await(client->send("GET", "/api/social/overview")).json->toObject().value("message"),
              "expired");
    EXPECT_FALSE(client->hasSession());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::nullopt);
}

TEST_F(AccountClient, SignInAndSignUpOutcomes) {
    const struct {
        bool signUp;
        int status;
        QByteArray body;
        bool user;
        std::optional<QString> error;
        bool pending;
    } cases[] = {
        {true, 202, "", false, std::nullopt, true},
        {true, 409, R"({"message":"Taken"})", false, QString("Taken"), false},
        {false, 200, R"({"id":"u1","email":"a@b.c"})", true, std::nullopt, false},
        {false, 200, R"({"id":"u1"})", false, QString("Request failed (200)."), false},
        {false, 200, R"({"id":"u1","message":"No e-mail on file"})", false, QString("No e-mail on file"),
         false},
        {false, 401, R"({"error":"invalid_credentials"})", false, QString("invalid_credentials"), false},
    };
    auto client = makeClient();
    for (const auto& c : cases) {
        server.setRoute(c.signUp ? "/api/auth/signup" : "/api/auth/login", jsonRoute(c.status, c.body));
        const AuthOutcome o = await(c.signUp ? client->signUp("a@b.c", "pw") : client->logIn("a@b.c", "pw"));
        EXPECT_EQ(o.user.has_value(), c.user) << c.body.data();
        EXPECT_EQ(o.error, c.error) << c.body.data();
        EXPECT_EQ(o.verificationPending, c.pending) << c.body.data();
    }
    // A name of the wrong type is a format error, not an outcome.
    server.setRoute("/api/auth/login", jsonRoute(200, R"({"id":"u1","email":"a@b.c","firstName":3})"));
    EXPECT_FALSE(failureOf(client->logIn("a@b.c", "pw")).isEmpty());
}

TEST_F(AccountClient, EmptyActivityReachesNoServer) {
    auto client = makeClient();
    EXPECT_TRUE(await(client->postActivity({})));
    EXPECT_TRUE(server.requests().isEmpty());
    server.setRoute("/api/account/activity", jsonRoute(200, "{}"));
    ActivityEvent e{"s1", "open", QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC), "1.2.0+7", {}};
    EXPECT_TRUE(await(client->postActivity({e})));
    const QJsonObject sent = QJsonDocument::fromJson(server.requests().value(0).body).object();
    EXPECT_EQ(sent.value("events").toArray().at(0).toObject(),
              (QJsonObject{{"syncId", "s1"},
                           {"kind", "open"},
                           {"at", "2023-11-14T22:13:20.123Z"},
                           {"appVersion", "1.2.0+7"}}));
}

TEST_F(AccountClient, PathProgressIsAllOrNothing) {
    auto client = makeClient();
    client->restoreSession(SessionTokens{"t"});
    const QByteArray good =
        R"({"l2Code":"fr-FR","scenarioId":"cafe","level":"B1","completedStepIds":["b","",3,"a"],"stepNumber":2.7,"totalSteps":9})";
    const struct {
        QByteArray body;
        int parsed;  // -1: none
    } cases[] = {
        {"{\"paths\":[" + good + "]}", 1},
        {"{\"paths\":[" + good + ",{\"l2Code\":\"fr-FR\"}]}", -1},
        {"{\"paths\":[" + good + ",7]}", -1},
        {R"({"paths":{}})", -1},
        {R"({"paths":[]})", 0},
    };
    for (const auto& c : cases) {
        server.setRoute("/api/account/path-progress", jsonRoute(200, c.body));
        const auto result = await(client->syncPathProgress({}));
        EXPECT_EQ(result ? static_cast<int>(result->size()) : -1, c.parsed) << c.body.data();
        if (result && !result->isEmpty()) {
            EXPECT_EQ(result->at(0).completedStepIds, (QSet<QString>{"a", "b"}));
            EXPECT_EQ(result->at(0).stepNumber, 2);
        }
    }
    PathProgressState s{"fr-FR", "cafe", "B1", {"z", "a"}, 1, 4};
    EXPECT_EQ(s.toJson().value("completedStepIds").toArray(), (QJsonArray{"a", "z"}));
    server.setRoute("/api/account/path-progress", jsonRoute(401, "{}"));
    EXPECT_THROW(await(client->syncPathProgress({s})), AccountUnauthorizedException);
    EXPECT_FALSE(client->hasSession());
}

TEST_F(AccountClient, HeadersHeldBackTwentySecondsTimeOut) {
    FakeClock clock;
    auto client = makeClient(clock);
    HttpRoute stuck = jsonRoute(200, "{}");
    stuck.delayMs = 60'000;
    server.setRoute("/api/auth/me", stuck);
    QFuture<std::optional<AuthUser>> pending = client->me();
    ASSERT_TRUE(signin_test::spinUntil([&] { return !server.requests().isEmpty(); }));
    clock.advance(19'999);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pending.isFinished());
    clock.advance(1);
    EXPECT_EQ(failureOf(pending), "AccountNetworkException: Request timed out.");

    // Once the headers are in, a slow body is no time-out.
    HttpRoute slowBody = jsonRoute(200, R"({"id":"u1","email":"a@b.c"})");
    slowBody.chunkBytes = 4;
    slowBody.chunkDelayMs = 40;
    server.setRoute("/api/auth/me", slowBody);
    QFuture<std::optional<AuthUser>> streaming = client->me();
    ASSERT_TRUE(signin_test::spinUntil([&] { return server.requests().size() == 2; }));
    test_wait::waitForRest();
    clock.advance(25'000);
    EXPECT_TRUE(await(streaming));
}

TEST_F(AccountClient, ATransportFailureIsANetworkFailure) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    AccountApiClient client({QStringLiteral("http://127.0.0.1:%1").arg(port), "stable"}, {});
    client.restoreSession(SessionTokens{"t"});
    const QString failure = failureOf(client.send("GET", "/api/auth/me"));
    EXPECT_TRUE(failure.startsWith("AccountNetworkException: ")) << failure.toStdString();
    EXPECT_NE(failure, "AccountNetworkException: Request timed out.");
    EXPECT_TRUE(client.hasSession());
}

TEST_F(AccountClient, DeletionCountsA200EvenAfterAParallelRenewal) {
    auto client = makeClient();
    client->restoreSession(SessionTokens{"t1"});
    HttpRoute deleted = jsonRoute(200, R"({"ok":true})");
    deleted.delayMs = 300;
    server.setRoute("/api/account/danger/delete", deleted);
    server.setRoute("/api/auth/me", jsonRoute(200, R"({"id":"u1","email":"a@b.c"})",
                                              {cookie("better-auth.session_token=t2; Path=/")}));
    QFuture<bool> deletion = client->deleteAccount("a@b.c");
    ASSERT_TRUE(signin_test::spinUntil([&] { return !server.requests().isEmpty(); }));
    await(client->me());  // renews the session meanwhile
    EXPECT_EQ(client->session(), SessionTokens{"t2"});
    EXPECT_TRUE(await(deletion));
    EXPECT_EQ(client->session(), SessionTokens{"t2"});  // only a current reply drops it
    EXPECT_EQ(client->lastDeleteError(), std::nullopt);

    const struct {
        int status;
        QByteArray body;
        QString error;
    } refusals[] = {{400, R"({"error":"email_mismatch"})", "email_mismatch"},
                    {500, "oops", "delete_failed"},
                    {403, R"({"error":{"code":1}})", "delete_failed"}};
    for (const auto& r : refusals) {
        server.setRoute("/api/account/danger/delete", jsonRoute(r.status, r.body));
        EXPECT_FALSE(await(client->deleteAccount("a@b.c")));
        EXPECT_EQ(client->lastDeleteError(), r.error);
    }
    server.setRoute("/api/account/danger/delete", jsonRoute(200, "{}"));
    EXPECT_TRUE(await(client->deleteAccount("a@b.c")));
    EXPECT_FALSE(client->hasSession());
    EXPECT_EQ(client->lastDeleteError(), std::nullopt);
}

TEST_F(AccountClient, SignOutDropsTheSessionEvenOffline) {
    auto client = makeClient();
    client->restoreSession(SessionTokens{"t"});
    server.setRoute("/api/auth/logout", jsonRoute(500, "{}"));
    await(client->logOut());
    EXPECT_FALSE(client->hasSession());

    AccountApiClient offline({"http://127.0.0.1:9", "stable"}, {});
    offline.restoreSession(SessionTokens{"t"});
    await(offline.logOut());
    EXPECT_FALSE(offline.hasSession());
}

TEST_F(AccountClient, OAuthStartAndExchange) {
    auto client = makeClient();
    const QUrl start = client->oauthStartUri("google", "st+/=", "ch");
    EXPECT_EQ(start.path(), "/api/auth/google/start");
    EXPECT_EQ(QUrlQuery(start).queryItemValue("app_state", QUrl::FullyDecoded), "st+/=");
    EXPECT_EQ(start.query(QUrl::FullyEncoded),
              "next=%2Fapp&client=desktop&app_state=st%2B%2F%3D&code_challenge=ch");
    const struct {
        int status;
        QByteArray body;
        std::optional<QString> session;
        bool fails;
    } cases[] = {{200, R"({"session":"s1"})", QString("s1"), false},
                 {200, R"({"session":""})", std::nullopt, false},
                 {400, R"({"session":"s1"})", std::nullopt, false},
                 {200, R"(["s1"])", std::nullopt, true}};
    for (const auto& c : cases) {
        server.setRoute("/api/auth/oauth/exchange", jsonRoute(c.status, c.body));
        QFuture<std::optional<SessionTokens>> f = client->exchangeOAuthCode("c", "v");
        if (c.fails) {
            EXPECT_FALSE(failureOf(f).isEmpty());
            continue;
        }
        const auto s = await(f);
        EXPECT_EQ(s ? std::optional<QString>(s->token) : std::nullopt, c.session) << c.body.data();
    }
    EXPECT_EQ(QJsonDocument::fromJson(server.requests().value(0).body).object(),
              (QJsonObject{{"code", "c"}, {"verifier", "v"}}));
}

TEST_F(AccountClient, UploadRecordsAreWrittenAsTheServerReadsThem) {
    auto client = makeClient();
    server.setRoute("/api/account/usage", jsonRoute(500, "{}"));
    server.setRoute("/api/account/onboarding", jsonRoute(200, "{}"));
    await(client->postUsage({"1.2.0+7", "stable", "linux", true, 3}));
    EXPECT_TRUE(await(client->setOnboardingComplete(15, std::nullopt)));
    const auto r = server.requests();
    EXPECT_EQ(QJsonDocument::fromJson(r[0].body).object(), (QJsonObject{{"appVersion", "1.2.0+7"},
                                                                        {"channel", "stable"},
                                                                        {"platform", "linux"},
                                                                        {"firstCaptureCompleted", true},
                                                                        {"captureCount", 3}}));
    EXPECT_EQ(r[1].method, "PUT");
    EXPECT_EQ(QJsonDocument::fromJson(r[1].body).object(),
              (QJsonObject{{"complete", true}, {"learningGoal", QJsonValue()}, {"dailyGoalMinutes", 15}}));
}

}  // namespace
}  // namespace tarvello::app
