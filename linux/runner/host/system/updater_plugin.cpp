#include "host/system/updater_plugin.hpp"

#include "host/engine/call_arguments.hpp"
#include "host/system/host_log.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPushButton>

#ifndef TARVELLO_VERSION
#define TARVELLO_VERSION ""
#endif

namespace tarvello::host {

void UpdaterPlugin::registerWith(channels::PluginRegistrar& registrar) {
    auto& plugin = registrar.addPlugin(std::make_unique<UpdaterPlugin>(QStringLiteral(TARVELLO_VERSION)));
    channels::MethodChannel(registrar.messenger(), kChannel)
        .setMethodCallHandler(
            [p = &plugin](const channels::MethodCall& call, const channels::MethodResult& result) {
                p->handle(call, result);
            });
}

UpdaterPlugin::UpdaterPlugin(QString currentVersion, UpdatePresenter presenter, int timeoutMs)
    : currentVersion_(std::move(currentVersion)),
      presenter_(presenter ? std::move(presenter) : UpdatePresenter(&showUpdateOutcome)),
      timeoutMs_(timeoutMs) {
    if (currentVersion_.isEmpty()) {
        hostLog(QStringLiteral("Updater failed to start: this build has no version to compare."));
        return;
    }
    network_ = std::make_unique<QNetworkAccessManager>();
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

UpdaterPlugin::~UpdaterPlugin() {
    if (inFlight_) inFlight_->abort();
}

void UpdaterPlugin::handle(const channels::MethodCall& call, const channels::MethodResult& result) {
    if (!network_)
        return result.error(QStringLiteral("sparkle_unavailable"),
                            QStringLiteral("The updater is not running."));
    if (call.method == QLatin1String("setFeedURL")) {
        const auto text = CallArguments(call.arguments).text("feedURL");
        const QUrl url = text ? QUrl(*text, QUrl::StrictMode) : QUrl();
        if (!text || text->isEmpty() || !url.isValid() || url.isRelative())
            return result.error(QStringLiteral("invalid_feed_url"),
                                QStringLiteral("setFeedURL requires a valid feedURL string."));
        feedURL_ = url;
        return result.success(true);
    }
    if (call.method == QLatin1String("checkForUpdates")) {
        checkForUpdates();
        return result.success(true);
    }
    result.notImplemented();
}

void UpdaterPlugin::checkForUpdates() {
    if (inFlight_) return;  // one check at a time, as a second press of the menu item
    UpdateCheckOutcome failed;
    failed.currentVersion = currentVersion_;
    if (!feedURL_) {
        failed.error = QStringLiteral("No update feed is set.");
        return presenter_(failed);
    }
    const QString scheme = feedURL_->scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        failed.error = QStringLiteral("The update feed must be an http or https address.");
        return presenter_(failed);
    }
    QNetworkRequest request(*feedURL_);
    request.setTransferTimeout(timeoutMs_);
    request.setHeader(QNetworkRequest::UserAgentHeader, "Tarvello/" + currentVersion_);
    QNetworkReply* reply = network_->get(request);
    inFlight_ = reply;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received <= kMaxFeedBytes) return;
        reply->setProperty("tooLarge", true);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] { finish(reply); });
}

void UpdaterPlugin::finish(QNetworkReply* reply) {
    reply->deleteLater();
    inFlight_ = nullptr;
    UpdateCheckOutcome outcome;
    outcome.currentVersion = currentVersion_;
    const QByteArray body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError) {
        outcome.error = reply->property("tooLarge").toBool()
                            ? QStringLiteral("The update feed is too large.")
                            : "The update feed could not be read: " + reply->errorString();
    } else {
        try {
            outcome.release = newerRelease(parseAppcast(body), currentVersion_);
            outcome.kind = outcome.release ? UpdateCheckOutcome::Kind::updateAvailable
                                           : UpdateCheckOutcome::Kind::upToDate;
        } catch (const AppcastError& e) {
            outcome.error = QString::fromUtf8(e.what());
        }
    }
    if (outcome.kind == UpdateCheckOutcome::Kind::failed) hostLog("Update check failed: " + outcome.error);
    presenter_(outcome);
}

void showUpdateOutcome(const UpdateCheckOutcome& outcome) {
    auto* box = new QMessageBox(QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Software Update"));
    switch (outcome.kind) {
        case UpdateCheckOutcome::Kind::updateAvailable: {
            box->setText("Tarvello " + outcome.release->displayVersion + " is available.");
            box->setInformativeText("You have " + outcome.currentVersion + ".");
            if (!outcome.release->releasePage.isEmpty()) {
                QPushButton* open =
                    box->addButton(QStringLiteral("Open the release page"), QMessageBox::AcceptRole);
                QObject::connect(open, &QPushButton::clicked,
                                 [page = outcome.release->releasePage] { QDesktopServices::openUrl(page); });
            }
            box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
            break;
        }
        case UpdateCheckOutcome::Kind::upToDate:
            box->setText(QStringLiteral("You're up to date."));
            box->addButton(QMessageBox::Ok);
            break;
        case UpdateCheckOutcome::Kind::failed:
            box->setIcon(QMessageBox::Warning);
            box->setText(QStringLiteral("Tarvello could not check for updates."));
            box->setInformativeText(outcome.error);
            box->addButton(QMessageBox::Ok);
            break;
    }
    box->open();
}

}  // namespace tarvello::host
