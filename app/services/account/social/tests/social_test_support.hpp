#pragma once
// Test support for the social features: scripted answers of the social API beside the fake
// account server on the local HTTP server, a small stateful social server for the screens
// and the whole application, and a client with a session on it. Test-only code.

#include <QCoreApplication>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

#include <type_traits>

#include "services/account/signin/account_api.hpp"
#include "testsupport/local_http_server.hpp"

namespace tarvello::app::socialtest {

using testsupport::HttpRequestRecord;
using testsupport::HttpRoute;
using testsupport::LocalHttpServer;

inline HttpRoute jsonRoute(int status, const QByteArray& body = {}) {
    HttpRoute route = HttpRoute::answer(status, body);
    route.contentType =
        body.isEmpty() ? QByteArray("text/plain") : QByteArray("application/json; charset=utf-8");
    return route;
}

inline HttpRoute jsonRoute(int status, const QJsonObject& body) {
    return jsonRoute(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

inline QJsonObject bodyOf(const HttpRequestRecord& r) {
    return QJsonDocument::fromJson(r.body).object();
}

// Runs the event loop until `future` is done; its result, or its failure rethrown.
template <class T>
T settle(QFuture<T> future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    future.waitForFinished();
    if constexpr (!std::is_void_v<T>) return future.result();
}

// "METHOD path" of every social request the server saw, in order.
inline QStringList socialCalls(const LocalHttpServer& server) {
    QStringList out;
    for (const HttpRequestRecord& r : server.requests())
        if (r.path.startsWith(u"/api/social/")) out << QString::fromLatin1(r.method) + u' ' + r.path;
    return out;
}

// A social server with state: a profile once a handle is saved, partners, requests and
// invitations. `unavailable` answers 503 to everything; `brokenInvites` answers invitation
// creation with a body that is not valid UTF-8 (a reply the client cannot read).
class FakeSocialServer {
  public:
    explicit FakeSocialServer(LocalHttpServer& server) {
        const auto on = [this, &server](const char* method, const QString& path, auto answer) {
            server.setHandler(method, path, [this, answer](const HttpRequestRecord& r) {
                QMutexLocker lock(&mutex_);
                if (unavailable_) return jsonRoute(503);
                return answer(r);
            });
        };
        on("GET", "/api/social/overview",
           [this](const HttpRequestRecord&) { return jsonRoute(200, overviewJson()); });
        on("PUT", "/api/social/profile", [this](const HttpRequestRecord& r) {
            const QJsonObject b = bodyOf(r);
            const QString handle = b.value("handle").toString(profile_.value("handle").toString());
            if (handle == u"taken") return jsonRoute(409, QJsonObject{{"error", "handle_taken"}});
            if (profile_.isEmpty())
                profile_ = {{"avatarColor", "teal"}, {"visibility", "friends"}, {"shareRhythm", true}};
            for (auto it = b.begin(); it != b.end(); ++it) profile_.insert(it.key(), it.value());
            return jsonRoute(200, QJsonObject{{"profile", profile_}});
        });
        on("POST", "/api/social/friends/request", [this](const HttpRequestRecord& r) {
            const QString handle = bodyOf(r).value("handle").toString();
            if (handle == u"nobody") return jsonRoute(404, QJsonObject{{"error", "not_found"}});
            outgoing_.append(QJsonObject{{"handle", handle}, {"displayName", handle}});
            return jsonRoute(200, QJsonObject{{"outcome", "requested"}});
        });
        for (const char* p :
             {"/api/social/friends/accept", "/api/social/friends/remove", "/api/social/friends/block"})
            on("POST", QString::fromLatin1(p), [this, p](const HttpRequestRecord& r) {
                const QString handle = bodyOf(r).value("handle").toString();
                const auto drop = [&handle](QJsonArray& list) {
                    for (qsizetype i = list.size() - 1; i >= 0; --i)
                        if (list.at(i).toObject().value("handle").toString() == handle) list.removeAt(i);
                };
                if (QByteArray(p).endsWith("accept")) {
                    for (const QJsonValue& v : incoming_)
                        if (v.toObject().value("handle").toString() == handle) friends_.append(v);
                }
                drop(incoming_);
                drop(outgoing_);
                if (!QByteArray(p).endsWith("accept")) drop(friends_);
                return jsonRoute(200, QJsonObject{});
            });
        on("POST", "/api/social/invites", [this](const HttpRequestRecord& r) {
            if (brokenInvites_) {
                HttpRoute broken = HttpRoute::answer(200, QByteArray("{\"invite\": \"\xff\xfe\"}"));
                broken.contentType = "application/json; charset=utf-8";
                return broken;
            }
            if (dailyLimit_) return jsonRoute(409, QJsonObject{{"error", "daily_limit"}});
            const QJsonObject b = bodyOf(r);
            const QString code = QStringLiteral("CODE%1").arg(++minted_);
            QJsonObject invite{
                {"code", code},
                {"url", inviteUrl_.isEmpty() ? QStringLiteral("https://tarvello.app/i/") + code : inviteUrl_},
                {"status", "live"},
                {"expiresAt", "2027-01-20T10:00:00Z"}};
            if (b.contains("note")) invite.insert("note", b.value("note"));
            invites_.prepend(invite);
            allowance_.insert("remaining", allowance_.value("remaining").toInt() - 1);
            return jsonRoute(201, QJsonObject{{"invite", invite},
                                              {"allowance", allowance_},
                                              {"delivery", !b.contains("email") ? "skipped"
                                                           : mailFails_         ? "failed"
                                                                                : "sent"}});
        });
        on("POST", "/api/social/invites/redeem", [](const HttpRequestRecord& r) {
            const QString code = bodyOf(r).value("code").toString();
            if (code == u"OLD") return jsonRoute(410, QJsonObject{{"error", "expired"}});
            if (code != u"GOOD") return jsonRoute(404, QJsonObject{{"error", "not_found"}});
            return jsonRoute(200, QJsonObject{{"inviter", QJsonObject{{"handle", "mia"}}}});
        });
        for (int i = 1; i <= 9; ++i) allowWithdrawal(server, QStringLiteral("CODE%1").arg(i));
    }

    // Withdrawals come as DELETE of /api/social/invites/<code>: one route per code minted.
    void allowWithdrawal(LocalHttpServer& server, const QString& code) {
        server.setHandler("DELETE", QStringLiteral("/api/social/invites/") + code,
                          [this, code](const HttpRequestRecord&) {
                              QMutexLocker lock(&mutex_);
                              if (unavailable_) return jsonRoute(503);
                              for (qsizetype i = 0; i < invites_.size(); ++i) {
                                  QJsonObject o = invites_.at(i).toObject();
                                  if (o.value("code").toString() == code) {
                                      o.insert("status", "revoked");
                                      invites_.replace(i, o);
                                  }
                              }
                              return jsonRoute(200, QJsonObject{});
                          });
    }

    void setProfile(const QJsonObject& profile) {
        with([&] { profile_ = profile; });
    }
    void setSuggestion(const QJsonObject& suggestion) {
        with([&] { suggestion_ = suggestion; });
    }
    void setFriends(const QJsonArray& friends) {
        with([&] { friends_ = friends; });
    }
    void setIncoming(const QJsonArray& incoming) {
        with([&] { incoming_ = incoming; });
    }
    void setInvites(const QJsonArray& invites) {
        with([&] { invites_ = invites; });
    }
    void setAllowance(const QJsonObject& allowance) {
        with([&] { allowance_ = allowance; });
    }
    void setOwnWeek(const QJsonObject& week) {
        with([&] { ownWeek_ = week; });
    }
    void setUnavailable(bool on) {
        with([&] { unavailable_ = on; });
    }
    void setBrokenInvites(bool on) {
        with([&] { brokenInvites_ = on; });
    }
    void setMailFails(bool on) {
        with([&] { mailFails_ = on; });
    }
    void setDailyLimit(bool on) {
        with([&] { dailyLimit_ = on; });
    }
    void setInviteUrl(const QString& url) {
        with([&] { inviteUrl_ = url; });
    }
    QJsonObject profile() const {
        QMutexLocker lock(&mutex_);
        return profile_;
    }

  private:
    template <typename F>
    void with(F f) {
        QMutexLocker lock(&mutex_);
        f();
    }
    QJsonObject overviewJson() const {
        QJsonObject o{{"allowance", allowance_},
                      {"friends", friends_},
                      {"requests", QJsonObject{{"incoming", incoming_}, {"outgoing", outgoing_}}},
                      {"invites", invites_},
                      {"week", QJsonObject{{"startDay", "2026-12-14"}, {"self", ownWeek_}}}};
        if (!profile_.isEmpty()) o.insert("profile", profile_);
        if (!suggestion_.isEmpty()) o.insert("suggestion", suggestion_);
        return o;
    }

    mutable QMutex mutex_;
    QJsonObject profile_, suggestion_;
    QJsonObject allowance_{
        {"remaining", 3},
        {"granted", 5},
        {"spent", 2},
        {"canCreateNow", true},
        {"progress", QJsonArray{QJsonObject{
                         {"reason", "rhythm"},
                         {"currentDays", 2},
                         {"requiredDays", 5},
                         {"amount", 2},
                         {"todayQualified", true},
                         {"qualifiedDay", QJsonObject{{"minPracticeMinutes", 10}, {"minExercises", 3}}}}}}};
    QJsonObject ownWeek_{{"minutes", 30}, {"exercises", 12}, {"activeDays", 4}};
    QJsonArray friends_, incoming_, outgoing_, invites_;
    QString inviteUrl_;
    bool unavailable_ = false, brokenInvites_ = false, dailyLimit_ = false, mailFails_ = false;
    int minted_ = 0;
};

}  // namespace tarvello::app::socialtest
