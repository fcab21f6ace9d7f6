#include "engine/dao/drills_dao.hpp"

#include "engine/dao/sync_ids.hpp"
#include "engine/db/app_database.hpp"

namespace tarvello::app {

DrillAttempt DrillsDao::toDomain(const DrillAttemptsRow& r) {
    return {r.id, r.phoneme, utcFromMs(r.startedAt), r.score, r.sentenceText, r.audioPath, r.captureId};
}

QFuture<DrillAttempt> DrillsDao::addDrillAttempt(const DrillAttempt& attempt) {
    const std::int64_t now = clock_();
    DrillAttemptsCompanion row;
    row.syncId = newSyncId(attempt.startedAt);
    row.phoneme = attempt.phoneme;
    row.startedAt = msOf(attempt.startedAt);
    row.score = attempt.score;
    row.sentenceText = attempt.sentenceText;
    row.audioPath = attempt.audioPath;
    row.captureId = attempt.captureId;
    row.createdAt = now;
    row.updatedAt = now;
    return db_.run<DrillAttempt>(
        [row, attempt](Connection& c) { return attempt.withId(c.insert(DrillAttempts{}, row)); });
}

QFuture<std::vector<DrillAttempt>> DrillsDao::queryRecentDrills(const std::string& phoneme) {
    return db_.run<std::vector<DrillAttempt>>([phoneme](Connection& c) {
        std::vector<DrillAttempt> out;
        for (const DrillAttemptsRow& r :
             c.selectRows(DrillAttempts{},
                          "SELECT * FROM drill_attempts WHERE deleted_at IS NULL AND "
                          "phoneme = ? ORDER BY started_at DESC, id DESC LIMIT ?",
                          {SqlValue(phoneme), SqlValue(std::int64_t{kRecentLimit})}))
            out.push_back(toDomain(r));
        return out;
    });
}

}  // namespace tarvello::app
