#pragma once
// "tarvello/sparkle": the App sets the feed URL for each run and asks for a
// check. The check reads the appcast over Qt Network, compares its newest
// release with this build, and tells the learner (a newer release and its page,
// up to date, or what went wrong). It never downloads or runs an installer.
#include "channels/method_channel.hpp"
#include "channels/plugin_registrar.hpp"
#include "host/system/appcast.hpp"

#include <QNetworkAccessManager>
#include <QPointer>
#include <functional>
#include <memory>

class QNetworkReply;

namespace tarvello::host {

struct UpdateCheckOutcome {
    enum class Kind { updateAvailable, upToDate, failed };
    Kind kind = Kind::failed;
    std::optional<AppcastItem> release;  // with updateAvailable
    QString error;                       // with failed
    QString currentVersion;
};

using UpdatePresenter = std::function<void(const UpdateCheckOutcome&)>;

class UpdaterPlugin final : public channels::Plugin {
  public:
    static constexpr const char* kChannel = "tarvello/sparkle";
    static constexpr qint64 kMaxFeedBytes = 4 * 1024 * 1024;
    // `timeoutMs` bounds the whole check, not only the wait between two packets.
    static void registerWith(channels::PluginRegistrar& registrar);

    // An empty current version leaves the updater not started: every call then
    // answers "sparkle_unavailable". The presenter defaults to a dialog.
    explicit UpdaterPlugin(QString currentVersion, UpdatePresenter presenter = {}, int timeoutMs = 30000);
    ~UpdaterPlugin() override;

    void handle(const channels::MethodCall& call, const channels::MethodResult& result);
    // The feed the updater asks for: the last valid setFeedURL, never one from an earlier run.
    std::optional<QUrl> feedURL() const { return feedURL_; }

  private:
    void checkForUpdates();
    void finish(QNetworkReply* reply);
    void takeBody(QNetworkReply* reply);
    void refuse(QNetworkReply* reply, const char* reason);

    QString currentVersion_;
    UpdatePresenter presenter_;
    int timeoutMs_;
    std::optional<QUrl> feedURL_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> inFlight_;
    QByteArray body_;  // of the check in flight, never more than kMaxFeedBytes
};

// The default presenter: a non-modal dialog; a newer release offers its page.
void showUpdateOutcome(const UpdateCheckOutcome& outcome);

}  // namespace tarvello::host
