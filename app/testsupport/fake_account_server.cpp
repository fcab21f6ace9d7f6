#include "testsupport/fake_account_server.hpp"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <utility>

namespace tarvello::testsupport {

namespace {

HttpRoute json(int status, const QJsonObject& body) {
    HttpRoute route = HttpRoute::answer(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
    route.contentType = "application/json; charset=utf-8";
    return route;
}

QJsonObject bodyOf(const HttpRequestRecord& request) {
    return QJsonDocument::fromJson(request.body).object();
}

}  // namespace

FakeAccountServer::FakeAccountServer(LocalHttpServer& server) : server_(&server) {
    const auto on = [this](const char* method, const QString& path, auto answer) {
        server_->setHandler(method, path, [this, path, answer](const HttpRequestRecord& r) {
            int delay = 0;
            {
                QMutexLocker lock(&mutex_);
                if (auto held = held_.find(path); held != held_.end() && !held->isEmpty())
                    return held->takeFirst();
                delay = delays_.value(path);
                if (const int status = failures_.value(path); status != 0) {
                    HttpRoute failed = json(status, {{"error", "failed"}});
                    failed.delayMs = delay;
                    return failed;
                }
            }
            HttpRoute route = answer(r);
            route.delayMs = delay;
            return route;
        });
    };
    on("POST", "/api/auth/signup", [this](const HttpRequestRecord& r) {
        const QJsonObject b = bodyOf(r);
        QMutexLocker lock(&mutex_);
        const QString email = b.value("email").toString();
        if (users_.contains(email)) return json(409, {{"message", "An account with this e-mail exists."}});
        users_.insert(
            email,
            {QStringLiteral("u-%1").arg(users_.size() + 1), email, b.value("password").toString(), {}});
        return json(202, {{"status", "verification_sent"}});
    });
    on("POST", "/api/auth/login", [this](const HttpRequestRecord& r) {
        const QJsonObject b = bodyOf(r);
        QMutexLocker lock(&mutex_);
        const auto it = users_.find(b.value("email").toString());
        if (it == users_.end() || it->password != b.value("password").toString())
            return json(401, {{"message", "Invalid e-mail or password."}});
        return userReply(*it, newToken());
    });
    on("GET", "/api/auth/me", [this](const HttpRequestRecord& r) {
        QMutexLocker lock(&mutex_);
        if (const auto user = sessionUser(r)) return userReply(*user, QString());
        return json(401, {{"message", "Not signed in."}});
    });
    on("POST", "/api/auth/logout", [this](const HttpRequestRecord& r) {
        QMutexLocker lock(&mutex_);
        const QRegularExpressionMatch m = QRegularExpression("better-auth\\.session_token=([^;\\s]+)")
                                              .match(QString::fromUtf8(r.header("cookie")));
        if (m.hasMatch()) tokens_.remove(m.captured(1));
        HttpRoute route = json(200, {{"ok", true}});
        route.headers.append({QByteArray("Set-Cookie"),
                              QByteArray("better-auth.session_token=; Max-Age=0; Path=/; HttpOnly")});
        return route;
    });
    for (const char* provider : {"google", "apple"}) {
        const QString name = QString::fromLatin1(provider);
        on("GET", "/api/auth/" + name + "/start", [this, name](const HttpRequestRecord& r) {
            const QUrlQuery q(QUrl(r.path).query());
            QMutexLocker lock(&mutex_);
            if (q.queryItemValue("client") != u"desktop" || q.queryItemValue("code_challenge").isEmpty())
                return json(400, {{"error", "bad_request"}});
            const QString code = QStringLiteral("code-%1").arg(++counter_);
            codes_.insert(code, q.queryItemValue("code_challenge"));
            codeEmail_.insert(code, oauthEmail_);
            QUrl link(QStringLiteral("tarvello://auth"));
            QUrlQuery back;
            back.addQueryItem("code", code);
            back.addQueryItem("app_state", q.queryItemValue("app_state", QUrl::FullyDecoded));
            back.addQueryItem("provider", name);
            link.setQuery(back);
            return HttpRoute::redirect(link.toString(QUrl::FullyEncoded));
        });
    }
    on("POST", "/api/auth/oauth/exchange", [this](const HttpRequestRecord& r) {
        const QJsonObject b = bodyOf(r);
        QMutexLocker lock(&mutex_);
        const QString code = b.value("code").toString();
        if (!codes_.contains(code) || codes_.value(code) != challengeOf(b.value("verifier").toString()))
            return json(400, {{"error", "invalid_grant"}});
        const QString email = codeEmail_.take(code);
        codes_.remove(code);
        if (!users_.contains(email)) return json(400, {{"error", "no_user"}});
        const QString token = newToken();
        tokens_.insert(token, email);
        return json(200, {{"session", token}});
    });
    on("GET", "/api/account/onboarding", [this](const HttpRequestRecord& r) {
        QMutexLocker lock(&mutex_);
        if (!sessionUser(r)) return json(401, {});
        return json(200, {{"complete", onboarding_}});
    });
    on("PUT", "/api/account/onboarding", [this](const HttpRequestRecord& r) {
        QMutexLocker lock(&mutex_);
        if (!sessionUser(r)) return json(401, {});
        onboarding_ = bodyOf(r).value("complete").toBool();
        return json(200, {{"ok", true}});
    });
    on("POST", "/api/account/danger/delete", [this](const HttpRequestRecord& r) {
        QMutexLocker lock(&mutex_);
        const auto user = sessionUser(r);
        if (!user) return json(401, {{"error", "unauthorized"}});
        if (bodyOf(r).value("typedEmail").toString() != user->email)
            return json(400, {{"error", "email_mismatch"}});
        users_.remove(user->email);
        return json(200, {{"ok", true}});
    });
    // Path progress: the union of every device's completed steps per path.
    on("POST", "/api/account/path-progress", [this](const HttpRequestRecord& r) {
        QMutexLocker lock(&mutex_);
        const auto user = sessionUser(r);
        if (!user) return json(401, {});
        auto& paths = paths_[user->email];
        QHash<QString, QJsonObject> states;
        for (const QJsonValue& v : bodyOf(r).value("paths").toArray()) {
            const QJsonObject p = v.toObject();
            const QString key = p.value("l2Code").toString() + '\n' + p.value("scenarioId").toString() +
                                '\n' + p.value("level").toString();
            for (const QJsonValue& id : p.value("completedStepIds").toArray())
                paths[key].insert(id.toString());
            states.insert(key, p);
        }
        QJsonArray out;
        for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
            QJsonObject p = states.value(it.key());
            const QStringList parts = it.key().split('\n');
            p.insert("l2Code", parts.value(0));
            p.insert("scenarioId", parts.value(1));
            p.insert("level", parts.value(2));
            QStringList ids(it.value().cbegin(), it.value().cend());
            ids.sort();
            p.insert("completedStepIds", QJsonArray::fromStringList(ids));
            if (!p.contains("stepNumber")) p.insert("stepNumber", 0);
            if (!p.contains("totalSteps")) p.insert("totalSteps", 0);
            out.append(p);
        }
        return json(200, {{"paths", out}});
    });
    // The learner-data sync: the pushed records stored, then one page after the cursor.
    on("POST", "/api/account/sync", [this](const HttpRequestRecord& r) {
        QMutexLocker lock(&mutex_);
        const auto user = sessionUser(r);
        if (!user) return json(401, {{"error", "unauthorized"}});
        const QJsonObject b = bodyOf(r);
        ++syncExchanges_;
        lastSync_ = b;
        for (const QJsonValue& v : b.value("records").toArray()) storeSync(user->email, v.toObject());
        const QDateTime since = QDateTime::fromString(b.value("since").toString(), Qt::ISODateWithMs);
        const qint64 sinceMs = since.isValid() ? since.toMSecsSinceEpoch() : 0;
        const QString sinceId = b.value("sinceSyncId").toString();
        const int limit = std::max(1, b.value("limit").toInt(500));
        QList<SyncRecord> after;
        for (const SyncRecord& rec : sync_.value(user->email)) {
            const QString id = rec.record.value("syncId").toString();
            if (rec.updatedAtMs > sinceMs || (rec.updatedAtMs == sinceMs && id > sinceId)) after.append(rec);
        }
        std::sort(after.begin(), after.end(), [](const SyncRecord& a, const SyncRecord& b) {
            return std::pair(a.updatedAtMs, a.record.value("syncId").toString()) <
                   std::pair(b.updatedAtMs, b.record.value("syncId").toString());
        });
        QJsonArray rows;
        qint64 atMs = sinceMs;
        QString atId = sinceId;
        for (int i = 0; i < after.size() && i < limit; ++i) {
            rows.append(after[i].record);
            atMs = after[i].updatedAtMs;
            atId = after[i].record.value("syncId").toString();
        }
        const QJsonObject cursor{
            {"updatedAt", QDateTime::fromMSecsSinceEpoch(atMs, Qt::UTC).toString(Qt::ISODateWithMs)},
            {"syncId", atId}};
        return json(200,
                    {{"ok", true}, {"rows", rows}, {"cursor", cursor}, {"hasMore", after.size() > limit}});
    });
    for (const char* path : {"/api/account/usage", "/api/account/activity"})
        on("POST", QString::fromLatin1(path), [](const HttpRequestRecord&) {
            return json(200, {{"ok", true}});
        });
    on("POST", "/api/pronunciation-feedback/reports", [this](const HttpRequestRecord& r) {
        QMutexLocker lock(&mutex_);
        if (!sessionUser(r)) return json(401, {});
        feedback_.append(bodyOf(r));
        return json(200, {{"ok", true}});
    });
}

void FakeAccountServer::storeSync(const QString& email, const QJsonObject& record) {
    const QString key = record.value("kind").toString() + ':' + record.value("syncId").toString();
    auto& records = sync_[email];
    const auto it = records.constFind(key);
    if (it != records.cend() &&
        it->record.value("revision").toDouble() >= record.value("revision").toDouble())
        return;
    records.insert(key, {record, ++syncClock_});
}

QList<FakeAccountServer::SyncRecord> FakeAccountServer::syncRecords(const QString& email) const {
    QMutexLocker lock(&mutex_);
    QList<SyncRecord> out = sync_.value(email).values();
    std::sort(out.begin(), out.end(), [](const SyncRecord& a, const SyncRecord& b) {
        return std::pair(a.updatedAtMs, a.record.value("syncId").toString()) <
               std::pair(b.updatedAtMs, b.record.value("syncId").toString());
    });
    return out;
}

void FakeAccountServer::putSyncRecord(const QString& email, const QJsonObject& record) {
    QMutexLocker lock(&mutex_);
    storeSync(email, record);
}

int FakeAccountServer::syncExchanges() const {
    QMutexLocker lock(&mutex_);
    return syncExchanges_;
}

QJsonObject FakeAccountServer::lastSyncRequest() const {
    QMutexLocker lock(&mutex_);
    return lastSync_;
}

void FakeAccountServer::setSyncClock(qint64 ms) {
    QMutexLocker lock(&mutex_);
    syncClock_ = ms;
}

QString FakeAccountServer::challengeOf(const QString& verifier) {
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString FakeAccountServer::browserLink(const QUrl& start, int timeoutMs) {
    QNetworkAccessManager manager;
    QNetworkRequest request(start);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    const QString link = reply->isFinished() ? QString::fromUtf8(reply->rawHeader("Location")) : QString();
    reply->deleteLater();
    return link;
}

void FakeAccountServer::addUser(User user) {
    QMutexLocker lock(&mutex_);
    users_.insert(user.email, std::move(user));
}

void FakeAccountServer::setOAuthUser(const QString& email) {
    QMutexLocker lock(&mutex_);
    oauthEmail_ = email;
}

QStringList FakeAccountServer::issuedTokens() const {
    QMutexLocker lock(&mutex_);
    return issued_;
}

void FakeAccountServer::revokeAll() {
    QMutexLocker lock(&mutex_);
    tokens_.clear();
}

bool FakeAccountServer::onboardingComplete() const {
    QMutexLocker lock(&mutex_);
    return onboarding_;
}

void FakeAccountServer::setOnboardingComplete(bool complete) {
    QMutexLocker lock(&mutex_);
    onboarding_ = complete;
}

QList<QJsonObject> FakeAccountServer::feedback() const {
    QMutexLocker lock(&mutex_);
    return feedback_;
}

void FakeAccountServer::failPath(const QString& path, int status) {
    QMutexLocker lock(&mutex_);
    failures_.insert(path, status);
}

void FakeAccountServer::holdNext(const QString& path, HttpRoute held) {
    QMutexLocker lock(&mutex_);
    held_[path].append(std::move(held));
}

void FakeAccountServer::delayPath(const QString& path, int ms) {
    QMutexLocker lock(&mutex_);
    delays_.insert(path, ms);
}

QString FakeAccountServer::newToken() {
    const int n = ++counter_;
    const QString token =
        QStringLiteral("tok-%1-%2")
            .arg(n)
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(QByteArray::number(n), QCryptographicHash::Md5).toHex().left(12)));
    issued_ << token;
    return token;
}

HttpRoute FakeAccountServer::userReply(const User& user, const QString& token) {
    QJsonObject body{{"id", user.id}, {"email", user.email}};
    if (!user.firstName.isEmpty()) body.insert("firstName", user.firstName);
    HttpRoute route = json(200, body);
    if (!token.isEmpty()) {
        tokens_.insert(token, user.email);
        route.headers.append({QByteArray("Set-Cookie"), "better-auth.session_token=" + token.toUtf8() +
                                                            "; Path=/; HttpOnly; SameSite=Lax"});
    }
    return route;
}

std::optional<FakeAccountServer::User> FakeAccountServer::sessionUser(const HttpRequestRecord& r) const {
    const QRegularExpressionMatch m = QRegularExpression("(?:^|;\\s*)better-auth\\.session_token=([^;\\s]+)")
                                          .match(QString::fromUtf8(r.header("cookie")));
    if (!m.hasMatch()) return std::nullopt;
    const QString email = tokens_.value(m.captured(1));
    if (email.isEmpty() || !users_.contains(email)) return std::nullopt;
    return users_.value(email);
}

}  // namespace tarvello::testsupport
