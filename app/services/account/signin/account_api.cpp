#include "services/account/signin/account_api.hpp"
#include "util/core/then_on.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

#ifndef TARVELLO_ACCOUNT_ORIGIN
#define TARVELLO_ACCOUNT_ORIGIN ""
#endif

namespace tarvello::app {

namespace {

// The session travels only in the cookie header the client writes itself: nothing is kept
// or sent again behind its back.
class NoCookieJar final : public QNetworkCookieJar {
  public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

std::optional<QString> textOf(const QJsonValue& value) {
    if (value.isString()) return value.toString();
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    throw AccountFormatException("AuthUser: a name is not text");
}

}  // namespace

QString AccountApiConfig::effectiveOrigin() const {
    static const QRegularExpression trailing(QStringLiteral("/+$"));
    return origin.trimmed().remove(trailing);
}

QUrl AccountApiConfig::endpoint(const QString& path) const {
    return QUrl(effectiveOrigin() + path);
}

AccountApiConfig AccountApiConfig::fromEnvironment() {
    AccountApiConfig config;
    config.origin = QString::fromUtf8(TARVELLO_ACCOUNT_ORIGIN);
    if (qEnvironmentVariableIsSet("TARVELLO_ACCOUNT_ORIGIN"))
        config.origin = qEnvironmentVariable("TARVELLO_ACCOUNT_ORIGIN");
    return config;
}

std::optional<AuthUser> AuthUser::tryParse(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    if (!o.value(u"id").isString() || !o.value(u"email").isString()) return std::nullopt;
    return AuthUser{o.value(u"id").toString(), o.value(u"email").toString(), textOf(o.value(u"firstName")),
                    textOf(o.value(u"lastName"))};
}

QJsonObject AuthUser::toJson() const {
    QJsonObject o{{"id", id}, {"email", email}};
    if (firstName) o.insert(QStringLiteral("firstName"), *firstName);
    if (lastName) o.insert(QStringLiteral("lastName"), *lastName);
    return o;
}

AccountNetworkException::AccountNetworkException(const QString& message)
    : std::runtime_error(("AccountNetworkException: " + message).toStdString()), message_(message) {}

QJsonObject UsageHeartbeat::toJson() const {
    return {{"appVersion", appVersion},
            {"channel", channel},
            {"platform", platform},
            {"firstCaptureCompleted", firstCaptureCompleted},
            {"captureCount", captureCount}};
}

QJsonObject PathProgressState::toJson() const {
    QStringList steps(completedStepIds.begin(), completedStepIds.end());
    std::sort(steps.begin(), steps.end());
    return {{"l2Code", l2Code},         {"scenarioId", scenarioId},
            {"level", level},           {"completedStepIds", QJsonArray::fromStringList(steps)},
            {"stepNumber", stepNumber}, {"totalSteps", totalSteps}};
}

PathProgressState PathProgressState::fromJson(const QJsonObject& json) {
    const auto text = [&](const char* key) {
        const QJsonValue v = json.value(QLatin1String(key));
        if (!v.isString())
            throw AccountFormatException(std::string("PathProgressState: ") + key + " is not text");
        return v.toString();
    };
    const auto number = [&](const char* key) {
        const QJsonValue v = json.value(QLatin1String(key));
        if (!v.isDouble())
            throw AccountFormatException(std::string("PathProgressState: ") + key + " is not a number");
        return static_cast<int>(v.toDouble());
    };
    PathProgressState s;
    s.l2Code = text("l2Code");
    s.scenarioId = text("scenarioId");
    s.level = text("level");
    for (const QJsonValue& item : json.value(u"completedStepIds").toArray())
        if (item.isString() && !item.toString().isEmpty()) s.completedStepIds.insert(item.toString());
    s.stepNumber = number("stepNumber");
    s.totalSteps = number("totalSteps");
    return s;
}

QJsonObject ActivityEvent::toJson() const {
    QJsonObject o{{"syncId", syncId},
                  {"kind", kind},
                  {"at", at.toUTC().toString(Qt::ISODateWithMs)},
                  {"appVersion", appVersion}};
    if (payload) o.insert(QStringLiteral("payload"), *payload);
    return o;
}

AccountApiClient::AccountApiClient(AccountApiConfig config, SessionChanged onSessionChanged, Clock& clock,
                                   QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      onSessionChanged_(std::move(onSessionChanged)),
      clock_(&clock),
      manager_(new QNetworkAccessManager(this)) {
    manager_->setCookieJar(new NoCookieJar(manager_));
    // A redirect would carry the session cookie to wherever it points.
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

AccountApiClient::~AccountApiClient() = default;

void AccountApiClient::restoreSession(const std::optional<SessionTokens>& tokens) {
    if (tokens == session_) return;
    session_ = tokens;
    ++generation_;
}

void AccountApiClient::setSession(const std::optional<SessionTokens>& tokens) {
    if (tokens == session_) return;
    session_ = tokens;
    ++generation_;
    if (onSessionChanged_) onSessionChanged_(session_);
}

void AccountApiClient::clearSessionForCurrent(const Reply& reply) {
    if (isCurrent(reply)) setSession(std::nullopt);
}

std::optional<QString> AccountApiClient::sessionFromSetCookie(const QString& header) {
    static const QRegularExpression cookie(
        QStringLiteral(R"((?:^|[;,\s])(?:__Secure-)?better-auth\.session_token=([^;,\s]+))"));
    static const QSet<QString> attributes{"path",     "expires", "domain", "samesite",
                                          "httponly", "secure",  "max-age"};
    const QRegularExpressionMatch m = cookie.match(header);
    if (!m.hasMatch()) return std::nullopt;
    const QString value = m.captured(1);
    if (value.isEmpty() || attributes.contains(value.toLower())) return std::nullopt;
    return value;
}

std::optional<QJsonValue> AccountApiClient::decode(const Reply& reply) {
    QByteArray charset = "utf-8";
    for (const QByteArray& part : reply.contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) charset = p.mid(8).trimmed().replace('"', "");
    }
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(reply.body);
    if (decoder.hasError()) throw AccountFormatException("The reply is not valid text in its charset");
    if (text.isEmpty()) return std::nullopt;
    QJsonParseError error;
    // QJsonDocument reads objects and lists only; a bare value is read inside a list.
    const QJsonDocument doc = QJsonDocument::fromJson(("[" + text + "]").toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

QString AccountApiClient::errorMessage(const Reply& reply) {
    std::optional<QJsonValue> json;
    try {
        json = decode(reply);
    } catch (const AccountFormatException&) {
    }
    if (json && json->isObject()) {
        const QJsonObject o = json->toObject();
        QJsonValue v = o.value(u"message");
        if (v.isUndefined() || v.isNull()) v = o.value(u"error");
        if (v.isString() && !v.toString().trimmed().isEmpty()) return v.toString();
    }
    return QStringLiteral("Request failed (%1).").arg(reply.status);
}

AuthOutcome AccountApiClient::authOutcome(const Reply& reply) const {
    if (reply.status == 200) {
        if (const auto json = decode(reply))
            if (auto user = AuthUser::tryParse(*json))
                return AuthOutcome{std::move(user), std::nullopt, false};
    }
    return AuthOutcome{std::nullopt, errorMessage(reply), false};
}

QFuture<AccountApiClient::Reply> AccountApiClient::send_(const QByteArray& method, const QString& path,
                                                         const std::optional<QJsonValue>& body) {
    const std::uint64_t g = generation_;
    QNetworkRequest request(config_.endpoint(path));
    request.setRawHeader("accept", "application/json");
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QByteArray bytes;
    if (body) {
        request.setRawHeader("content-type", "application/json");
        bytes = QJsonDocument(QJsonArray{*body}).toJson(QJsonDocument::Compact);
        bytes = bytes.mid(1, bytes.size() - 2);  // the value without the list around it
    }
    if (session_) {
        const QByteArray token = session_->token.toUtf8();
        request.setRawHeader(
            "cookie", "better-auth.session_token=" + token + "; __Secure-better-auth.session_token=" + token);
    }
    auto promise = std::make_shared<QPromise<Reply>>();
    promise->start();
    QFuture<Reply> future = promise->future();
    if (!request.url().isValid() || request.url().scheme().isEmpty() || request.url().host().isEmpty()) {
        promise->setException(std::make_exception_ptr(AccountNetworkException(
            QStringLiteral("No account server address: ") + request.url().toString())));
        promise->finish();
        return future;
    }
    QNetworkReply* reply = body ? manager_->sendCustomRequest(request, method, bytes)
                                : manager_->sendCustomRequest(request, method);
    struct Flight {
        Subscription limit;
        bool timedOut = false;
    };
    auto flight = std::make_shared<Flight>();
    // The limit covers the status and headers only; a long body may take its time.
    // The timer holds neither the reply nor the flight alive: a client destroyed with requests
    // under way leaves no timer behind that could reach them.
    std::weak_ptr<Flight> weakFlight = flight;
    QPointer<QNetworkReply> guardedReply(reply);
    flight->limit = clock_->startTimer(kRequestTimeoutMs, [weakFlight, guardedReply] {
        const auto f = weakFlight.lock();
        if (!f || !guardedReply) return;
        f->timedOut = true;
        guardedReply->abort();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [flight] { flight->limit.reset(); });
    connect(reply, &QObject::destroyed, [flight] { flight->limit.reset(); });
    connect(reply, &QNetworkReply::finished, this, [this, g, reply, flight, promise] {
        flight->limit.reset();
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (flight->timedOut || !status.isValid()) {
            const QString message =
                flight->timedOut ? QStringLiteral("Request timed out.") : reply->errorString();
            promise->setException(std::make_exception_ptr(AccountNetworkException(message)));
            promise->finish();
            return;
        }
        Reply out;
        out.status = status.toInt();
        out.contentType = reply->rawHeader("content-type");
        out.body = reply->readAll();
        if (generation_ == g) {
            QStringList cookies;
            for (const auto& [name, value] : reply->rawHeaderPairs())
                if (name.compare("set-cookie", Qt::CaseInsensitive) == 0) cookies << QString::fromUtf8(value);
            if (const auto token = sessionFromSetCookie(cookies.join(u',')))
                setSession(SessionTokens{*token});
            out.generation = generation_;
        } else {
            out.generation = g;
        }
        promise->addResult(std::move(out));
        promise->finish();
    });
    return future;
}

QFuture<ApiResult> AccountApiClient::send(const QByteArray& method, const QString& path,
                                          const std::optional<QJsonValue>& body) {
    return thenOn(send_(method, path, body), this, [this](const Reply& r) {
        if (r.status == 401) clearSessionForCurrent(r);
        return ApiResult{r.status, decode(r)};
    });
}

QFuture<AuthOutcome> AccountApiClient::signUp(const QString& email, const QString& password) {
    return thenOn(send_("POST", QStringLiteral("/api/auth/signup"),
                        QJsonObject{{"email", email}, {"password", password}}),
                  this, [this](const Reply& r) {
                      if (r.status == 202) return AuthOutcome{std::nullopt, std::nullopt, true};
                      return authOutcome(r);
                  });
}

QFuture<AuthOutcome> AccountApiClient::logIn(const QString& email, const QString& password) {
    return thenOn(send_("POST", QStringLiteral("/api/auth/login"),
                        QJsonObject{{"email", email}, {"password", password}}),
                  this, [this](const Reply& r) { return authOutcome(r); });
}

QFuture<std::optional<AuthUser>> AccountApiClient::me() {
    return thenOn(send_("GET", QStringLiteral("/api/auth/me"), std::nullopt), this,
                  [this](const Reply& r) -> std::optional<AuthUser> {
                      if (r.status == 401) clearSessionForCurrent(r);
                      if (r.status != 200) return std::nullopt;
                      const auto json = decode(r);
                      return json ? AuthUser::tryParse(*json) : std::nullopt;
                  });
}

QFuture<void> AccountApiClient::logOut() {
    const std::uint64_t g = generation_;
    return thenOn(send_("POST", QStringLiteral("/api/auth/logout"), std::nullopt), this,
                  [this, g](QFuture<Reply> done) {
                      try {
                          const Reply r = done.result();
                          if (isCurrent(r)) setSession(std::nullopt);
                      } catch (...) {
                          if (generation_ == g) setSession(std::nullopt);
                      }
                  });
}

QFuture<std::optional<SessionTokens>> AccountApiClient::exchangeOAuthCode(const QString& code,
                                                                          const QString& verifier) {
    return thenOn(send_("POST", QStringLiteral("/api/auth/oauth/exchange"),
                        QJsonObject{{"code", code}, {"verifier", verifier}}),
                  this, [](const Reply& r) -> std::optional<SessionTokens> {
                      if (r.status != 200) return std::nullopt;
                      const auto json = decode(r);
                      if (!json || !json->isObject())
                          throw AccountFormatException("The exchange reply is not an object");
                      const QJsonValue session = json->toObject().value(u"session");
                      if (!session.isString() || session.toString().isEmpty()) return std::nullopt;
                      return SessionTokens{session.toString()};
                  });
}

QUrl AccountApiClient::oauthStartUri(const QString& provider, const QString& appState,
                                     const QString& codeChallenge) const {
    QUrl url = config_.endpoint(QStringLiteral("/api/auth/%1/start").arg(provider));
    // Each value percent-encoded whole, so a "+" or "&" in it can never read as something else.
    const auto item = [](const char* name, const QString& value) {
        return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
    };
    url.setQuery(QString::fromLatin1(
                     item("next", QStringLiteral("/app")) + '&' + item("client", QStringLiteral("desktop")) +
                     '&' + item("app_state", appState) + '&' + item("code_challenge", codeChallenge)),
                 QUrl::StrictMode);
    return url;
}

QFuture<std::optional<bool>> AccountApiClient::getOnboardingComplete() {
    return thenOn(send_("GET", QStringLiteral("/api/account/onboarding"), std::nullopt), this,
                  [](const Reply& r) -> std::optional<bool> {
                      if (r.status != 200) return std::nullopt;
                      const auto json = decode(r);
                      if (!json || !json->isObject()) return std::nullopt;
                      const QJsonValue complete = json->toObject().value(u"complete");
                      return complete.isBool() && complete.toBool();
                  });
}

QFuture<bool> AccountApiClient::setOnboardingComplete(int dailyGoalMinutes,
                                                      const std::optional<QString>& learningGoal) {
    QJsonObject body{{"complete", true}, {"dailyGoalMinutes", dailyGoalMinutes}};
    body.insert(QStringLiteral("learningGoal"), learningGoal ? QJsonValue(*learningGoal) : QJsonValue());
    return thenOn(send_("PUT", QStringLiteral("/api/account/onboarding"), body), this,
                  [](const Reply& r) { return r.status == 200; });
}

QFuture<bool> AccountApiClient::deleteAccount(const QString& typedEmail) {
    lastDeleteError_.reset();
    return thenOn(
        send_("POST", QStringLiteral("/api/account/danger/delete"), QJsonObject{{"typedEmail", typedEmail}}),
        this, [this](const Reply& r) {
            // A 200 means the account is gone even when another reply renewed the session
            // meanwhile; only dropping the session follows the generation.
            if (r.status == 200) {
                clearSessionForCurrent(r);
                return true;
            }
            std::optional<QJsonValue> json;
            try {
                json = decode(r);
            } catch (const AccountFormatException&) {
            }
            const QJsonValue error =
                json && json->isObject() ? json->toObject().value(u"error") : QJsonValue();
            lastDeleteError_ = error.isString() ? error.toString() : QStringLiteral("delete_failed");
            return false;
        });
}

QFuture<std::optional<QList<PathProgressState>>> AccountApiClient::syncPathProgress(
    const QList<PathProgressState>& states) {
    QJsonArray paths;
    for (const auto& s : states) paths.append(s.toJson());
    return thenOn(send_("POST", QStringLiteral("/api/account/path-progress"), QJsonObject{{"paths", paths}}),
                  this, [this](const Reply& r) -> std::optional<QList<PathProgressState>> {
                      if (r.status == 401 && isCurrent(r)) {
                          setSession(std::nullopt);
                          throw AccountUnauthorizedException();
                      }
                      if (r.status != 200) return std::nullopt;
                      const auto json = decode(r);
                      if (!json || !json->isObject() || !json->toObject().value(u"paths").isArray())
                          return std::nullopt;
                      QList<PathProgressState> out;
                      for (const QJsonValue& item : json->toObject().value(u"paths").toArray()) {
                          if (!item.isObject()) return std::nullopt;
                          try {
                              out.append(PathProgressState::fromJson(item.toObject()));
                          } catch (const AccountFormatException&) {
                              return std::nullopt;
                          }
                      }
                      return out;
                  });
}

QFuture<void> AccountApiClient::postUsage(const UsageHeartbeat& heartbeat) {
    return thenOn(send_("POST", QStringLiteral("/api/account/usage"), heartbeat.toJson()), this,
                  [](const Reply&) {});
}

QFuture<bool> AccountApiClient::postActivity(const QList<ActivityEvent>& events) {
    if (events.isEmpty()) return QtFuture::makeReadyFuture(true);
    QJsonArray list;
    for (const auto& e : events) list.append(e.toJson());
    return thenOn(send_("POST", QStringLiteral("/api/account/activity"), QJsonObject{{"events", list}}), this,
                  [](const Reply& r) { return r.status == 200; });
}

QFuture<bool> AccountApiClient::postPronunciationFeedback(const QJsonObject& report) {
    return thenOn(send_("POST", QStringLiteral("/api/pronunciation-feedback/reports"), report), this,
                  [](const Reply& r) { return r.status == 200; });
}

}  // namespace tarvello::app
