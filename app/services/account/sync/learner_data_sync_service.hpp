#pragma once
// Keeps the signed-in learner's records in step with the account server through one endpoint:
// each run pushes what the server has not acknowledged in batches and, in the same exchanges,
// pulls what changed there since the stored cursor and applies it page by page. Runs follow
// local changes (debounced), a poll after success, a growing wait after failure, the
// foreground and account switches. One service per process; UI thread only.

#include <QFuture>
#include <QJsonArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "services/account/signin/account_api.hpp"
#include "services/account/sync/learner_sync_store.hpp"
#include "util/core/clock.hpp"
#include "util/core/subscription.hpp"

namespace tarvello::app {

class ActiveAccount;
class AppDatabase;
class ErrorLibrary;
class PastedPassageStore;
class PreferenceStore;
class SettingsStore;

class LearnerDataSyncService {
  public:
    static constexpr std::int64_t kDebounceMs = 3'000;
    static constexpr std::int64_t kPollMs = 120'000;
    static constexpr std::int64_t kRetryBaseMs = 30'000;
    static constexpr std::int64_t kRetryMaxMs = 300'000;
    static constexpr int kBatchRecords = 500;
    static constexpr std::int64_t kBatchBytes = 8'388'608;
    static constexpr int kPageLimit = 500;
    static constexpr int kMaxExchanges = 100;
    // A run none of whose steps has answered for this long fails (and is retried): far past the
    // 20 s a request waits for its reply's headers and any step of the database's.
    static constexpr std::int64_t kStallMs = 180'000;
    static constexpr const char* kPath = "/api/account/sync";
    static constexpr const char* kOversizedError = "record_exceeds_8_mib";
    static constexpr const char* kLevelKeyPrefix = "settings.targetProficiencyLevel.";

    struct Env {
        std::function<std::optional<QString>()> userId;
        AccountApiClient* client = nullptr;
        std::function<bool()> signedIn;
        // The sign-in controller's local sign-out after the server rejected the session.
        std::function<QFuture<void>()> clearRejectedSession;
        ActiveAccount* account = nullptr;
        // The machine-wide preferences, where the cursor-reset markers live.
        PreferenceStore* prefs = nullptr;
        // The active account's database and library (for the activity projection).
        std::function<QFuture<std::shared_ptr<AppDatabase>>()> openDatabase;
        std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
        // Open screens reload; the process-wide library revision when none.
        std::function<void()> bumpLibraryRevision;
        Clock* clock = nullptr;
        LearnerSyncStore::ScriptIds scriptIds;
    };

    LearnerDataSyncService(Env env, SettingsStore* settings);
    ~LearnerDataSyncService();
    LearnerDataSyncService(const LearnerDataSyncService&) = delete;
    LearnerDataSyncService& operator=(const LearnerDataSyncService&) = delete;

    // Watches the active account's database and asks for a run.
    QFuture<void> start();
    // A run, or the running one with a follow-up asked for; completes when it ends.
    QFuture<void> sync();
    // Restarts the 3 s wait before a run.
    void notifyLocalMutation();
    // The settings of the account now active; the caller calls start next.
    void updateSettings(SettingsStore* settings);
    void dispose();

    // The marker key that makes an account pull its whole history once.
    static QString cursorResetMarkerKey(const QString& accountKey);
    // The marker of an account that has pulled to the end of its history once: until then a
    // run pulls before it pushes, so a device new to the account never sends its own start-up
    // values over what the learner set on another one.
    static QString pulledThroughMarkerKey(const QString& accountKey);

    // For tests and the settings screen's status: failures since the last good run, and what
    // the shared poll or retry slot waits for (none when empty).
    int retryCount() const { return retryCount_; }
    std::optional<std::int64_t> slotDelayMs() const { return slotDelayMs_; }
    bool debouncing() const { return debouncePending_; }
    bool running() const { return static_cast<bool>(running_); }

    struct Run;
    // One batch to push: the records, their wire form, and where the next batch starts.
    struct SyncBatch {
        QList<LearnerSyncRecord> records;
        QJsonArray wire;
        qsizetype next = 0;
        bool oversized = false;
    };
    static SyncBatch cutBatch(const QList<LearnerSyncRecord>& records, qsizetype from);

  private:
    void send(const std::shared_ptr<Run>& run, SyncBatch batch);
    void privacyChanged();
    void scheduleRetry();
    void setSlot(std::int64_t ms, std::function<void()> fire);
    void finishRun(const std::shared_ptr<Run>& run, std::exception_ptr error, bool retry);
    bool current(const Run& run) const;
    void watchStall(const std::shared_ptr<Run>& run);
    template <class T, class F>
    void runStep(const std::shared_ptr<Run>& run, QFuture<T> future, QObject* owner, F fn);
    void exchange(const std::shared_ptr<Run>& run);
    void afterExchanges(const std::shared_ptr<Run>& run);
    void collectAndPush(const std::shared_ptr<Run>& run);
    void subscribe(const std::shared_ptr<AppDatabase>& db);
    void unsubscribe();
    struct UpdateTap;

    Env env_;
    Clock* clock_;
    SettingsStore* settings_ = nullptr;
    Subscription privacyListener_;
    Subscription passagesListener_;
    Subscription debounce_;
    Subscription slot_;
    std::optional<std::int64_t> slotDelayMs_;
    QMetaObject::Connection tableUpdates_;
    std::unique_ptr<UpdateTap> tap_;
    std::weak_ptr<AppDatabase> tapDb_;
    std::optional<QString> subscribedKey_;
    bool disposed_ = false;
    bool debouncePending_ = false;
    bool followUp_ = false;
    bool cursorReset_ = false;
    int retryCount_ = 0;
    std::uint64_t generation_ = 0;
    std::shared_ptr<Run> running_;
    std::unique_ptr<QObject> context_;
};

}  // namespace tarvello::app
