#include "engine/dao/motivation_dao.hpp"

#include "engine/dao/dao_support.hpp"
#include "engine/dao/sync_ids.hpp"
#include "engine/db/app_database.hpp"

namespace tarvello::app {

QFuture<std::int64_t> MotivationDao::recordImpression(const QDateTime& at, const std::string& intentId,
                                                      const std::string& surface) {
    const std::int64_t ms = msOf(at);
    MotivationImpressionsCompanion row;
    row.syncId = newSyncIdAtMs(ms);
    row.intentId = intentId;
    row.surface = surface;
    row.at = ms;
    row.createdAt = ms;
    row.updatedAt = ms;
    return db_.run<std::int64_t>([row](Connection& c) { return c.insert(MotivationImpressions{}, row); });
}

QFuture<void> MotivationDao::recordAction(const std::string& action, const QDateTime& at,
                                          std::int64_t impressionId) {
    MotivationImpressionsCompanion row;
    row.actionTaken = std::optional<std::string>(action);
    row.updatedAt = msOf(at);
    return db_.run<void>([row, impressionId](Connection& c) {
        c.update(MotivationImpressions{}, row, "id = ?", {SqlValue(impressionId)});
    });
}

QFuture<std::map<std::string, MotivationImpressionStats>> MotivationDao::impressionStats() {
    return db_.run<std::map<std::string, MotivationImpressionStats>>([](Connection& c) {
        std::map<std::string, MotivationImpressionStats> out;
        for (const ResultRow& r :
             c.select("SELECT intent_id, COUNT(id) AS n, MAX(at) AS last FROM "
                      "motivation_impressions WHERE deleted_at IS NULL GROUP BY intent_id")) {
            MotivationImpressionStats stats;
            if (!isNull(r.at("n"))) stats.count = rowcodec::readInteger(r.at("n"), "n");
            if (!isNull(r.at("last"))) stats.lastAt = utcFromMs(rowcodec::readInteger(r.at("last"), "last"));
            out.emplace(rowcodec::readText(r.at("intent_id"), "intent_id"), stats);
        }
        return out;
    });
}

}  // namespace tarvello::app
