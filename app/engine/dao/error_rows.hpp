#pragma once

// The error rows the aggregates read: the live entries of a recent window, decoded once.

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/dao/dao_support.hpp"
#include "engine/db/rows.hpp"
#include "engine/takes/record_support.hpp"
#include "engine/takes/take_enums.hpp"

namespace tarvello::app {

class AppDatabase;
struct AccentDayReads;

struct AggregateRow {
    std::string token;
    ErrorKind kind = ErrorKind::accent;
    std::string summary;
    nlohmann::ordered_json details = emptyJsonObject();  // {} when the stored JSON is no object
    std::int64_t count = 0;
    QDateTime createdAt;  // UTC

    // The text under `key` of the details; none when absent or not a text.
    std::optional<std::string> detailText(const char* key) const;
    // The word's expected IPA, else its token.
    QString ipaOrToken() const { return QString::fromStdString(detailText("expected_ipa").value_or(token)); }
};

inline std::optional<QString> optionalQString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
}

// Decodes rows in order. A row of an unknown kind or with details that are not valid JSON is
// skipped and logged: one bad row (it may come from sync) must not hide every other error.
std::vector<AggregateRow> decodeAggregateRows(const std::vector<ErrorEntriesRow>& rows);

// The accent rows of a window as the aggregates read them, newest first: a row per kept word day
// (its count the day's, its time and heard IPA the newest entry's), then the first day's entries.
std::vector<AggregateRow> decodeAccentDays(const AccentDayReads& reads);

// "YYYY-MM-DD" of the UTC calendar day of an instant.
std::string utcIsoDay(const QDateTime& instant);
// The UTC days of today − (count − 1) … today, oldest first.
std::vector<std::string> utcDaysEndingToday(std::int64_t nowMs, int count);

// Reads the live error rows of a window before now for the aggregates; bound to one database,
// made once per database (AppDatabase::lazyDao). Its clock dates "today" for the day counts.
class ErrorRowsReader {
  public:
    explicit ErrorRowsReader(AppDatabase& db) : db_(db) {}
    void setClock(DaoClock clock) { clock_ = std::move(clock); }
    std::int64_t nowMs() const { return clock_(); }

    // Newest first, decoded on the calling (UI) thread.
    QFuture<std::vector<AggregateRow>> rowsIn(std::chrono::seconds window,
                                              const std::optional<std::string>& languageCode,
                                              const std::optional<std::string>& workspaceId,
                                              std::optional<ErrorKind> kind = std::nullopt);

    // The live accent rows of the window as decodeAccentDays gives them.
    QFuture<std::vector<AggregateRow>> accentRowsIn(std::chrono::seconds window,
                                                    const std::optional<std::string>& languageCode,
                                                    const std::optional<std::string>& workspaceId);

  private:
    AppDatabase& db_;
    DaoClock clock_ = systemDaoClock();
};

}  // namespace tarvello::app
