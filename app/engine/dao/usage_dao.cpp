/*
 * Writes usage events and reads them back, either by time window or as the next batch to upload.
 * An upload takes a batch from queryUnsyncedUsageEvents and then passes the sync ids to
 * markUsageEventsSynced; until that is done, the same events are returned again. Values are worked
 * out before the call is queued, and the lambdas hold copies of them.
 */
#include "engine/dao/usage_dao.hpp"

#include <stdexcept>

#include "engine/dao/scoped_reads.hpp"
#include "engine/dao/sync_ids.hpp"
#include "engine/db/app_database.hpp"

namespace tarvello::app {
namespace {

std::vector<UsageEventRow> readEvents(Connection& c, const std::string& sql,
                                      const std::vector<SqlValue>& args) {
    return readEachRow<UsageEvent>(c, sql, args, toUsageEventRow);
}

}  // namespace

UsageDao& AppDatabase::usageDao() {
    return lazyDao<UsageDao>();
}

QFuture<void> UsageDao::insertUsageEvent(const std::string& appVersion, const QDateTime& at,
                                         const std::string& kind,
                                         const std::optional<nlohmann::ordered_json>& payload) {
    // A wrong payload comes back as a failed future and not as a thrown exception, so callers
    // handle it like a database error.
    if (payload && !payload->is_object())
        return QtFuture::makeExceptionalFuture(
            std::make_exception_ptr(std::invalid_argument("A usage event payload must be a JSON object")));
    const std::int64_t ms = msOf(at);
    UsageEventsCompanion row;
    row.syncId = newSyncIdAtMs(ms);
    row.eventKind = kind;
    row.at = ms;
    row.appVersion = appVersion;
    // Stays empty when there is no payload, which stores NULL and not the JSON text null.
    std::optional<std::string> payloadText;
    if (payload) payloadText.emplace(payload->dump());
    row.payloadJson = std::move(payloadText);
    row.createdAt = ms;
    row.updatedAt = ms;
    return db_.run<void>([row](Connection& c) { c.insert(UsageEvents{}, row); });
}

QFuture<std::vector<UsageEventRow>> UsageDao::queryUsageEvents(const QDateTime& reference,
                                                               std::chrono::milliseconds window) {
    return db_.run<std::vector<UsageEventRow>>(usageEventsRead(reference, window));
}

DbRead<std::vector<UsageEventRow>> UsageDao::usageEventsRead(const QDateTime& reference,
                                                             std::chrono::milliseconds window) {
    // The bound itself is included: reference 10,000 and window 4,000 give 6,000, and an event at
    // 6,000 is returned. There is no upper limit, so events later than the reference come too.
    const std::int64_t bound = msOf(reference) - window.count();
    return [bound](Connection& c) {
        return readEvents(c, "SELECT * FROM usage_events WHERE at >= ? ORDER BY at DESC", {SqlValue(bound)});
    };
}

QFuture<std::vector<UsageEventRow>> UsageDao::queryUnsyncedUsageEvents() {
    return db_.run<std::vector<UsageEventRow>>([](Connection& c) {
        return readEvents(
            c, "SELECT * FROM usage_events WHERE synced_at IS NULL ORDER BY at ASC, id ASC LIMIT ?",
            {SqlValue(std::int64_t{kUnsyncedBatch})});
    });
}

QFuture<void> UsageDao::markUsageEventsSynced(const std::vector<std::string>& syncIds) {
    if (syncIds.empty()) return QtFuture::makeReadyFuture();
    // Read once, so that synced_at and updated_at are equal for the whole batch.
    const std::int64_t now = clock_();
    return db_.run<void>([syncIds, now](Connection& c) {
        std::string marks;
        std::vector<SqlValue> args;
        // Three ids give "?, ?, ?" and three arguments in the same order. The early return above
        // ensures at least one mark.
        for (const std::string& id : syncIds) {
            marks += marks.empty() ? "?" : ", ?";
            args.emplace_back(id);
        }
        UsageEventsCompanion row;
        row.syncedAt = std::optional<std::int64_t>(now);
        row.updatedAt = now;
        c.update(UsageEvents{}, row, "sync_id IN (" + marks + ")", args);
    });
}

}  // namespace tarvello::app
