// The read queries of CapturesDao: take lists by source, for pattern mining and by day, the weekly
// average, the UTC-day streak, practice statistics per source and a word's history.

#include <QDate>

#include <algorithm>
#include <string_view>

#include "engine/dao/captures_dao.hpp"
#include "engine/dao/practice_calendar.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/schema.hpp"
#include "engine/db/schema_columns.hpp"
#include "engine/takes/word_normalization.hpp"

namespace tarvello::app {
namespace {

constexpr const char* kNewestFirst = " ORDER BY started_at DESC, id DESC";
constexpr std::int64_t kDayMs = 86'400'000;

// Every column of a take, its stored analysis read as empty text.
const std::string& captureColumnsWithoutAnalysis() {
    static const std::string columns = [] {
        std::string out;
#define TV_CAPTURE_COLUMN(sql, field, type, constraint) \
    out += out.empty() ? "" : ", ";                     \
    out += std::string_view(#sql) == "transcript_json" ? std::string("'' AS transcript_json") : #sql;
        TV_DB_COLUMNS_captures(TV_CAPTURE_COLUMN)
#undef TV_CAPTURE_COLUMN
            return out;
    }();
    return columns;
}

std::optional<std::int64_t> optionalInteger(const ResultRow& r, const std::string& column) {
    const SqlValue& v = r.at(column);
    if (isNull(v)) return std::nullopt;
    return rowcodec::readInteger(v, column);
}

}  // namespace

QFuture<std::vector<Capture>> CapturesDao::queryCapturesForSourceMode(
    const std::string& sourceId, const std::optional<std::string>& workspaceId) {
    const std::string source = trimmed(sourceId);
    if (source.empty()) return QtFuture::makeReadyFuture(std::vector<Capture>{});
    SqlFilter filter;
    filter.add("deleted_at IS NULL").add("source_mode = ?", {SqlValue(source)}).workspace(workspaceId);
    return db_.run<std::vector<Capture>>([filter](Connection& c) {
        return readCaptures(c, "SELECT * FROM captures" + filter.where() + kNewestFirst + " LIMIT 20",
                            filter.args);
    });
}

QFuture<PatternTakes> CapturesDao::queryCapturesForPatterns(const std::string& languageCode,
                                                            const QDateTime& now,
                                                            const std::optional<std::string>& workspaceId,
                                                            std::shared_ptr<const PatternTakeStamps> known) {
    const std::int64_t cutoff = msOf(now) - 30 * kDayMs;
    SqlFilter filter;
    filter.add("deleted_at IS NULL")
        .add("started_at >= ?", {SqlValue(cutoff)})
        .add("capture_mode = ?", {SqlValue(std::string(wireText(CaptureMode::freeSpeech)))})
        .workspace(workspaceId)
        .language(languageCode);
    return db_.run<PatternTakes>([filter, known](Connection& c) {
        PatternTakes out;
        const std::string window = " FROM captures" + filter.where() + kNewestFirst + " LIMIT 500";
        for (const ResultRow& row : c.select("SELECT id, updated_at" + window, filter.args)) {
            const auto* id = std::get_if<std::int64_t>(&row.at("id"));
            const auto* at = std::get_if<std::int64_t>(&row.at("updated_at"));
            if (id && at) out.stamps.emplace(*id, *at);
        }
        const std::string columns = known ? captureColumnsWithoutAnalysis() : std::string("*");
        std::vector<Capture>& takes = out.takes;
        takes = readCaptures(c, "SELECT " + columns + window, filter.args);
        if (known) {
            // Only the analyses the caller does not hold yet are read, each by its id.
            std::map<std::int64_t, Capture*> unread;
            for (Capture& take : takes) {
                if (!take.id) continue;
                const auto it = known->find(*take.id);
                const auto stamp = out.stamps.find(*take.id);
                if (it == known->end() || stamp == out.stamps.end() || it->second != stamp->second)
                    unread.emplace(*take.id, &take);
            }
            if (!unread.empty()) {
                std::string marks;
                std::vector<SqlValue> ids;
                for (const auto& [id, take] : unread) {
                    marks += marks.empty() ? "?" : ", ?";
                    ids.emplace_back(id);
                }
                for (const ResultRow& row :
                     c.select("SELECT id, transcript_json FROM captures WHERE id IN (" + marks + ")", ids)) {
                    const auto* id = std::get_if<std::int64_t>(&row.at("id"));
                    const auto* json = std::get_if<std::string>(&row.at("transcript_json"));
                    if (id && json)
                        if (const auto it = unread.find(*id); it != unread.end())
                            it->second->transcriptJson = *json;
                }
            }
        }
        // The miner walks the window oldest first.
        std::sort(takes.begin(), takes.end(), [](const Capture& a, const Capture& b) {
            const std::int64_t ta = msOf(a.startedAt), tb = msOf(b.startedAt);
            if (ta != tb) return ta < tb;
            return a.id.value_or(0) < b.id.value_or(0);
        });
        return out;
    });
}

QFuture<std::vector<CaptureDay>> CapturesDao::queryCapturesGroupedByDay(
    int days, const std::optional<QDateTime>& now, const std::optional<std::string>& workspaceId,
    const QTimeZone& zone, bool withAnalyses) {
    return db_.run<std::vector<CaptureDay>>(
        capturesGroupedByDayRead(days, now, workspaceId, zone, withAnalyses));
}

DbRead<std::vector<CaptureDay>> CapturesDao::capturesGroupedByDayRead(
    int days, const std::optional<QDateTime>& now, const std::optional<std::string>& workspaceId,
    const QTimeZone& zone, bool withAnalyses) {
    const QDateTime reference = now ? *now : utcFromMs(clock_());
    // Calendar days, not 24-hour steps: a window across a clock change still starts at midnight.
    const std::int64_t cutoff = msOf(addLocalCalendarDays(reference, -days, zone));
    SqlFilter filter;
    filter.add("deleted_at IS NULL").add("started_at >= ?", {SqlValue(cutoff)}).workspace(workspaceId);
    const std::string columns = withAnalyses ? std::string("*") : captureColumnsWithoutAnalysis();
    return [filter, zone, columns](Connection& c) {
        std::vector<CaptureDay> out;
        // Newest first, a day's takes come together: the zone is asked only when a take falls
        // outside the local day of the one before.
        std::int64_t dayFrom = 0, dayTo = 0;
        CaptureDay* current = nullptr;
        for (Capture& take : readCaptures(
                 c, "SELECT " + columns + " FROM captures" + filter.where() + kNewestFirst, filter.args)) {
            const std::int64_t at = msOf(take.startedAt);
            if (!current || at < dayFrom || at >= dayTo) {
                const QDate local = localCalendarDate(take.startedAt, zone);
                const QDateTime key(local, QTime(0, 0), Qt::UTC);
                auto day =
                    std::find_if(out.begin(), out.end(), [&](const CaptureDay& d) { return d.day == key; });
                if (day == out.end()) day = out.insert(out.end(), CaptureDay{key, {}});
                current = &*day;
                dayFrom = msOf(localMidnight(local, zone));
                dayTo = msOf(localMidnight(local.addDays(1), zone));
            }
            current->captures.push_back(std::move(take));
        }
        return out;
    };
}

namespace {

const std::string kSlotColumns =
    "SELECT workspace_id, l2_code, slot, takes, duration_s, scored, score_sum, newest_started_at, "
    "newest_title FROM capture_slots";

// The rows of kSlotColumns read by position: a board reads thousands, and finding each column by
// name was most of their cost.
std::vector<CaptureSlotsRow> slotRowsOf(const std::vector<ResultRow>& rows) {
    static const std::string names[] = {"workspace_id", "l2_code",           "slot",
                                        "takes",        "duration_s",        "scored",
                                        "score_sum",    "newest_started_at", "newest_title"};
    const auto text = [](const SqlValue& v, const std::string& name) -> std::optional<std::string> {
        if (isNull(v)) return std::nullopt;
        return rowcodec::readText(v, name);
    };
    std::vector<CaptureSlotsRow> out;
    out.reserve(rows.size());
    for (const ResultRow& r : rows) {
        const std::vector<SqlValue>& v = r.values();
        CaptureSlotsRow row;
        row.workspaceId = text(v.at(0), names[0]);
        row.l2Code = text(v.at(1), names[1]);
        row.slot = rowcodec::readInteger(v.at(2), names[2]);
        row.takes = rowcodec::readInteger(v.at(3), names[3]);
        row.durationS = rowcodec::readReal(v.at(4), names[4]);
        row.scored = rowcodec::readInteger(v.at(5), names[5]);
        row.scoreSum = rowcodec::readInteger(v.at(6), names[6]);
        row.newestStartedAt = rowcodec::readInteger(v.at(7), names[7]);
        row.newestTitle = rowcodec::readText(v.at(8), names[8]);
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace

DbRead<std::vector<CaptureSlotsRow>> CapturesDao::captureSlotsRead(
    int days, const std::optional<QDateTime>& now, const std::optional<std::string>& workspaceId,
    const QTimeZone& zone) {
    const QDateTime reference = now ? *now : utcFromMs(clock_());
    const std::int64_t cutoff = msOf(addLocalCalendarDays(reference, -days, zone));
    // A local midnight is a slot's start, so the window holds whole slots.
    const std::int64_t firstSlot = cutoff / kCaptureSlotMs + (cutoff % kCaptureSlotMs > 0 ? 1 : 0);
    SqlFilter filter;
    filter.add("slot >= ?", {SqlValue(firstSlot)}).workspace(workspaceId);
    return [filter](Connection& c) {
        return slotRowsOf(c.select(kSlotColumns + filter.where() + " ORDER BY slot DESC", filter.args));
    };
}

QFuture<std::optional<double>> CapturesDao::queryAvgScore(const std::optional<std::string>& workspaceId) {
    return db_.run<std::optional<double>>(avgScoreRead(workspaceId));
}

DbRead<std::optional<double>> CapturesDao::avgScoreRead(const std::optional<std::string>& workspaceId) {
    SqlFilter filter;
    filter.add("deleted_at IS NULL")
        .add("started_at >= ?", {SqlValue(clock_() - 7 * kDayMs)})
        .add("score IS NOT NULL")
        .workspace(workspaceId);
    return [filter](Connection& c) -> std::optional<double> {
        const auto rows =
            c.select("SELECT AVG(score) AS avg_score FROM captures" + filter.where(), filter.args);
        const SqlValue& v = rows.at(0).at("avg_score");
        if (isNull(v)) return std::nullopt;
        return rowcodec::readReal(v, "avg_score");
    };
}

QFuture<std::map<std::string, ScriptPracticeStat>> CapturesDao::queryPracticeStatsBySourceMode(
    const std::optional<std::string>& languageCode, const std::optional<std::string>& workspaceId) {
    SqlFilter filter;
    filter.add("deleted_at IS NULL").add("source_mode IS NOT NULL");
    // Unlike the take lists, this compares the trimmed workspace id.
    if (!isBlank(workspaceId)) filter.add("workspace_id = ?", {SqlValue(trimmed(*workspaceId))});
    filter.language(languageCode);
    return db_.run<std::map<std::string, ScriptPracticeStat>>([filter](Connection& c) {
        std::map<std::string, ScriptPracticeStat> out;
        const auto rows =
            c.select("SELECT source_mode, COUNT(id) AS n, MAX(started_at) AS last FROM captures" +
                         filter.where() + " GROUP BY source_mode ORDER BY source_mode",
                     filter.args);
        for (const ResultRow& r : rows) {
            try {
                const std::string key = trimmed(rowcodec::readText(r.at("source_mode"), "source_mode"));
                if (key.empty()) continue;
                ScriptPracticeStat stat;
                stat.practiceCount = optionalInteger(r, "n").value_or(0);
                if (const auto last = optionalInteger(r, "last")) stat.lastPracticedAt = utcFromMs(*last);
                out[key] = stat;  // ids that differ only by blanks end as one: the later row wins
            } catch (const RowReadError& e) {
                qWarning("captures: skipping an unreadable practice statistic: %s", e.what());
            }
        }
        return out;
    });
}

QFuture<std::vector<WordOccurrenceRow>> CapturesDao::queryWordHistory(const WordHistoryQuery& query) {
    SqlFilter filter;
    filter.add("w.deleted_at IS NULL")
        .add("c.deleted_at IS NULL")
        .add("w.l2_code = ?", {SqlValue(query.l2Code)})
        .add("w.token_norm = ?", {SqlValue(normalizeToken(query.token))})
        .add("c.capture_mode <> ?", {SqlValue(std::string(wireText(CaptureMode::drill)))});
    if (!query.anyPronunciation)
        filter.add("w.expected_ipa_norm = ?", {SqlValue(normalizeExpectedIpa(query.expectedIpa))});
    filter.workspace(query.workspaceId, "w.workspace_id");
    if (query.excludeCaptureId) filter.add("w.capture_id <> ?", {SqlValue(*query.excludeCaptureId)});
    filter.args.emplace_back(std::int64_t{query.limit});
    return db_.run<std::vector<WordOccurrenceRow>>([filter](Connection& c) {
        return readWordRows(c,
                            "SELECT w.*, c.audio_path AS take_audio_path FROM word_occurrences w"
                            " JOIN captures c ON c.id = w.capture_id" +
                                filter.where() + " ORDER BY w.capture_started_at DESC, w.id DESC LIMIT ?",
                            filter.args);
    });
}

}  // namespace tarvello::app
