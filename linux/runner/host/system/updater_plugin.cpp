/*
 * Checks an update feed on request and hands the outcome to a presenter, by default a message box.
 * setFeedURL stores the address; checkForUpdates() starts one download, whose body takeBody()
 * collects up to a limit. refuse() cuts a download short and marks the reply with the reason, and
 * finish() reads that mark, parses the feed and presents the outcome. The signals share inFlight_
 * and body_, which belong to the one running check.
 */
#include "host/system/updater_plugin.hpp"

#include "host/engine/call_arguments.hpp"
#include "host/system/host_log.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPushButton>
#include <QTimer>
#include <utility>

#ifndef TARVELLO_VERSION
#define TARVELLO_VERSION ""
#endif

namespace tarvello::host {

void UpdaterPlugin::registerWith(channels::PluginRegistrar& registrar) {
    auto& plugin = registrar.addPlugin(std::make_unique<UpdaterPlugin>(QStringLiteral(TARVELLO_VERSION)));
    // The handler holds a bare pointer, so the plug-in, owned by the registrar, has to outlive the
    // calls.
    channels::MethodChannel(registrar.messenger(), kChannel)
        .setMethodCallHandler(
            [p = &plugin](const channels::MethodCall& call, const channels::MethodResult& result) {
                p->handle(call, result);
            });
}

// An empty presenter falls back to showUpdateOutcome(); passing one sends the outcomes elsewhere.
UpdaterPlugin::UpdaterPlugin(QString currentVersion, UpdatePresenter presenter, int timeoutMs)
    : currentVersion_(std::move(currentVersion)),
      presenter_(presenter ? std::move(presenter) : UpdatePresenter(&showUpdateOutcome)),
      timeoutMs_(timeoutMs) {
    // Without a version network_ stays null, and handle() takes that as the sign to refuse calls.
    if (currentVersion_.isEmpty()) {
        hostLog(QStringLiteral("Updater failed to start: this build has no version to compare."));
        return;
    }
    network_ = std::make_unique<QNetworkAccessManager>();
    // Redirects are followed, but not from https down to http.
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

// The reply's callbacks use this object, so a running request is ended while the members still
// exist.
UpdaterPlugin::~UpdaterPlugin() {
    if (inFlight_) inFlight_->abort();
}

void UpdaterPlugin::handle(const channels::MethodCall& call, const channels::MethodResult& result) {
    if (!network_)
        return result.error(QStringLiteral("sparkle_unavailable"),
                            QStringLiteral("The updater is not running."));
    if (call.method == QLatin1String("setFeedURL")) {
        const auto text = CallArguments(call.arguments).text("feedURL");
        // Strict mode reports a malformed address instead of repairing it, and a relative one such
        // as "feed.xml" is refused. The scheme is not looked at here: an ftp address is stored and
        // turned down by checkForUpdates().
        const QUrl url = text ? QUrl(*text, QUrl::StrictMode) : QUrl();
        if (!text || text->isEmpty() || !url.isValid() || url.isRelative())
            return result.error(QStringLiteral("invalid_feed_url"),
                                QStringLiteral("setFeedURL requires a valid feedURL string."));
        feedURL_ = url;
        return result.success(true);
    }
    if (call.method == QLatin1String("checkForUpdates")) {
        // The call is answered without waiting for the download; the outcome reaches the user
        // through the presenter.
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
    // Set before control returns to the event loop, so a second request finds the check running
    // and does nothing.
    inFlight_ = reply;
    body_.clear();
    // The body is taken as it comes, so a feed over the limit is stopped at the limit
    // and never held whole; a declared length over it is refused before any byte.
    reply->setReadBufferSize(64 * 1024);
    // Catches only a feed that declares its length. Without a usable header `known` is false, and
    // the bytes are counted in takeBody() instead.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > kMaxFeedBytes) refuse(reply, "tooLarge");
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] { takeBody(reply); });
    // A feed that trickles keeps the transfer time-out from firing: the whole check has one deadline.
    auto* deadline = new QTimer(reply);
    // The timer is a child of the reply and goes with it, so it cannot strike a later check.
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [this, reply] { refuse(reply, "timedOut"); });
    deadline->start(timeoutMs_);
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] { finish(reply); });
}

// The mark has to be set before abort(), which emits finished() from within the call: finish()
// runs and reads the mark before abort() returns. A reply that has already finished is left alone,
// so a late deadline changes nothing.
void UpdaterPlugin::refuse(QNetworkReply* reply, const char* reason) {
    if (reply->isFinished()) return;
    reply->setProperty(reason, true);
    reply->abort();
}

void UpdaterPlugin::takeBody(QNetworkReply* reply) {
    if (reply->property("tooLarge").toBool()) return;
    const qint64 room = kMaxFeedBytes - body_.size();
    // Asks for one byte more than fits, which tells a full feed from one that is too long. If the
    // limit were 100 with 90 held, it would ask for 11: getting 10 makes 100 and is kept, getting
    // 11 makes 101 and is over. The request is therefore never for 0 bytes.
    body_ += reply->read(room + 1);
    if (body_.size() > kMaxFeedBytes) {
        body_.clear();
        refuse(reply, "tooLarge");
    }
}

void UpdaterPlugin::finish(QNetworkReply* reply) {
    // Deleted later because this runs inside the reply's own signal.
    reply->deleteLater();
    // Cleared before the presenter is called, so a new check can be started from there.
    inFlight_ = nullptr;
    UpdateCheckOutcome outcome;
    outcome.currentVersion = currentVersion_;
    // Picks up bytes that arrived after the last readyRead was handled.
    if (reply->error() == QNetworkReply::NoError) takeBody(reply);
    // Moves the body out, so the next check starts with none and the memory goes when this method
    // ends.
    const QByteArray body = std::exchange(body_, {});
    // The marks are tested before the network error: abort() sets an error too, and the user would
    // otherwise read about a cancelled operation instead of the reason.
    if (reply->property("tooLarge").toBool()) {
        outcome.error = QStringLiteral("The update feed is too large.");
    } else if (reply->property("timedOut").toBool()) {
        outcome.error = QStringLiteral("The update feed did not answer in time.");
    } else if (reply->error() != QNetworkReply::NoError) {
        outcome.error = "The update feed could not be read: " + reply->errorString();
    } else {
        try {
            // Parsing may throw. The kind is set only after it, so a malformed feed leaves the
            // outcome with its error text and no release.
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
    // Made on the heap and deleted on close, because open() below returns while the box is still
    // showing.
    auto* box = new QMessageBox(QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Software Update"));
    switch (outcome.kind) {
        case UpdateCheckOutcome::Kind::updateAvailable: {
            box->setText("Tarvello " + outcome.release->displayVersion + " is available.");
            box->setInformativeText("You have " + outcome.currentVersion + ".");
            // Without a release page the user is only told about the version, and "Later" is the
            // single button.
            if (!outcome.release->releasePage.isEmpty()) {
                QPushButton* open =
                    box->addButton(QStringLiteral("Open the release page"), QMessageBox::AcceptRole);
                // The page is copied into the handler, as `outcome` may be gone when the button is
                // pressed.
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
    // open() does not block, unlike exec(), so no nested event loop runs inside the reply's
    // finished signal.
    box->open();
}

}  // namespace tarvello::host
