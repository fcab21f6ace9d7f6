#pragma once

// Whether a newer build exists for this platform and channel, asked of the maker's release
// server; and the one way the UI code opens a web address in the default browser.

#include <QFuture>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include "state/app_version.hpp"
#include "util/core/clock.hpp"

namespace tarvello::app {

struct DesktopUpdateConfig {
    QString channel = QStringLiteral("stable");
    QString siteOrigin;  // empty: the account server and the release check are off

    // The origin trimmed, without trailing slashes.
    QString origin() const;
    QString downloadPageUrl() const { return origin() + QStringLiteral("/download"); }
    // TARVELLO_SITE_ORIGIN and TARVELLO_UPDATE_CHANNEL of the build.
    static DesktopUpdateConfig forThisBuild();
    // The build's, with the deployment's TARVELLO_SITE_ORIGIN when set: a release server of its
    // own, or none (an empty value switches the check off). Every asker of releases uses this.
    static DesktopUpdateConfig forThisDeployment();
};

enum class DesktopUpdateStatus { current, updateAvailable, unsupported, unavailable };

struct DesktopUpdateResult {
    DesktopUpdateStatus status = DesktopUpdateStatus::current;
    bool required = false;
    QString message;
    std::optional<QString> downloadUrl, latestVersion, latestBuild, notesTitle, notesBody;
    std::exception_ptr error;
    std::optional<QUrl> checkedUri;

    static QString messageFor(DesktopUpdateStatus status);
    static DesktopUpdateResult unavailable(std::exception_ptr error, std::optional<QUrl> checkedUri);
    QString latestLabel() const;
};

// "Update check failed: HTTP 503", a time-out, a socket error. Transient ones are retried once.
class UpdateCheckError : public std::runtime_error {
  public:
    UpdateCheckError(const std::string& message, bool transient)
        : std::runtime_error(message), transient_(transient) {}
    bool transient() const { return transient_; }

  private:
    bool transient_;
};

class DesktopUpdateService {
  public:
    // Yields the body of a GET, or fails (an UpdateCheckError says whether to retry).
    using HttpGet = std::function<QFuture<QByteArray>(const QUrl&)>;

    // Without `httpGet`, a GET with its own network client per request, "Accept:
    // application/json" and a 10 s limit for the whole request on `clock`.
    DesktopUpdateService(DesktopUpdateConfig config, AppVersion running, Clock& clock, HttpGet httpGet = {});

    // Never fails: every failure becomes the unavailable result.
    QFuture<DesktopUpdateResult> check();
    // <origin>/api/releases/<channel>/latest/linux/update-check?version=…&build=…
    QUrl requestUrl() const;
    DesktopUpdateResult resultFromBody(const QByteArray& body) const;

  private:
    DesktopUpdateConfig config_;
    AppVersion running_;
    Clock* clock_;
    HttpGet httpGet_;
};

// The running application's version, "+" and the build when there is one.
QString currentLabel(const AppVersion& running);

// Starts `opener` (xdg-open) with the address as its only argument, no shell, and yields
// true once it has started. Only absolute http and https addresses are opened; a blank text
// or any other scheme yields false and starts nothing.
QFuture<bool> openExternalUrl(const QString& url, const QString& opener = QStringLiteral("xdg-open"));

}  // namespace tarvello::app
