#pragma once
// A stand-in for the maker's account server on the local HTTP server: every path the App's
// account client speaks, with users, sessions (cookies), the desktop OAuth start (302 to a
// "tarvello://auth" link) and its exchange, which checks the PKCE verifier against the
// challenge (base64url of its SHA-256). Test-only code; thread-safe (the server may run
// on a thread of its own).

#include "testsupport/local_http_server.hpp"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QUrl>

namespace tarvello::testsupport {

class FakeAccountServer {
  public:
    struct User {
        QString id;
        QString email;
        QString password;
        QString firstName;
    };

    // Installs its handlers on `server`, which outlives it.
    explicit FakeAccountServer(LocalHttpServer& server);

    void addUser(User user);
    // Who signs in through the browser ("google" and "apple" alike).
    void setOAuthUser(const QString& email);
    // The session tokens handed out so far, newest last.
    QStringList issuedTokens() const;
    void revokeAll();
    bool onboardingComplete() const;
    void setOnboardingComplete(bool complete);
    // The reports accepted at /api/pronunciation-feedback/reports.
    QList<QJsonObject> feedback() const;
    // A status every request of `path` gets instead of its usual answer; 0 for none.
    void failPath(const QString& path, int status);
    // Answers of `path` wait this long before their status line; 0 for none.
    void delayPath(const QString& path, int ms);
    // The next request of `path` gets `held` (a route that waits, or whose body stops) and is
    // not taken in: what it carried is never stored.
    void holdNext(const QString& path, HttpRoute held);

    // The learner-data sync's record store: per user the highest revision of each kind and
    // id, stamped with the server's time of the change; pulls run in (time, id) order.
    struct SyncRecord {
        QJsonObject record;  // {kind, syncId, revision, deleted, payload}
        qint64 updatedAtMs = 0;
    };
    // The records of the user of `email`, in cursor order.
    QList<SyncRecord> syncRecords(const QString& email) const;
    // A record stored as if another device had pushed it.
    void putSyncRecord(const QString& email, const QJsonObject& record);
    // The number of sync exchanges answered so far, and the body of the last one.
    int syncExchanges() const;
    QJsonObject lastSyncRequest() const;
    // The server's clock of sync changes (ms since the epoch); each change moves it on.
    void setSyncClock(qint64 ms);

    static QString challengeOf(const QString& verifier);
    // The browser's part of a desktop sign-in: fetches the start address with redirects
    // off and answers the "Location" it is sent to (the app's link); empty on failure.
    // Waits in a local event loop of its own, at most `timeoutMs`.
    static QString browserLink(const QUrl& start, int timeoutMs = 10000);

  private:
    HttpRoute userReply(const User& user, const QString& token);
    std::optional<User> sessionUser(const HttpRequestRecord& request) const;
    QString newToken();

    LocalHttpServer* server_;
    mutable QMutex mutex_;
    QHash<QString, User> users_;      // by e-mail
    QHash<QString, QString> tokens_;  // token -> e-mail
    QStringList issued_;
    QHash<QString, QString> codes_;      // code -> challenge
    QHash<QString, QString> codeEmail_;  // code -> e-mail
    QString oauthEmail_;
    bool onboarding_ = false;
    QList<QJsonObject> feedback_;
    QHash<QString, int> failures_;
    QHash<QString, int> delays_;
    QHash<QString, QList<HttpRoute>> held_;
    int counter_ = 0;
    void storeSync(const QString& email, const QJsonObject& record);
    QHash<QString, QHash<QString, SyncRecord>> sync_;      // e-mail -> kind:syncId -> record
    QHash<QString, QHash<QString, QSet<QString>>> paths_;  // e-mail -> path key -> step ids
    int syncExchanges_ = 0;
    QJsonObject lastSync_;
    qint64 syncClock_ = 1'760'000'000'000;
};

}  // namespace tarvello::testsupport
