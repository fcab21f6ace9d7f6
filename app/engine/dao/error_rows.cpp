#include "engine/dao/error_rows.hpp"

#include <QtGlobal>

#include <stdexcept>

#include "engine/dao/errors_dao.hpp"
#include "engine/dao/practice_calendar.hpp"
#include "engine/db/app_database.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

std::optional<std::string> AggregateRow::detailText(const char* key) const {
    const auto it = details.find(key);
    if (it == details.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::vector<AggregateRow> decodeAggregateRows(const std::vector<ErrorEntriesRow>& rows) {
    std::vector<AggregateRow> out;
    out.reserve(rows.size());
    for (const ErrorEntriesRow& r : rows) {
        AggregateRow row;
        try {
            row.kind = errorKindFromWire(r.kind);
        } catch (const std::runtime_error& e) {
            qWarning("error_entries: skipping row %lld: %s", static_cast<long long>(r.id), e.what());
            continue;
        }
        nlohmann::ordered_json details = nlohmann::ordered_json::parse(r.details, nullptr, false);
        if (details.is_discarded()) {
            qWarning("error_entries: skipping row %lld, whose details are not valid JSON",
                     static_cast<long long>(r.id));
            continue;
        }
        if (details.is_object()) row.details = std::move(details);
        row.token = r.token;
        row.summary = r.summary;
        row.count = r.count;
        row.createdAt = utcFromMs(r.createdAt);
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<AggregateRow> decodeAccentDays(const AccentDayReads& reads) {
    std::vector<AggregateRow> out;
    out.reserve(reads.days.size() + reads.firstDay.size());
    for (const ErrorWordDaysRow& d : reads.days) {
        AggregateRow row;
        row.token = d.token;
        if (d.expectedIpa) row.details["expected_ipa"] = *d.expectedIpa;
        if (d.actualIpa) row.details["actual_ipa"] = *d.actualIpa;
        row.count = d.count;
        row.createdAt = utcFromMs(d.lastSeen);
        out.push_back(std::move(row));
    }
    for (AggregateRow& row : decodeAggregateRows(reads.firstDay)) out.push_back(std::move(row));
    return out;
}

std::string utcIsoDay(const QDateTime& instant) {
    return isoDay(instant.toUTC().date());
}

std::vector<std::string> utcDaysEndingToday(std::int64_t nowMs, int count) {
    const QDate today = utcFromMs(nowMs).date();
    std::vector<std::string> days;
    for (int back = count - 1; back >= 0; --back) days.push_back(isoDay(today.addDays(-back)));
    return days;
}

QFuture<std::vector<AggregateRow>> ErrorRowsReader::rowsIn(std::chrono::seconds window,
                                                           const std::optional<std::string>& languageCode,
                                                           const std::optional<std::string>& workspaceId,
                                                           std::optional<ErrorKind> kind) {
    return thenOn(db_.errorsDao().errorRowsIn(languageCode, window, workspaceId, kind), &db_,
                  [](const std::vector<ErrorEntriesRow>& rows) { return decodeAggregateRows(rows); });
}

QFuture<std::vector<AggregateRow>> ErrorRowsReader::accentRowsIn(
    std::chrono::seconds window, const std::optional<std::string>& languageCode,
    const std::optional<std::string>& workspaceId) {
    return thenOn(db_.run<AccentDayReads>(db_.errorsDao().accentDaysRead(languageCode, window, workspaceId)),
                  &db_, [](const AccentDayReads& reads) { return decodeAccentDays(reads); });
}

}  // namespace tarvello::app
