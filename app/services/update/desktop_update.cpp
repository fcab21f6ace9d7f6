#include "services/update/desktop_update.hpp"
#include "util/core/exception_text.hpp"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QPromise>
#include <nlohmann/json.hpp>

#include <memory>

#ifndef TARVELLO_SITE_ORIGIN
#define TARVELLO_SITE_ORIGIN ""
#endif
#ifndef TARVELLO_UPDATE_CHANNEL
#define TARVELLO_UPDATE_CHANNEL "stable"
#endif

Q_LOGGING_CATEGORY(lcDesktopUpdate, "desktop.update")

namespace tarvello::app {
namespace {

constexpr std::int64_t kRequestLimitMs = 10'000;
constexpr std::int64_t kRetryDelayMs = 200;

template <typename T>
QFuture<T> readyFuture(T value) {
    QPromise<T> p;
    p.start();
    p.addResult(std::move(value));
    p.finish();
    return p.future();
}

QString stripTrailingSlashes(QString text) {
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return text;
}

std::optional<QString> textMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QFuture<QByteArray> networkGet(const QUrl& url, Clock& clock) {
    struct Request {
        QPromise<QByteArray> promise;
        Subscription limit;
        bool timedOut = false;
    };
    auto request = std::make_shared<Request>();
    request->promise.start();
    QFuture<QByteArray> future = request->promise.future();
    // A client of its own, closed with the request.
    auto* manager = new QNetworkAccessManager;
    QNetworkRequest get(url);
    get.setRawHeader("Accept", "application/json");
    QNetworkReply* reply = manager->get(get);
    request->limit = clock.startTimer(kRequestLimitMs, [request, reply] {
        request->timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, manager, [request, reply, manager] {
        request->limit.reset();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        const QNetworkReply::NetworkError error = reply->error();
        const QString errorText = reply->errorString();
        reply->deleteLater();
        manager->deleteLater();
        try {
            if (request->timedOut) throw UpdateCheckError("Update check timed out after 10 s", true);
            if (status != 0 && (status < 200 || status > 299))
                throw UpdateCheckError("Update check failed: HTTP " + std::to_string(status), false);
            if (error != QNetworkReply::NoError) throw UpdateCheckError(errorText.toStdString(), true);
            request->promise.addResult(body);
        } catch (...) {
            request->promise.setException(std::current_exception());
        }
        request->promise.finish();
    });
    return future;
}

bool isTransient(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UpdateCheckError& e) {
        return e.transient();
    } catch (...) {
        return false;
    }
}

std::exception_ptr failureOf(QFuture<QByteArray>& done) {
    try {
        done.waitForFinished();
        if (done.resultCount() == 0) throw UpdateCheckError("Update check was abandoned", false);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

}  // namespace

QString DesktopUpdateConfig::origin() const {
    return stripTrailingSlashes(siteOrigin.trimmed());
}

DesktopUpdateConfig DesktopUpdateConfig::forThisBuild() {
    return {QStringLiteral(TARVELLO_UPDATE_CHANNEL), QStringLiteral(TARVELLO_SITE_ORIGIN)};
}

DesktopUpdateConfig DesktopUpdateConfig::forThisDeployment() {
    DesktopUpdateConfig config = forThisBuild();
    if (qEnvironmentVariableIsSet("TARVELLO_SITE_ORIGIN"))
        config.siteOrigin = qEnvironmentVariable("TARVELLO_SITE_ORIGIN").trimmed();
    return config;
}

QString DesktopUpdateResult::messageFor(DesktopUpdateStatus status) {
    switch (status) {
        case DesktopUpdateStatus::current:
            return QStringLiteral("Tarvello is up to date.");
        case DesktopUpdateStatus::updateAvailable:
            return QStringLiteral("A new version of Tarvello is available.");
        case DesktopUpdateStatus::unsupported:
            return QStringLiteral("This build is no longer supported. Please update to continue.");
        case DesktopUpdateStatus::unavailable:
            return QStringLiteral("Update information is temporarily unavailable.");
    }
    return {};
}

DesktopUpdateResult DesktopUpdateResult::unavailable(std::exception_ptr error,
                                                     std::optional<QUrl> checkedUri) {
    DesktopUpdateResult r;
    r.status = DesktopUpdateStatus::unavailable;
    r.message = messageFor(r.status);
    r.error = std::move(error);
    r.checkedUri = std::move(checkedUri);
    return r;
}

QString DesktopUpdateResult::latestLabel() const {
    if (!latestVersion || latestVersion->isEmpty()) return QStringLiteral("latest version");
    if (latestBuild && !latestBuild->isEmpty()) return *latestVersion + QLatin1Char('+') + *latestBuild;
    return *latestVersion;
}

QString currentLabel(const AppVersion& running) {
    return running.build.isEmpty() ? running.version : running.version + QLatin1Char('+') + running.build;
}

DesktopUpdateService::DesktopUpdateService(DesktopUpdateConfig config, AppVersion running, Clock& clock,
                                           HttpGet httpGet)
    : config_(std::move(config)), running_(std::move(running)), clock_(&clock), httpGet_(std::move(httpGet)) {
    if (!httpGet_) httpGet_ = [clock = clock_](const QUrl& url) { return networkGet(url, *clock); };
}

QUrl DesktopUpdateService::requestUrl() const {
    QUrl url(config_.origin() + QStringLiteral("/api/releases/") + config_.channel +
             QStringLiteral("/latest/linux/update-check"));
    url.setQuery(QStringLiteral("version=") + QString::fromLatin1(QUrl::toPercentEncoding(running_.version)) +
                     QStringLiteral("&build=") + QString::fromLatin1(QUrl::toPercentEncoding(running_.build)),
                 QUrl::StrictMode);
    return url;
}

DesktopUpdateResult DesktopUpdateService::resultFromBody(const QByteArray& body) const {
    const nlohmann::json root = nlohmann::json::parse(body.constBegin(), body.constEnd());
    if (!root.is_object()) throw UpdateCheckError("Update check answered no JSON object", false);
    DesktopUpdateResult r;
    const QString status = textMember(root, "status").value_or(QString());
    if (status == QLatin1String("update_available"))
        r.status = DesktopUpdateStatus::updateAvailable;
    else if (status == QLatin1String("unsupported"))
        r.status = DesktopUpdateStatus::unsupported;
    else if (status == QLatin1String("current"))
        r.status = DesktopUpdateStatus::current;
    else
        r.status = DesktopUpdateStatus::unavailable;
    const auto required = root.find("required");
    r.required = (required != root.end() && required->is_boolean() && required->get<bool>()) ||
                 r.status == DesktopUpdateStatus::unsupported;
    r.message = DesktopUpdateResult::messageFor(r.status);
    if (const auto link = textMember(root, "downloadUrl"); link && !link->isEmpty()) {
        if (link->startsWith(QLatin1String("http://")) || link->startsWith(QLatin1String("https://"))) {
            r.downloadUrl = *link;
        } else {
            QString path = *link;
            while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
            r.downloadUrl = config_.origin() + QLatin1Char('/') + path;
        }
    }
    const nlohmann::json latest = root.value("latest", nlohmann::json::object());
    r.latestVersion = textMember(latest, "version");
    r.latestBuild = textMember(latest, "buildNumber");
    const nlohmann::json notes = root.value("notes", nlohmann::json::object());
    r.notesTitle = textMember(notes, "title");
    r.notesBody = textMember(notes, "body");
    return r;
}

QFuture<DesktopUpdateResult> DesktopUpdateService::check() {
    if (config_.origin().isEmpty()) {
        DesktopUpdateResult r;
        r.message = DesktopUpdateResult::messageFor(r.status);
        return readyFuture(r);
    }
    struct Check {
        QPromise<DesktopUpdateResult> promise;
        Subscription pause;
        int attempts = 0;
        std::function<void()> attempt;
    };
    auto check = std::make_shared<Check>();
    check->promise.start();
    QFuture<DesktopUpdateResult> future = check->promise.future();
    const QUrl url = requestUrl();
    const DesktopUpdateService self = *this;
    const auto finish = [](const std::shared_ptr<Check>& check, DesktopUpdateResult result) {
        check->promise.addResult(std::move(result));
        check->promise.finish();
    };
    // The attempt holds its check weakly: the pending request and the retry timer keep it.
    const std::weak_ptr<Check> weak = check;
    check->attempt = [weak, url, self, finish] {
        const std::shared_ptr<Check> check = weak.lock();
        if (!check) return;
        ++check->attempts;
        QFuture<QByteArray> get;
        try {
            get = self.httpGet_(url);
        } catch (...) {
            get = QtFuture::makeExceptionalFuture<QByteArray>(std::current_exception());
        }
        get.then(QtFuture::Launch::Sync, [check, url, self, finish](QFuture<QByteArray> done) {
            std::exception_ptr error = failureOf(done);
            if (!error) {
                try {
                    return finish(check, self.resultFromBody(done.result()));
                } catch (...) {
                    error = std::current_exception();
                }
            }
            if (check->attempts == 1 && isTransient(error)) {
                check->pause = self.clock_->startTimer(kRetryDelayMs, [check] { check->attempt(); });
                return;
            }
            qCWarning(lcDesktopUpdate).noquote()
                << "update-check failed against" << url.toString() << exceptionText(error);
            finish(check, DesktopUpdateResult::unavailable(error, url));
        });
    };
    check->attempt();
    return future;
}

QFuture<bool> openExternalUrl(const QString& text, const QString& opener) {
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // Only web pages: a javascript:, file: or custom-scheme address would hand the
    // desktop's opener something other than a page to show.
    if (trimmed.isEmpty() || !url.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return readyFuture(false);
    return readyFuture(QProcess::startDetached(opener, {url.toString(QUrl::FullyEncoded)}));
}

}  // namespace tarvello::app
