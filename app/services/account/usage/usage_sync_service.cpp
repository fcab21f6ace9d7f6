#include "services/account/usage/usage_sync_service.hpp"

#include <algorithm>

#include "services/prefs/preference_store.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/exception_text.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

namespace {

UsageSyncService*& currentUsageSync() {
    static UsageSyncService* service = nullptr;
    return service;
}

}  // namespace

void SyncRetryBackoff::schedule(std::function<void()> retry) {
    timer_ = {};
    pending_ = true;
    timer_ = clock_->startTimer(delayMs_, [this, retry = std::move(retry)] {
        pending_ = false;
        delayMs_ = std::min(delayMs_ * 2, kCapMs);
        retry();
    });
}

void SyncRetryBackoff::reset() {
    timer_ = {};
    pending_ = false;
    delayMs_ = kFirstMs;
}

UsageSyncService* UsageSyncService::current() {
    return currentUsageSync();
}

void UsageSyncService::setCurrent(UsageSyncService* service) {
    currentUsageSync() = service;
}

UsageSyncService::UsageSyncService(AccountApiClient& client, std::function<bool()> signedIn,
                                   PreferenceStore& prefs, std::function<QString()> appVersion, Clock& clock,
                                   CaptureLog* log)
    : client_(&client),
      signedIn_(std::move(signedIn)),
      prefs_(&prefs),
      appVersion_(std::move(appVersion)),
      log_(log ? log : &CaptureLog::instance()),
      retry_(clock) {}

int UsageSyncService::captureCount() const {
    return static_cast<int>(prefs_->getInt(QString::fromLatin1(kCaptureCountKey)).value_or(0));
}

bool UsageSyncService::firstCaptureCompleted() const {
    return prefs_->getBool(QString::fromLatin1(kFirstCaptureKey)).value_or(false);
}

UsageHeartbeat UsageSyncService::buildHeartbeat() const {
    UsageHeartbeat h;
    h.appVersion = appVersion_ ? appVersion_() : QString();
    h.channel = QStringLiteral("stable");
    h.platform = QStringLiteral("linux");
    h.firstCaptureCompleted = firstCaptureCompleted();
    h.captureCount = captureCount();
    return h;
}

void UsageSyncService::recordCaptureComplete() {
    try {
        QFuture<void> counted = prefs_->setInt(QString::fromLatin1(kCaptureCountKey), captureCount() + 1);
        if (!firstCaptureCompleted()) counted = prefs_->setBool(QString::fromLatin1(kFirstCaptureKey), true);
        (void)onFailedOn(counted, &context_, [log = log_](const std::exception& e) {
            log->log(QStringLiteral("usage.counter.failed"), {{"err", QString::fromUtf8(e.what())}});
        });
    } catch (const std::exception& e) {
        log_->log(QStringLiteral("usage.counter.failed"), {{"err", QString::fromUtf8(e.what())}});
    }
    (void)sync();
}

QFuture<void> UsageSyncService::sync() {
    if (running_ || !client_->config().enabled() || !(signedIn_ && signedIn_()) || !client_->hasSession())
        return QtFuture::makeReadyFuture();
    running_ = true;
    QFuture<void> sent;
    try {
        sent = client_->postUsage(buildHeartbeat());
    } catch (...) {
        sent = QtFuture::makeExceptionalFuture(std::current_exception());
    }
    return thenOn(sent, &context_, [this](QFuture<void> done) {
        running_ = false;
        try {
            done.waitForFinished();
            // Any answer of the server, whatever its status, ends the retries.
            retry_.reset();
        } catch (const AccountNetworkException&) {
            retry_.schedule([this] { (void)sync(); });
        } catch (...) {
            log_->log(QStringLiteral("usage.sync.failed"),
                      {{"err", exceptionText(std::current_exception())}});
            retry_.schedule([this] { (void)sync(); });
        }
    });
}

}  // namespace tarvello::app
