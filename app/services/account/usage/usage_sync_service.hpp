#pragma once
// The usage heartbeat (version, channel, platform, capture counters) sent to the account server
// when the signed-in state changes, when the application returns to the foreground and after
// each finished capture, with back-off retries. Lives for the whole process; UI thread only.

#include <QObject>
#include <QString>

#include <functional>

#include "services/account/signin/account_api.hpp"
#include "util/core/clock.hpp"
#include "util/core/subscription.hpp"

namespace tarvello::app {

class CaptureLog;
class PreferenceStore;

// Waits after repeated failures: 30, 60, 120, 240, 300, 300 s and so on; a success starts over.
class SyncRetryBackoff {
  public:
    static constexpr std::int64_t kFirstMs = 30'000;
    static constexpr std::int64_t kCapMs = 300'000;
    explicit SyncRetryBackoff(Clock& clock) : clock_(&clock) {}
    void schedule(std::function<void()> retry);
    void reset();
    bool pending() const { return pending_; }
    std::int64_t delayMs() const { return delayMs_; }

  private:
    Clock* clock_;
    Subscription timer_;
    std::int64_t delayMs_ = kFirstMs;
    bool pending_ = false;
};

class UsageSyncService {
  public:
    static constexpr const char* kCaptureCountKey = "usage.captureCount";
    static constexpr const char* kFirstCaptureKey = "usage.firstCaptureCompleted";

    UsageSyncService(AccountApiClient& client, std::function<bool()> signedIn, PreferenceStore& prefs,
                     std::function<QString()> appVersion, Clock& clock = Clock::system(),
                     CaptureLog* log = nullptr);

    // Counts a finished capture on this machine and sends a heartbeat (not waited for).
    void recordCaptureComplete();
    // One heartbeat when a user with a session is signed in to a configured server and none is
    // on its way; completes when it is answered or has failed.
    QFuture<void> sync();
    UsageHeartbeat buildHeartbeat() const;
    int captureCount() const;
    bool firstCaptureCompleted() const;
    const SyncRetryBackoff& retry() const { return retry_; }

    // The service of the running application, for the capture flows; none in tests and before
    // the start-up made it.
    static UsageSyncService* current();
    static void setCurrent(UsageSyncService* service);

  private:
    AccountApiClient* client_;
    std::function<bool()> signedIn_;
    PreferenceStore* prefs_;
    std::function<QString()> appVersion_;
    CaptureLog* log_;
    SyncRetryBackoff retry_;
    bool running_ = false;
    QObject context_;
};

}  // namespace tarvello::app
