#pragma once
// The signed-in state of the App and every account action: the stored session restored and
// revalidated at start, e-mail sign-in and sign-up, desktop sign-in with Google or Apple in
// the browser (PKCE, completed by a "tarvello://auth" link), sign-out and deletion. Listeners
// hear of every change of the user, of `initializing` and of the server's onboarding flag.
// Account actions never fail towards the screens: outcomes carry errors, the rest is logged.
// Used on the UI thread.

#include "services/account/signin/account_api.hpp"
#include "services/account/signin/account_session_store.hpp"
#include "util/core/notifier.hpp"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarvello::app {

class ActiveAccount;
class CaptureLog;
class PreferenceStore;

class AuthController : public QObject {
  public:
    static constexpr std::int64_t kOAuthStateLifetimeMs = 600'000;

    struct Env {
        AccountSessionStore* store = nullptr;
        PreferenceStore* prefs = nullptr;  // the machine-wide preferences (the feedback queue)
        ActiveAccount* account = nullptr;  // whose data folder a deletion removes
        CaptureLog* log = nullptr;
        Clock* clock = nullptr;  // the system clock when none
    };

    // A controller over a new client whose session changes are written to the store.
    static std::unique_ptr<AuthController> create(AccountApiConfig config, Env env);
    ~AuthController() override;

    AccountApiClient& client() { return *client_; }
    const std::optional<AuthUser>& user() const { return user_; }
    bool initializing() const { return initializing_; }
    std::optional<bool> serverOnboardingComplete() const { return serverOnboardingComplete_; }
    std::optional<QString> lastAuthMethod() const { return env_.store->readLastAuthMethod(); }
    bool hasSignedInBefore() const { return env_.store->readHasSignedInBefore(); }
    bool backendEnabled() const { return client_->config().enabled(); }

    // Called after every change of `user`, `initializing` or `serverOnboardingComplete`.
    [[nodiscard]] Subscription listen(std::function<void()> listener);

    QFuture<void> initialize();
    QFuture<AuthOutcome> signIn(const QString& email, const QString& password);
    QFuture<AuthOutcome> signUp(const QString& email, const QString& password);
    // The browser address of a sign-in with "google" or "apple"; any other provider throws
    // std::invalid_argument("Unsupported OAuth provider").
    QUrl beginDesktopOAuthSignIn(const QString& provider);
    QUrl beginDesktopGoogleSignIn() { return beginDesktopOAuthSignIn(QStringLiteral("google")); }
    QUrl beginDesktopAppleSignIn() { return beginDesktopOAuthSignIn(QStringLiteral("apple")); }
    // True when `returned` is the pending state, not older than 600 s; the state is used up.
    bool consumeOAuthState(const std::optional<QString>& returned);
    QFuture<void> consumeOAuthLink(const QUrl& link);
    QFuture<void> adoptSession(const SessionTokens& session, const QString& provider);
    QFuture<void> signOut();
    QFuture<bool> deleteAccount(const QString& typedEmail);
    // The local clear the sync services ask for when the server rejects the session;
    // concurrent callers share one clear.
    QFuture<void> clearRejectedSession() { return clearLocal(); }

  private:
    AuthController(AccountApiConfig config, Env env);
    void notify() { changes_.set(changes_.value() + 1); }
    void log(const char* event, const QString& err);
    QFuture<void> clearLocal();
    // Runs `next` now, or once the local clear under way has finished.
    void afterClear(std::function<void()> next);
    QFuture<AuthOutcome> emailAuth(bool signIn, const QString& email, const QString& password);
    void onSignedIn(const AuthUser& user, const QString& method);
    void setUser(const AuthUser& user);
    void syncOnboarding();
    void flushFeedback();

    Env env_;
    std::unique_ptr<AccountApiClient> client_;
    Notifier<std::uint64_t> changes_{0};
    std::optional<AuthUser> user_;
    bool initializing_ = true;
    std::optional<bool> serverOnboardingComplete_;
    // The callers waiting for the local clear under way; none when no clear runs.
    std::shared_ptr<std::vector<std::shared_ptr<QPromise<void>>>> clearWaiters_;
    std::optional<QString> oauthVerifier_;
    std::optional<QString> oauthState_;
    std::optional<std::int64_t> oauthStateAtMs_;
};

}  // namespace tarvello::app
