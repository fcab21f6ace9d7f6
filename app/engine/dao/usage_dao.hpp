#pragma once
// Data access of the append-only usage-event log. Statements run on the database worker;
// results arrive on the caller's loop.

#include <QDateTime>
#include <QFuture>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/dao/dao_support.hpp"
#include "engine/db/db_row_types.hpp"

namespace tarvello::app {

class AppDatabase;

// The append-only log of usage events (usage_events), uploaded in batches by the activity sync.
// Reads log and leave out a row whose payload is not a JSON object, so that it fails no read and
// blocks no upload behind it.
class UsageDao {
  public:
    static constexpr int kUnsyncedBatch = 200;

    explicit UsageDao(AppDatabase& db) : db_(db) {}
    void setClock(DaoClock clock) { clock_ = std::move(clock); }

    // Fails before writing when the payload is not a JSON object.
    QFuture<void> insertUsageEvent(const std::string& appVersion, const QDateTime& at,
                                   const std::string& kind,
                                   const std::optional<nlohmann::ordered_json>& payload);
    // Events at or after reference − window, newest first.
    QFuture<std::vector<UsageEventRow>> queryUsageEvents(const QDateTime& reference,
                                                         std::chrono::milliseconds window);
    DbRead<std::vector<UsageEventRow>> usageEventsRead(const QDateTime& reference,
                                                       std::chrono::milliseconds window);
    // The oldest unsynced events (by at, then id), at most 200.
    QFuture<std::vector<UsageEventRow>> queryUnsyncedUsageEvents();
    QFuture<void> markUsageEventsSynced(const std::vector<std::string>& syncIds);

  private:
    AppDatabase& db_;
    DaoClock clock_ = systemDaoClock();
};

}  // namespace tarvello::app
