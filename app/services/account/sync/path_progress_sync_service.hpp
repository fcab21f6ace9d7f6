#pragma once
// The learner's progress on the curriculum paths, kept in step with the account server: every
// local completion becomes one "path_progress" usage event with the learner's position (step
// n of m), and each exchange sends the whole progress of every path and merges the server's
// answer into the local one. One exchange at a time with at most one queued rerun; follows the
// active account; retries with back-off. UI thread only.

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/account/signin/account_api.hpp"
#include "services/account/usage/usage_sync_service.hpp"
#include "services/curriculum/curriculum_progress.hpp"

namespace tarvello::app {

class ActiveAccount;
class CaptureLog;
class ErrorLibrary;

class PathProgressSyncService {
  public:
    static constexpr int kPayloadLimitBytes = 16384;

    struct Env {
        std::function<std::optional<QString>()> userId;
        AccountApiClient* client = nullptr;
        // Starts the upload of the usage events; never awaited.
        std::function<void()> activityUpload;
        std::function<bool()> signedIn;
        std::function<QFuture<void>()> clearRejectedSession;
        ActiveAccount* account = nullptr;
        std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
        RecordUsageEvent recordEvent;
        std::function<void()> bumpLibraryRevision;
        Clock* clock = nullptr;
        CaptureLog* log = nullptr;
    };

    explicit PathProgressSyncService(Env env);
    ~PathProgressSyncService();

    void onLocalProgressChanged(const CurriculumProgressSnapshot& snapshot);
    // Completes when this run (and the reruns it queued) ended; never fails.
    QFuture<void> sync();
    void dispose();

    // The event payload of a state: the ids in full, or their count when that is too long.
    static nlohmann::ordered_json activityPayloadFor(const PathProgressState& state);

    const SyncRetryBackoff& retry() const { return retry_; }
    bool running() const { return running_; }
    std::size_t pendingCount() const { return pending_.size(); }

  private:
    struct Pending {
        QString key;
        QString accountKey;
        CurriculumProgressSnapshot snapshot;
        std::uint64_t serial = 0;
    };
    struct Once;
    void runLoop(std::shared_ptr<QPromise<void>> done);
    QFuture<void> syncOnce();
    void scheduleRetry();
    void logFailure(const char* event, std::exception_ptr error);

    Env env_;
    Clock* clock_;
    std::vector<Pending> pending_;
    std::uint64_t serial_ = 0;
    SyncRetryBackoff retry_;
    bool running_ = false;
    bool rerun_ = false;
    bool disposed_ = false;
    std::unique_ptr<QObject> context_;
};

}  // namespace tarvello::app
