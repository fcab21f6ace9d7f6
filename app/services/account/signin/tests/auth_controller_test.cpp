/*
 * Drives the sign-in controller against a fake account server on a local port, with in-memory
 * secrets, a temporary preference file and a clock moved by hand. Controllers made in one test
 * share these, so what one leaves behind is what the next one starts from. Work that goes on after
 * an awaited call has returned is met by spinning until the server, the preferences or the
 * controller shows its result. The checks compare the controller's state with the stored session,
 * the requests received and the event log.
 */
#include "services/account/signin/auth_controller.hpp"
#include "services/account/signin/pronunciation_feedback_queue.hpp"
#include "services/account/signin/tests/signin_test_support.hpp"
#include "services/prefs/preference_store.hpp"
#include "testsupport/fake_account_server.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace tarvello::app {
namespace {

using signin_test::await;
using signin_test::MemorySecrets;
using testsupport::FakeAccountServer;
using testsupport::HttpRoute;

class Controller : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(http.listen());
        fake.addUser({"u1", "ann@example.org", "pw-ann", "Ann"});
        fake.setOAuthUser("ann@example.org");
    }
    // Every call builds a new controller over the same store, preferences, log and clock, so a
    // second call stands for a restart of the app. Without an argument the origin is the local
    // server; an empty QString still counts as given and yields a controller without a backend.
    std::unique_ptr<AuthController> make(std::optional<QString> origin = std::nullopt) {
        AuthController::Env env{&store, &prefs, &account, &log, &clock};
        return AuthController::create({origin.value_or(http.url(QString())), "stable"}, env);
    }
    // A session the server knows, stored as a previous run would have left it.
    QString storedSession() {
        // The controller goes away at the end of this function without signing out, which is why
        // the token stays in the secrets.
        auto c = make();
        EXPECT_TRUE(await(c->signIn("ann@example.org", "pw-ann")).user);
        // The sign-in asks for the onboarding state next: it is in before the log is cleared.
        EXPECT_TRUE(signin_test::spinUntil([&] { return paths().contains("/api/account/onboarding"); }));
        http.clearRequests();
        return secrets.items.value("account.session");
    }
    // Prepending reverses the order of the snapshot. The tests here only look for or count names,
    // so they don't depend on it.
    QStringList events() const {
        QStringList out;
        for (const auto& e : log.snapshot()) out.prepend(e.event);
        return out;
    }
    // The query is cut off, so "/a?x=1" is listed as "/a" and tests can compare plain paths.
    QStringList paths() const {
        QStringList out;
        for (const auto& r : http.requests()) out << r.path.section('?', 0, 0);
        return out;
    }

    QTemporaryDir dir;
    PreferenceStore prefs{dir.filePath("prefs.json")};
    MemorySecrets secrets;
    AccountSessionStore store{secrets, prefs};
    ActiveAccount account;
    CaptureLog log;
    FakeClock clock;
    // Must stay above fake, which is built from it.
    testsupport::LocalHttpServer http;
    FakeAccountServer fake{http};
};

TEST_F(Controller, EmailSignInStoresTheAccountAndSignOutKeepsTheMethod) {
    auto c = make();
    int notified = 0;
    Subscription sub = c->listen([&] { ++notified; });
    // A refused password comes back as an error in the outcome, not as an exception, and leaves no
    // user behind.
    const AuthOutcome wrong = await(c->signIn("ann@example.org", "nope"));
    EXPECT_EQ(wrong.error, "Invalid e-mail or password.");
    EXPECT_FALSE(c->user());
    // The blanks around the address are deliberate: they must not stop the sign-in.
    const AuthOutcome ok = await(c->signIn("  ann@example.org ", "pw-ann"));
    ASSERT_TRUE(ok.user);
    EXPECT_EQ(c->user()->firstName, "Ann");
    EXPECT_GT(notified, 0);
    EXPECT_EQ(c->lastAuthMethod(), "email");
    EXPECT_TRUE(c->hasSignedInBefore());
    // The secret store must hold the newest token the server issued, and the stored user must
    // equal the one in memory.
    EXPECT_EQ(secrets.items.value("account.session"), fake.issuedTokens().last());
    EXPECT_EQ(store.readUser(), *c->user());

    await(c->signOut());
    EXPECT_FALSE(c->user());
    EXPECT_FALSE(c->client().hasSession());
    EXPECT_FALSE(secrets.items.contains("account.session"));
    EXPECT_TRUE(store.readExplicitlySignedOut());
    EXPECT_EQ(c->lastAuthMethod(), "email");
    EXPECT_TRUE(c->hasSignedInBefore());
    EXPECT_TRUE(paths().contains("/api/auth/logout"));

    // The next start stays signed out, whatever is left; the next sign-in lifts the flag.
    store.writeUser({"u1", "ann@example.org", {}, {}});
    auto next = make();
    await(next->initialize());
    EXPECT_FALSE(next->user());
    EXPECT_TRUE(await(next->signIn("ann@example.org", "pw-ann")).user);
    EXPECT_FALSE(store.readExplicitlySignedOut());
}

TEST_F(Controller, WithoutAServerNothingIsSent) {
    auto c = make(QString());
    EXPECT_FALSE(c->backendEnabled());
    EXPECT_EQ(await(c->signIn("ann@example.org", "pw-ann")).error, "Account service is not configured.");
    EXPECT_EQ(await(c->signUp("ann@example.org", "pw-ann")).error, "Account service is not configured.");
    EXPECT_FALSE(await(c->deleteAccount("ann@example.org")));
    // The three calls above end on their own, each with an error or false, before a request is
    // made.
    EXPECT_TRUE(http.requests().isEmpty());
}

// Until the address is verified a sign-up counts as no sign-in: there is no user, and the
// signed-in-before flag stays off.
TEST_F(Controller, SignUpWaitsForTheVerification) {
    auto c = make();
    const AuthOutcome o = await(c->signUp("new@example.org", "secret"));
    EXPECT_TRUE(o.verificationPending);
    EXPECT_FALSE(o.user);
    EXPECT_FALSE(c->user());
    EXPECT_FALSE(c->hasSignedInBefore());
}

// A server that answers with 503 ends the session, while one that stays silent past the limit
// leaves it in place. Each round signs in afresh through storedSession(), so a round that lost its
// session does not affect the next.
TEST_F(Controller, StartRevalidatesTheStoredSession) {
    const struct {
        const char* name;
        int status;  // 0: the server answers; -1: no answer within the limit
        bool signedIn;
    } cases[] = {{"known", 0, true}, {"unavailable", 503, false}, {"timed out", -1, true}};
    for (const auto& c : cases) {
        const QString token = storedSession();
        // The status -1 becomes 0 here, which means no forced failure; that row uses the delay
        // below instead.
        fake.failPath("/api/auth/me", std::max(c.status, 0));
        fake.delayPath("/api/auth/me", c.status < 0 ? 60'000 : 0);
        auto controller = make();
        EXPECT_TRUE(controller->initializing());
        QFuture<void> init = controller->initialize();
        // The stored user is shown at once, before the server answered.
        EXPECT_TRUE(controller->user()) << c.name;
        if (c.status < 0) {
            // The request has to be at the server before the clock moves, so that the wait for its
            // answer has already begun. Advancing 20 s then runs out the limit while the reply is
            // still held back.
            ASSERT_TRUE(signin_test::spinUntil([&] { return paths().contains("/api/auth/me"); }));
            clock.advance(20'000);
        }
        await(init);
        EXPECT_FALSE(controller->initializing());
        EXPECT_EQ(controller->user().has_value(), c.signedIn) << c.name;
        EXPECT_EQ(secrets.items.contains("account.session"), c.signedIn) << c.name;
        // The client's session must agree with the secret store: the same token when kept, none
        // when dropped.
        EXPECT_EQ(controller->client().session(),
                  c.signedIn ? std::optional<SessionTokens>(SessionTokens{token}) : std::nullopt);
        // Both settings are undone, since the next round signs in against the same fake server.
        fake.failPath("/api/auth/me", 0);
        fake.delayPath("/api/auth/me", 0);
    }
}

TEST_F(Controller, AStoredUserWithoutASessionStaysSignedInAndAsksNothing) {
    // Only the user record is written, no token, so there is nothing to ask the server about.
    store.writeUser({"u1", "ann@example.org", {}, {}});
    auto c = make();
    await(c->initialize());
    EXPECT_TRUE(c->user());
    EXPECT_FALSE(c->client().hasSession());
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_F(Controller, AKeychainFailureAtStartIsLoggedAndTheUserKept) {
    store.writeUser({"u1", "ann@example.org", {}, {}});
    // Reading the token fails, which must neither break the start nor be taken for a missing
    // account.
    secrets.failReads = true;
    auto c = make();
    await(c->initialize());
    EXPECT_TRUE(c->user());
    EXPECT_TRUE(events().contains("account.restore.failed"));
}

TEST_F(Controller, TwoRejectedSessionReportsClearOnce) {
    storedSession();
    auto c = make();
    await(c->initialize());
    ASSERT_TRUE(c->user());
    // The writes are compared with the count before, because the sign-in in storedSession()
    // already wrote to the secrets.
    const int writesBefore = secrets.writes;
    QFuture<void> first = c->clearRejectedSession();
    // Called before the first clear is awaited, so it joins that one instead of starting another.
    // Two separate clears would raise the counter by 2.
    QFuture<void> second = c->clearRejectedSession();
    await(first);
    await(second);
    EXPECT_EQ(secrets.writes, writesBefore + 1);
    EXPECT_FALSE(c->user());
    EXPECT_FALSE(c->client().hasSession());
}

// The browser sign-in end to end: the start address, the browser's redirect to the app's
// link, the exchange of the code with the verifier the server checks against the challenge.
TEST_F(Controller, BrowserSignInCompletesWithTheLink) {
    const struct {
        const char* provider;  // in the link; none: left out
        QString method;
    } cases[] = {{"google", "google"}, {"apple", "apple"}, {nullptr, "google"}};
    for (const auto& c : cases) {
        auto controller = make();
        // The null check comes first, so a row without a provider goes to the Google start and its
        // pointer is never compared.
        const QUrl start = c.provider && QByteArray(c.provider) == "apple"
                               ? controller->beginDesktopAppleSignIn()
                               : controller->beginDesktopGoogleSignIn();
        const QUrlQuery q(start);
        EXPECT_EQ(q.queryItemValue("app_state").size(), 24);
        EXPECT_EQ(q.queryItemValue("code_challenge").size(), 43);
        // Plays the browser's part: it turns the start address into the link that the redirect
        // would open.
        QUrl link(FakeAccountServer::browserLink(start));
        ASSERT_EQ(link.scheme(), "tarvello");
        ASSERT_EQ(link.host(), "auth");
        QUrlQuery back(link);
        // Without a provider in the link the method must come out as "google".
        if (!c.provider) back.removeQueryItem("provider");
        link.setQuery(back);
        await(controller->consumeOAuthLink(link));
        ASSERT_TRUE(controller->user()) << (c.provider ? c.provider : "none");
        EXPECT_EQ(controller->lastAuthMethod(), c.method);
        EXPECT_EQ(secrets.items.value("account.session"), controller->client().session()->token);
        EXPECT_TRUE(events().contains("account.adopt.me"));
        // Signing out ends the round, so the user found in the next one can only come from its own
        // link.
        await(controller->signOut());
    }
}

TEST_F(Controller, LinksThatDoNotMatchThePendingStartDoNothing) {
    auto c = make();
    const auto linkFor = [&](const QUrl& start) { return QUrl(FakeAccountServer::browserLink(start)); };
    // Takes the link by value, so the caller's link keeps its right state for a second try.
    const auto withState = [](QUrl link, const QString& state) {
        QUrlQuery q(link);
        q.removeQueryItem("app_state");
        q.addQueryItem("app_state", state);
        link.setQuery(q);
        return link;
    };
    // A wrong state, then the right one too late: the state is used up by the first try.
    QUrl link = linkFor(c->beginDesktopGoogleSignIn());
    await(c->consumeOAuthLink(withState(link, "AAAAAAAAAAAAAAAAAAAAAAAA")));
    await(c->consumeOAuthLink(link));
    EXPECT_FALSE(c->user());
    // Without a code.
    link = linkFor(c->beginDesktopGoogleSignIn());
    QUrl noCode = link;
    QUrlQuery q(noCode);
    q.removeQueryItem("code");
    noCode.setQuery(q);
    await(c->consumeOAuthLink(noCode));
    EXPECT_FALSE(c->user());
    // Older than 600 s.
    link = linkFor(c->beginDesktopGoogleSignIn());
    // One millisecond over the limit; the case further down advances exactly 600,000 ms and is
    // still accepted.
    clock.advance(600'001);
    await(c->consumeOAuthLink(link));
    EXPECT_FALSE(c->user());
    // Covers all the refused links above. It has to stand before the next case, whose accepted
    // link does reach the exchange.
    EXPECT_FALSE(paths().contains("/api/auth/oauth/exchange"));
    // Exactly 600 s passes; a second link with the same state then does nothing.
    link = linkFor(c->beginDesktopGoogleSignIn());
    clock.advance(600'000);
    await(c->consumeOAuthLink(link));
    EXPECT_TRUE(c->user());
    await(c->signOut());
    // Cleared after the sign-out, whose own requests would otherwise hide whether the second link
    // sent anything.
    http.clearRequests();
    await(c->consumeOAuthLink(link));
    EXPECT_FALSE(c->user());
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST(OAuthStart, OnlyGoogleAndAppleAndFreshSecretsEachTime) {
    QTemporaryDir dir;
    PreferenceStore prefs{dir.filePath("prefs.json")};
    MemorySecrets secrets;
    AccountSessionStore store{secrets, prefs};
    // The last three pointers of the Env are null: starting a sign-in and checking its state must
    // work without an account, a log or a clock.
    auto c = AuthController::create({"https://accounts.example.org", "stable"},
                                    {&store, &prefs, nullptr, nullptr, nullptr});
    try {
        // An unknown provider is refused by an exception from the call itself, before any address
        // is returned.
        c->beginDesktopOAuthSignIn("github");
        FAIL() << "no failure";
    } catch (const std::invalid_argument& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Unsupported OAuth provider"));
    }
    // Declarators are initialised from left to right, so a is the older start and b the one that
    // replaces it.
    const QUrlQuery a(c->beginDesktopOAuthSignIn("google")), b(c->beginDesktopOAuthSignIn("google"));
    EXPECT_NE(a.queryItemValue("app_state"), b.queryItemValue("app_state"));
    EXPECT_NE(a.queryItemValue("code_challenge"), b.queryItemValue("code_challenge"));
    EXPECT_FALSE(c->consumeOAuthState(a.queryItemValue("app_state")));  // replaced by the newer start
    EXPECT_FALSE(c->consumeOAuthState(b.queryItemValue("app_state")));  // used up by the try before
}

// Follows a deletion through two refusals and then a success that overlaps with a new sign-in. The
// folder must outlive the refusals, and the success must end even the session that began while the
// deletion was under way.
TEST_F(Controller, DeletionRemovesTheAccountsFolderEvenAfterAParallelRenewal) {
    auto c = make();
    ASSERT_TRUE(await(c->signIn("ann@example.org", "pw-ann")).user);
    const QString key = ActiveAccount::accountKeyFor(QString("u1"));
    // The folder gets a subfolder, so removing it later has to work on one that isn't empty.
    ASSERT_TRUE(QDir().mkpath(ActiveAccount::folderFor(key) + "/captures"));

    // Refused: the body's code, else "delete_failed".
    EXPECT_FALSE(await(c->deleteAccount("someone@else.org")));
    EXPECT_EQ(c->client().lastDeleteError(), "email_mismatch");
    fake.failPath("/api/account/danger/delete", 500);
    EXPECT_FALSE(await(c->deleteAccount("ann@example.org")));
    EXPECT_EQ(c->client().lastDeleteError(), "failed");
    fake.failPath("/api/account/danger/delete", 0);
    EXPECT_TRUE(QDir(ActiveAccount::folderFor(key)).exists());

    // The 200 arrives after another reply brought a new session cookie.
    http.setHandler("POST", "/api/account/danger/delete", [](const auto&) {
        // This handler answers 200 without touching the fake's users, so ann can still sign in.
        // The 300 ms delay leaves time for that sign-in while the deletion is open.
        HttpRoute slow = HttpRoute::answer(200, "{}");
        slow.delayMs = 300;
        return slow;
    });
    QFuture<bool> deletion = c->deleteAccount("ann@example.org");
    // Three, because the two refused deletions above are in the request list as well. Waiting for
    // the count makes sure the deletion is sent before the sign-in starts.
    ASSERT_TRUE(signin_test::spinUntil([&] { return paths().count("/api/account/danger/delete") == 3; }));
    ASSERT_TRUE(await(c->signIn("ann@example.org", "pw-ann")).user);  // renews the session
    EXPECT_TRUE(await(deletion));
    EXPECT_FALSE(QDir(ActiveAccount::folderFor(key)).exists());
    EXPECT_FALSE(c->user());
    // The renewed session must go too, from the client as well as from the secrets, though it is
    // not the one the deletion was sent with.
    EXPECT_FALSE(c->client().hasSession());
    EXPECT_FALSE(secrets.items.contains("account.session"));
}

TEST_F(Controller, AReportFiledOfflineGoesOutAfterTheNextSignIn) {
    // The queue and the controller have only the preferences in common, so the report reaches the
    // controller through what enqueue() stored there.
    PronunciationFeedbackQueue queue(prefs);
    await(queue.enqueue({{"syncId", "r1"}, {"word", "rue"}, {"selectedSounds", QJsonArray{}}}));
    auto c = make();
    ASSERT_TRUE(await(c->signIn("ann@example.org", "pw-ann")).user);
    ASSERT_TRUE(signin_test::spinUntil([&] { return !fake.feedback().isEmpty(); }));
    EXPECT_EQ(fake.feedback().first().value("syncId"), "r1");
    // Delivery alone is not enough: the pending list must also become empty, or the report would
    // still be waiting. A missing key is read as {"x"} and so doesn't pass; only a stored empty
    // list does.
    ASSERT_TRUE(signin_test::spinUntil([&] {
        return prefs.getStringList("pronunciation.feedback.pending").value_or(QStringList{"x"}).isEmpty();
    }));
}

TEST_F(Controller, TheServersOnboardingFlagIsReadAfterSignIn) {
    auto c = make();
    await(c->signIn("ann@example.org", "pw-ann"));
    // The sign-in can finish before the flag is in, so the test waits for a value of either kind.
    // The next line then tells a known false from not yet known.
    ASSERT_TRUE(signin_test::spinUntil([&] { return c->serverOnboardingComplete().has_value(); }));
    EXPECT_EQ(c->serverOnboardingComplete(), false);
    await(c->client().setOnboardingComplete(15, QString("travel")));
    // A new controller has no answer of its own yet, so the true it ends up with was read during
    // its start.
    auto next = make();
    await(next->initialize());
    ASSERT_TRUE(signin_test::spinUntil([&] { return next->serverOnboardingComplete().has_value(); }));
    EXPECT_EQ(next->serverOnboardingComplete(), true);
}

// A clear that fails or is cancelled in the secret store must still finish for every caller,
// without an exception, and must not block later clears.
TEST_F(Controller, AClearTheSecretStoreDidNotCompleteStillAnswersEveryoneWaitingOnIt) {
    const struct {
        const char* name;
        // Points to the switch in MemorySecrets that a row turns on, so both rows run through the
        // same steps.
        bool MemorySecrets::*flag;
    } cases[] = {
        {"the write failed", &MemorySecrets::failWrites},
        {"the write was cancelled", &MemorySecrets::cancelWrites},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto failures = [&] { return events().count("account.clear.failed"); };
        // The log is shared by both rounds, so a round looks for more failures than there were
        // before it, not for a fixed number.
        const auto failedBefore = failures();
        auto c = make();
        ASSERT_TRUE(await(c->signIn("ann@example.org", "pw-ann")).user);
        // Switched on only after the sign-in, which has to store its token first.
        secrets.*k.flag = true;
        // Two waiters on one clear, and the sign-out's own.
        QFuture<void> rejected = c->clearRejectedSession();
        QFuture<void> again = c->clearRejectedSession();
        // All three are started before any is awaited, so they overlap. Awaiting them one by one
        // would never put several callers on the same clear.
        QFuture<void> signedOut = c->signOut();
        EXPECT_NO_THROW(await(rejected));
        EXPECT_NO_THROW(await(again));
        EXPECT_NO_THROW(await(signedOut));
        // The user is gone from memory even though the secret store kept its entry.
        EXPECT_FALSE(c->user());
        EXPECT_GT(failures(), failedBefore);
        // The clear is over: the next one is a clear of its own and ends too.
        secrets.*k.flag = false;
        EXPECT_NO_THROW(await(c->clearRejectedSession()));
        // With the switch off again, the new clear removes the token that the failed one left
        // behind.
        EXPECT_FALSE(secrets.items.contains("account.session"));
    }
}

TEST_F(Controller, NoTokenReachesTheLog) {
    auto c = make();
    await(c->signIn("ann@example.org", "pw-ann"));
    // Makes the sign-out fail in the secret store, so the search below also covers what is logged
    // about a failure.
    secrets.failWrites = true;
    await(c->signOut());
    // Without any issued token the loops below would compare nothing and pass.
    ASSERT_FALSE(fake.issuedTokens().isEmpty());
    for (const auto& e : log.snapshot())
        for (const auto& [k, v] : e.data)
            for (const QString& token : fake.issuedTokens())
                EXPECT_FALSE(v.toString().contains(token)) << e.event.toStdString();
    // Confirms that the failure really was logged, and so was among the entries searched.
    EXPECT_TRUE(events().contains("account.clear.failed"));
}

}  // namespace
}  // namespace tarvello::app

// The application object must exist before the tests run, since Qt's event loop, which the awaited
// futures, timers and local server rely on, needs it.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
