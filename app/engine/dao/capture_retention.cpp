// Audio retention and workspace assignment: the CapturesDao operations that span several tables.

#include <algorithm>

#include "engine/dao/captures_dao.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/capture_files.hpp"

namespace tarvello::app {
namespace {

// One table's rows whose audio is due: the condition, and the paths it selects.
struct AudioScope {
    std::string where;
    std::vector<SqlValue> args;
};

AudioScope audioScope(const char* timeColumn, const std::optional<std::int64_t>& cutoff) {
    AudioScope s{"audio_path IS NOT NULL", {}};
    if (cutoff) {
        s.where += std::string(" AND ") + timeColumn + " < ?";
        s.args.emplace_back(*cutoff);
    }
    return s;
}

std::vector<std::string> pathsIn(Connection& c, const std::string& table, const AudioScope& scope) {
    std::vector<std::string> out;
    for (const ResultRow& r :
         c.select("SELECT audio_path FROM " + table + " WHERE " + scope.where, scope.args))
        out.push_back(rowcodec::textOf(r.at("audio_path")));
    return out;
}

template <class Companion>
Companion clearedAudio(std::int64_t now) {
    Companion row;
    row.audioPath = std::optional<std::string>();
    row.updatedAt = now;
    return row;
}

}  // namespace

QFuture<CaptureAudioCleanupResult> CapturesDao::deleteCaptureAudio(
    std::optional<std::chrono::milliseconds> age) {
    const std::int64_t now = clock_();
    std::optional<std::int64_t> cutoff;
    if (age) cutoff = now - age->count();
    return db_.run<CaptureAudioCleanupResult>([cutoff, now, roots = audioRoots()](Connection& c) {
        const AudioScope takes = audioScope("started_at", cutoff);
        const AudioScope drills = audioScope("started_at", cutoff);
        const AudioScope repairs = audioScope("created_at", cutoff);
        CaptureAudioCleanupResult result;
        std::vector<std::string> paths;
        // The selection and the clearing share one transaction, so a row saved in between is
        // neither cleared nor has its file deleted.
        c.transaction([&] {
            for (auto [table, scope] : {std::pair{"captures", &takes}, std::pair{"drill_attempts", &drills},
                                        std::pair{"word_repair_attempts", &repairs}}) {
                std::vector<std::string> found = pathsIn(c, table, *scope);
                result.recordsCleared += static_cast<std::int64_t>(found.size());
                paths.insert(paths.end(), found.begin(), found.end());
            }
            if (result.recordsCleared == 0) return;
            c.update(ErrorEntries{}, clearedAudio<ErrorEntriesCompanion>(now),
                     "capture_id IN (SELECT id FROM captures WHERE " + takes.where + ")", takes.args);
            c.update(Captures{}, clearedAudio<CapturesCompanion>(now), takes.where, takes.args);
            c.update(DrillAttempts{}, clearedAudio<DrillAttemptsCompanion>(now), drills.where, drills.args);
            c.update(WordRepairAttempts{}, clearedAudio<WordRepairAttemptsCompanion>(now), repairs.where,
                     repairs.args);
        });
        // Only after the commit, one file at a time and each once; stored paths can come from
        // another device, so only files inside this account's audio roots (its captures, the drill
        // and word-repair takes) are removed, and only a file removed is counted.
        std::vector<std::string> seen;
        for (const std::string& p : paths) {
            if (std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
            seen.push_back(p);
            if (!trimmed(p).empty() && deleteAudioFile(roots, QString::fromStdString(p)))
                ++result.filesDeleted;
        }
        return result;
    });
}

QFuture<std::int64_t> CapturesDao::assignUnscopedRowsToWorkspace(const std::string& l1Code,
                                                                 const std::string& l2Code,
                                                                 const std::string& workspaceId) {
    const std::string l1 = trimmed(l1Code), l2 = trimmed(l2Code), workspace = trimmed(workspaceId);
    if (l1.empty() || l2.empty() || workspace.empty()) return QtFuture::makeReadyFuture(std::int64_t{0});
    const std::int64_t now = clock_();
    return db_.run<std::int64_t>([=](Connection& c) -> std::int64_t {
        const std::string unscoped = "(workspace_id IS NULL OR workspace_id = '')";
        // Every start-up asks; nearly always nothing is left, and then no write lock is taken.
        if (c.select("SELECT 1 WHERE EXISTS(SELECT 1 FROM captures WHERE " + unscoped +
                     ") OR EXISTS(SELECT 1 FROM error_entries WHERE " + unscoped + ")")
                .empty())
            return 0;
        std::int64_t changed = 0;
        c.transaction([&] {
            CapturesCompanion take;
            take.workspaceId = workspace;
            take.l1Code = l1;
            take.l2Code = l2;
            take.updatedAt = now;
            ErrorEntriesCompanion entry;
            entry.workspaceId = workspace;
            entry.l1Code = l1;
            entry.l2Code = l2;
            entry.updatedAt = now;
            changed = c.update(Captures{}, take, unscoped) + c.update(ErrorEntries{}, entry, unscoped);
        });
        return changed;
    });
}

}  // namespace tarvello::app
