#include "services/account/usage/activity_sync_service.hpp"

#include <QJsonDocument>

#include "engine/dao/error_library.hpp"
#include "engine/dao/usage_dao.hpp"
#include "engine/db/app_database.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/exception_text.hpp"
#include "util/core/future_chain.hpp"

namespace tarvello::app {

namespace {

ActivitySyncService*& currentActivitySync() {
    static ActivitySyncService* service = nullptr;
    return service;
}

ActivityEvent activityEventOf(const UsageEventRow& row) {
    ActivityEvent e;
    e.syncId = QString::fromStdString(row.syncId);
    e.kind = QString::fromStdString(row.eventKind);
    e.at = row.at.toUTC();
    e.appVersion = QString::fromStdString(row.appVersion);
    if (row.payload) {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, value] : *row.payload) object[key] = value;
        e.payload = QJsonDocument::fromJson(QByteArray::fromStdString(object.dump())).object();
    }
    return e;
}

}  // namespace

ActivitySyncService* ActivitySyncService::current() {
    return currentActivitySync();
}

void ActivitySyncService::setCurrent(ActivitySyncService* service) {
    currentActivitySync() = service;
}

ActivitySyncService::ActivitySyncService(AccountApiClient& client, std::function<bool()> signedIn,
                                         std::function<bool()> shareUsage, OpenDatabase openDatabase,
                                         Clock& clock, CaptureLog* log)
    : client_(&client),
      signedIn_(std::move(signedIn)),
      shareUsage_(std::move(shareUsage)),
      open_(std::move(openDatabase)),
      log_(log ? log : &CaptureLog::instance()),
      retry_(clock) {}

QFuture<void> ActivitySyncService::uploadBatches(std::shared_ptr<ErrorLibrary> library) {
    QObject* owner = &context_;
    UsageDao* usage = &library->database().lazyDao<UsageDao>();
    return chainFuture(usage->queryUnsyncedUsageEvents(), owner,
                       [this, library, owner, usage](std::vector<UsageEventRow> rows) {
                           if (rows.empty()) {
                               retry_.reset();
                               return QtFuture::makeReadyFuture();
                           }
                           QList<ActivityEvent> events;
                           std::vector<std::string> ids;
                           for (const UsageEventRow& r : rows) {
                               events.append(activityEventOf(r));
                               ids.push_back(r.syncId);
                           }
                           const bool full = static_cast<int>(rows.size()) >= kBatchSize;
                           return chainFuture(client_->postActivity(events), owner,
                                              [this, library, owner, usage, ids, full](bool accepted) {
                                                  if (!accepted) {
                                                      retry_.schedule([this] { (void)sync(); });
                                                      return QtFuture::makeReadyFuture();
                                                  }
                                                  return chainFuture(
                                                      usage->markUsageEventsSynced(ids), owner,
                                                      [this, library, full] {
                                                          if (!full) {
                                                              retry_.reset();
                                                              return QtFuture::makeReadyFuture();
                                                          }
                                                          return uploadBatches(library);
                                                      });
                                              });
                       });
}

QFuture<void> ActivitySyncService::sync() {
    if (running_ || !client_->config().enabled() || !(signedIn_ && signedIn_()) || !client_->hasSession() ||
        !(shareUsage_ ? shareUsage_() : true))
        return QtFuture::makeReadyFuture();
    running_ = true;
    auto held = std::make_shared<std::shared_ptr<ErrorLibrary>>();
    QFuture<void> run;
    try {
        run = chainFuture(open_(), &context_, [this, held](std::shared_ptr<ErrorLibrary> library) {
            *held = library;
            return uploadBatches(library);
        });
    } catch (...) {
        run = QtFuture::makeExceptionalFuture(std::current_exception());
    }
    return thenOn(run, &context_, [this, held](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (const AccountNetworkException&) {
            retry_.schedule([this] { (void)sync(); });
        } catch (...) {
            log_->log(QStringLiteral("activity.sync.failed"),
                      {{"err", exceptionText(std::current_exception())}});
            retry_.schedule([this] { (void)sync(); });
        }
        if (auto library = std::exchange(*held, nullptr)) (void)library->close().onFailed([] {});
        running_ = false;
    });
}

}  // namespace tarvello::app
