#pragma once
// Uploads the usage events of the active account's database to the account server in batches
// of 200, oldest first, marking each accepted row synced; only for a signed-in learner who
// allows sharing usage data. Rows stay unsynced until a batch holding them is accepted, so
// nothing is lost across restarts or failures. Lives for the whole process; UI thread only.

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>

#include "services/account/signin/account_api.hpp"
#include "services/account/usage/usage_sync_service.hpp"

namespace tarvello::app {

class CaptureLog;
class ErrorLibrary;

class ActivitySyncService {
  public:
    static constexpr int kBatchSize = 200;
    using OpenDatabase = std::function<QFuture<std::shared_ptr<ErrorLibrary>>()>;

    // `shareUsage` answers the setting "settings.shareUsageData" (true when no settings are
    // loaded); `openDatabase` opens the active account's facade.
    ActivitySyncService(AccountApiClient& client, std::function<bool()> signedIn,
                        std::function<bool()> shareUsage, OpenDatabase openDatabase,
                        Clock& clock = Clock::system(), CaptureLog* log = nullptr);

    // One upload run when possible; completes when done and never fails towards the caller.
    QFuture<void> sync();
    const SyncRetryBackoff& retry() const { return retry_; }

    // The service of the running application, for the flows that trigger an upload.
    static ActivitySyncService* current();
    static void setCurrent(ActivitySyncService* service);

  private:
    QFuture<void> uploadBatches(std::shared_ptr<ErrorLibrary> library);

    AccountApiClient* client_;
    std::function<bool()> signedIn_;
    std::function<bool()> shareUsage_;
    OpenDatabase open_;
    CaptureLog* log_;
    SyncRetryBackoff retry_;
    bool running_ = false;
    QObject context_;
};

}  // namespace tarvello::app
