#pragma once
// The account server client: every conversation of the App with the maker's account
// server (sign-in, sign-up, sign-out, the desktop OAuth exchange, the onboarding flag,
// deletion, the uploads, and the generic `send` of the sync and social services). The
// session is a cookie the client sends itself and learns from set-cookie replies; a
// generation counter makes a reply that arrives after the session changed harmless.
// One instance per process, used on the UI thread.

#include "util/core/clock.hpp"

#include <QByteArray>
#include <QFuture>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tarvello::app {

// Where the account server is. An empty origin turns every server feature off.
struct AccountApiConfig {
    QString origin;
    QString channel = QStringLiteral("stable");

    // The origin trimmed, without trailing "/".
    QString effectiveOrigin() const;
    bool enabled() const { return !origin.trimmed().isEmpty(); }
    // The effective origin followed directly by `path` (which begins with "/", query allowed).
    QUrl endpoint(const QString& path) const;

    // The build's origin (TARVELLO_ACCOUNT_ORIGIN at configure time); the environment
    // variable of the same name overrides it when set (tests, a deployment's own server).
    static AccountApiConfig fromEnvironment();
};

struct SessionTokens {
    QString token;
    bool operator==(const SessionTokens&) const = default;
};

struct ApiResult {
    int statusCode = 0;
    std::optional<QJsonValue> json;  // none: empty body or not JSON
};

struct AuthUser {
    QString id;
    QString email;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    bool operator==(const AuthUser&) const = default;

    // An object with text `id` and `email`; none otherwise. A name of another JSON type
    // throws AccountFormatException.
    static std::optional<AuthUser> tryParse(const QJsonValue& value);
    QJsonObject toJson() const;
};

// The result of sign-in and sign-up: a user, an error for the form, or a pending verification.
struct AuthOutcome {
    std::optional<AuthUser> user;
    std::optional<QString> error;
    bool verificationPending = false;
};

// No reply came (time-out or transport failure).
class AccountNetworkException : public std::runtime_error {
  public:
    explicit AccountNetworkException(const QString& message);
    const QString& message() const { return message_; }

  private:
    QString message_;
};

// The server rejected the session of a path-progress upload.
class AccountUnauthorizedException : public std::runtime_error {
  public:
    AccountUnauthorizedException() : std::runtime_error("AccountUnauthorizedException") {}
};

// A reply the client cannot read (a body in a charset it does not decode, a mistyped record).
class AccountFormatException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct UsageHeartbeat {
    QString appVersion;
    QString channel = QStringLiteral("stable");
    QString platform = QStringLiteral("linux");
    bool firstCaptureCompleted = false;
    int captureCount = 0;
    bool operator==(const UsageHeartbeat& o) const {
        return appVersion == o.appVersion && firstCaptureCompleted == o.firstCaptureCompleted &&
               captureCount == o.captureCount;
    }
    QJsonObject toJson() const;
};

struct PathProgressState {
    QString l2Code;
    QString scenarioId;
    QString level;
    QSet<QString> completedStepIds;
    int stepNumber = 1;
    int totalSteps = 0;
    bool operator==(const PathProgressState&) const = default;
    QJsonObject toJson() const;  // completedStepIds sorted ascending
    // Throws AccountFormatException for a missing or mistyped required key.
    static PathProgressState fromJson(const QJsonObject& json);
};

struct ActivityEvent {
    QString syncId;
    QString kind;
    QDateTime at;  // UTC; written ISO 8601 with milliseconds and "Z"
    QString appVersion;
    std::optional<QJsonObject> payload;
    QJsonObject toJson() const;
};

class AccountApiClient : public QObject {
  public:
    using SessionChanged = std::function<void(const std::optional<SessionTokens>&)>;
    static constexpr std::int64_t kRequestTimeoutMs = 20'000;

    AccountApiClient(AccountApiConfig config, SessionChanged onSessionChanged, Clock& clock = Clock::system(),
                     QObject* parent = nullptr);
    ~AccountApiClient() override;

    const AccountApiConfig& config() const { return config_; }
    const std::optional<SessionTokens>& session() const { return session_; }
    bool hasSession() const { return session_.has_value(); }
    std::uint64_t sessionGeneration() const { return generation_; }
    const std::optional<QString>& lastDeleteError() const { return lastDeleteError_; }

    // Installs a session without telling `onSessionChanged` (start-up restore, OAuth adoption,
    // a local clear).
    void restoreSession(const std::optional<SessionTokens>& tokens);

    // One request; non-2xx statuses are results. A current 401 clears the session. Fails with
    // AccountNetworkException when no reply comes.
    QFuture<ApiResult> send(const QByteArray& method, const QString& path,
                            const std::optional<QJsonValue>& body = std::nullopt);

    QFuture<AuthOutcome> signUp(const QString& email, const QString& password);
    QFuture<AuthOutcome> logIn(const QString& email, const QString& password);
    QFuture<std::optional<AuthUser>> me();
    // Always completes; failures are swallowed.
    QFuture<void> logOut();
    QFuture<std::optional<SessionTokens>> exchangeOAuthCode(const QString& code, const QString& verifier);
    QUrl oauthStartUri(const QString& provider, const QString& appState, const QString& codeChallenge) const;
    QFuture<std::optional<bool>> getOnboardingComplete();
    QFuture<bool> setOnboardingComplete(int dailyGoalMinutes, const std::optional<QString>& learningGoal);
    QFuture<bool> deleteAccount(const QString& typedEmail);
    QFuture<std::optional<QList<PathProgressState>>> syncPathProgress(const QList<PathProgressState>& states);
    QFuture<void> postUsage(const UsageHeartbeat& heartbeat);
    QFuture<bool> postActivity(const QList<ActivityEvent>& events);
    QFuture<bool> postPronunciationFeedback(const QJsonObject& report);

    // The raw reply of one request, with the generation it belongs to.
    struct Reply {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
        std::uint64_t generation = 0;
    };

    // The session token in a set-cookie header text, or none (exposed for tests).
    static std::optional<QString> sessionFromSetCookie(const QString& header);
    // The message for a failed reply (exposed for tests).
    static QString errorMessage(const Reply& reply);
    // The decoded body; none when empty or not JSON. Throws AccountFormatException for a body
    // that is not valid text in its charset.
    static std::optional<QJsonValue> decode(const Reply& reply);

  private:
    QFuture<Reply> send_(const QByteArray& method, const QString& path,
                         const std::optional<QJsonValue>& body);
    void setSession(const std::optional<SessionTokens>& tokens);
    bool isCurrent(const Reply& reply) const { return reply.generation == generation_; }
    void clearSessionForCurrent(const Reply& reply);
    AuthOutcome authOutcome(const Reply& reply) const;

    AccountApiConfig config_;
    SessionChanged onSessionChanged_;
    Clock* clock_;
    QNetworkAccessManager* manager_;
    std::optional<SessionTokens> session_;
    std::uint64_t generation_ = 0;
    std::optional<QString> lastDeleteError_;
};

}  // namespace tarvello::app
