#pragma once

// Practice days: saved takes and "practice_activity" usage events filed under the learner's local
// calendar date, and the clock and time zone the practice queries date them by.

#include <QDateTime>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/dao/captures_dao.hpp"
#include "engine/dao/dao_support.hpp"
#include "engine/dao/usage_dao.hpp"

namespace tarvello::app {

class AppDatabase;

// One practice item of a day: a take, or a practice event.
struct PracticeActivityEntry {
    QDateTime at;
    double durationS = 0;
    std::string title;
    int sessions = 1;
    bool operator==(const PracticeActivityEntry&) const = default;
};

// The practice of one local calendar day; `day` is UTC midnight of that local date.
struct PracticeActivityDay {
    QDateTime day;
    std::vector<PracticeActivityEntry> entries;  // newest first

    int sessions() const;
    double durationS() const;
    bool operator==(const PracticeActivityDay&) const = default;
};

// The named arguments of ErrorLibrary::queryPracticeActivityGroupedByDay.
struct PracticeActivityQuery {
    std::optional<std::string> languageCode{};
    std::optional<QDateTime> now{};  // the clock when absent
    std::optional<std::string> workspaceId{};
};

// The wall clock and the learner's time zone that practice days, streaks and today are read in;
// one per database (AppDatabase::lazyDao), so tests can fix both.
class PracticeCalendarClock {
  public:
    explicit PracticeCalendarClock(AppDatabase&) {}
    void setClock(DaoClock clock) { clock_ = std::move(clock); }
    void setTimeZone(const QTimeZone& zone) { zone_ = zone; }
    QDateTime now() const { return utcFromMs(clock_()); }
    const QTimeZone& zone() const { return zone_; }

  private:
    DaoClock clock_ = systemDaoClock();
    QTimeZone zone_ = QTimeZone::systemTimeZone();
};

// Files the take slots (newest first, as CapturesDao reads them) and the practice events of the window
// A "practice_activity" event whose practice is stored in `captures` as well: the capture screen's
// report of a stored take (activity kind "capture") and a session that names the takes it stored
// ("saved_takes", as a reading session does). One learner action is one session: the captures
// count it, and every count of practice days, sessions and seconds leaves such an event out.
bool repeatsStoredTakes(const JsonObject& payload);

// of `days` before `reference`: takes from local midnight `days` days back, events from `days` × 24
// hours back. A slot is one entry: its takes as sessions, their summed length, the newest take's time
// and title. Days in the order first filed (take days, then days only events added); entries newest
// first.
std::vector<PracticeActivityDay> groupPracticeActivity(std::span<const CaptureSlotsRow> takeSlots,
                                                       std::span<const UsageEventRow> events, int days,
                                                       const PracticeActivityQuery& query,
                                                       const QDateTime& reference, const QTimeZone& zone);

// One local day's practice as its tooltip lists it: each of the day's takes (newest first, as
// CapturesDao reads them) an entry of its own rather than of its quarter-hour slot, with the day's
// practice events, under groupPracticeActivity's filters. An empty day when nothing was practised.
PracticeActivityDay practiceActivityOfDay(std::span<const Capture> takes,
                                          std::span<const UsageEventRow> events, const QDate& day,
                                          const PracticeActivityQuery& query, const QTimeZone& zone);

// The local day texts of the days with at least one session and some practised time.
std::set<std::string> practisedDayTexts(const std::vector<PracticeActivityDay>& days);
// The same days as practisedDayTexts(groupPracticeActivity(…)) of these arguments, without filing
// each entry: what a streak needs.
std::set<std::string> practisedDayTextsOf(std::span<const CaptureSlotsRow> takeSlots,
                                          std::span<const UsageEventRow> events, int days,
                                          const PracticeActivityQuery& query, const QDateTime& reference,
                                          const QTimeZone& zone);

// The two parts of a workspace id that "__" splits into exactly two ("en__fr"); none otherwise.
std::optional<std::pair<std::string, std::string>> workspaceLanguagePair(const std::string& id);
// The target language of a workspace id "l1__l2"; none for any other id.
std::optional<std::string> l2FromWorkspace(const std::optional<std::string>& workspaceId);

}  // namespace tarvello::app
