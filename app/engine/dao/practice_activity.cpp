#include "engine/dao/practice_activity.hpp"

#include <QString>

#include <algorithm>
#include <cmath>

#include "engine/dao/practice_calendar.hpp"
#include "engine/db/schema.hpp"

namespace tarvello::app {
namespace {

std::string foldedCode(const std::string& code) {
    return QString::fromStdString(code).trimmed().toLower().toStdString();
}

const nlohmann::json* field(const JsonObject& payload, const char* key) {
    const auto it = payload.find(key);
    return it == payload.end() ? nullptr : &it->second;
}

bool textEquals(const JsonObject& payload, const char* key, const std::string& wanted, bool fold) {
    const nlohmann::json* v = field(payload, key);
    if (!v || !v->is_string()) return false;
    const std::string text = v->get<std::string>();
    return fold ? foldedCode(text) == wanted : text == wanted;
}

double secondsOf(const JsonObject& payload) {
    for (const char* key : {"seconds", "duration_seconds", "seconds_spent", "elapsed_seconds"})
        if (const nlohmann::json* v = field(payload, key); v && v->is_number()) return v->get<double>();
    return 0;
}

int sessionsOf(const JsonObject& payload) {
    const nlohmann::json* v = field(payload, "session_count");
    if (!v || !v->is_number()) return 1;
    // Clamped before the conversion, so a huge or fractional count cannot overflow.
    return static_cast<int>(std::clamp(std::trunc(v->get<double>()), 1.0, 1000.0));
}

std::string titleOf(const JsonObject& payload) {
    const nlohmann::json* v = field(payload, "title");
    if (v && v->is_string()) {
        const std::string t = trimmed(v->get<std::string>());
        if (!t.empty()) return t;
    }
    return "Practice";
}

// The local calendar day of an instant, as UTC midnight of that date. Instants come newest first,
// so the last day's bounds answer most of them without a time zone conversion.
class LocalDays {
  public:
    explicit LocalDays(const QTimeZone& zone) : zone_(zone) {}
    QDateTime of(std::int64_t ms) {
        if (ms >= fromMs_ && ms < untilMs_) return key_;
        const QDate local = localCalendarDate(utcFromMs(ms), zone_);
        key_ = QDateTime(local, QTime(0, 0), Qt::UTC);
        fromMs_ = QDateTime(local, QTime(0, 0), zone_).toMSecsSinceEpoch();
        untilMs_ = QDateTime(local.addDays(1), QTime(0, 0), zone_).toMSecsSinceEpoch();
        // A midnight a clock change skips leaves bounds that may not hold the instant: none then.
        if (!(ms >= fromMs_ && ms < untilMs_)) fromMs_ = untilMs_ = 0;
        return key_;
    }

  private:
    QTimeZone zone_;
    QDateTime key_;
    std::int64_t fromMs_ = 0;
    std::int64_t untilMs_ = 0;
};

}  // namespace

bool repeatsStoredTakes(const JsonObject& payload) {
    if (textEquals(payload, "activity_kind", "capture", false)) return true;
    const nlohmann::json* saved = field(payload, "saved_takes");
    return saved && saved->is_number() && saved->get<double>() >= 1;
}

int PracticeActivityDay::sessions() const {
    int sum = 0;
    for (const auto& e : entries) sum += e.sessions;
    return sum;
}

double PracticeActivityDay::durationS() const {
    double sum = 0.0;
    for (const auto& e : entries) sum += e.durationS;
    return sum;
}

std::vector<PracticeActivityDay> groupPracticeActivity(std::span<const CaptureSlotsRow> takeSlots,
                                                       std::span<const UsageEventRow> events, int days,
                                                       const PracticeActivityQuery& query,
                                                       const QDateTime& reference, const QTimeZone& zone) {
    const std::optional<std::string> language =
        isBlank(query.languageCode) ? std::nullopt : std::optional(foldedCode(*query.languageCode));
    const std::optional<std::string> workspace =
        isBlank(query.workspaceId) ? std::nullopt : query.workspaceId;
    const QDateTime cutoff = addLocalCalendarDays(reference, -days, zone);

    const std::int64_t cutoffMs = msOf(cutoff);

    std::vector<PracticeActivityDay> out;
    LocalDays localDays(zone);
    // The slots come newest first, so most entries belong to the day filed last.
    std::size_t last = 0;
    auto file = [&](const QDateTime& at, PracticeActivityEntry entry) {
        const QDateTime key = localDays.of(msOf(at));
        if (last >= out.size() || out[last].day != key) {
            const auto day = std::find_if(out.begin(), out.end(),
                                          [&](const PracticeActivityDay& d) { return d.day == key; });
            last = static_cast<std::size_t>(day - out.begin());
            if (day == out.end()) out.push_back(PracticeActivityDay{key, {}});
        }
        out[last].entries.push_back(std::move(entry));
    };

    // A window's slots carry a few distinct codes: each is folded once.
    std::optional<std::pair<std::string, bool>> lastCode;
    const auto inLanguage = [&](const std::string& code) {
        if (!lastCode || lastCode->first != code) lastCode.emplace(code, foldedCode(code) == *language);
        return lastCode->second;
    };
    for (const CaptureSlotsRow& slot : takeSlots) {
        if (language && (!slot.l2Code || !inLanguage(*slot.l2Code))) continue;
        if (slot.slot * kCaptureSlotMs < cutoffMs) continue;
        const QDateTime at = utcFromMs(slot.newestStartedAt);
        file(at, {at, slot.durationS, slot.newestTitle, static_cast<int>(slot.takes)});
    }
    for (const UsageEventRow& event : events) {
        if (event.eventKind != "practice_activity") continue;
        const JsonObject payload = event.payload.value_or(JsonObject{});
        if (workspace && !textEquals(payload, "workspace_id", *workspace, false)) continue;
        if (language && !textEquals(payload, "l2_code", *language, true)) continue;
        if (repeatsStoredTakes(payload)) continue;
        const double seconds = secondsOf(payload);
        if (!(seconds > 0)) continue;
        file(event.at, {event.at, seconds, titleOf(payload), sessionsOf(payload)});
    }
    for (PracticeActivityDay& day : out)
        std::stable_sort(
            day.entries.begin(), day.entries.end(),
            [](const PracticeActivityEntry& a, const PracticeActivityEntry& b) { return a.at > b.at; });
    return out;
}

std::set<std::string> practisedDayTextsOf(std::span<const CaptureSlotsRow> takeSlots,
                                          std::span<const UsageEventRow> events, int days,
                                          const PracticeActivityQuery& query, const QDateTime& reference,
                                          const QTimeZone& zone) {
    // A day is practised when its entries sum to some time. With no slot of negative (or no)
    // length, that is when one entry has some; otherwise the days are grouped whole.
    const bool plain = std::all_of(takeSlots.begin(), takeSlots.end(), [](const CaptureSlotsRow& slot) {
        return slot.durationS >= 0 && slot.takes >= 1;
    });
    if (!plain)
        return practisedDayTexts(groupPracticeActivity(takeSlots, events, days, query, reference, zone));
    const std::optional<std::string> language =
        isBlank(query.languageCode) ? std::nullopt : std::optional(foldedCode(*query.languageCode));
    const std::optional<std::string> workspace =
        isBlank(query.workspaceId) ? std::nullopt : query.workspaceId;
    const std::int64_t cutoffMs = msOf(addLocalCalendarDays(reference, -days, zone));
    std::optional<std::pair<std::string, bool>> lastCode;
    const auto inLanguage = [&](const std::string& code) {
        if (!lastCode || lastCode->first != code) lastCode.emplace(code, foldedCode(code) == *language);
        return lastCode->second;
    };
    std::set<QDate> practised;
    LocalDays localDays(zone);
    for (const CaptureSlotsRow& slot : takeSlots) {
        if (language && (!slot.l2Code || !inLanguage(*slot.l2Code))) continue;
        if (slot.slot * kCaptureSlotMs < cutoffMs || !(slot.durationS > 0)) continue;
        practised.insert(localDays.of(slot.newestStartedAt).date());
    }
    for (const UsageEventRow& event : events) {
        if (event.eventKind != "practice_activity") continue;
        const JsonObject payload = event.payload.value_or(JsonObject{});
        if (workspace && !textEquals(payload, "workspace_id", *workspace, false)) continue;
        if (language && !textEquals(payload, "l2_code", *language, true)) continue;
        if (repeatsStoredTakes(payload) || !(secondsOf(payload) > 0)) continue;
        practised.insert(localDays.of(msOf(event.at)).date());
    }
    std::set<std::string> out;
    for (const QDate& day : practised) out.insert(isoDay(day));
    return out;
}

PracticeActivityDay practiceActivityOfDay(std::span<const Capture> takes,
                                          std::span<const UsageEventRow> events, const QDate& day,
                                          const PracticeActivityQuery& query, const QTimeZone& zone) {
    const QDateTime key(day, QTime(0, 0), Qt::UTC);
    PracticeActivityDay out{key, {}};
    const std::optional<std::string> language =
        isBlank(query.languageCode) ? std::nullopt : std::optional(foldedCode(*query.languageCode));
    for (const Capture& take : takes) {
        if (localCalendarDate(take.startedAt, zone) != day) continue;
        if (language && (!take.l2Code || foldedCode(*take.l2Code) != *language)) continue;
        out.entries.push_back({take.startedAt, take.durationS, take.title, 1});
    }
    // The day's events are filed as every window files them.
    std::vector<UsageEventRow> dayEvents;
    for (const UsageEventRow& event : events)
        if (localCalendarDate(event.at, zone) == day) dayEvents.push_back(event);
    const QDateTime end = localMidnight(day.addDays(1), zone);
    for (PracticeActivityDay& filed : groupPracticeActivity({}, dayEvents, 1, query, end, zone))
        if (filed.day == key)
            out.entries.insert(out.entries.end(), filed.entries.begin(), filed.entries.end());
    std::stable_sort(
        out.entries.begin(), out.entries.end(),
        [](const PracticeActivityEntry& a, const PracticeActivityEntry& b) { return a.at > b.at; });
    return out;
}

std::set<std::string> practisedDayTexts(const std::vector<PracticeActivityDay>& days) {
    std::set<std::string> out;
    for (const PracticeActivityDay& day : days)
        if (day.sessions() >= 1 && day.durationS() > 0) out.insert(isoDay(day.day.date()));
    return out;
}

std::optional<std::pair<std::string, std::string>> workspaceLanguagePair(const std::string& id) {
    const std::size_t split = id.find("__");
    if (split == std::string::npos || id.find("__", split + 2) != std::string::npos) return std::nullopt;
    return std::pair(id.substr(0, split), id.substr(split + 2));
}

std::optional<std::string> l2FromWorkspace(const std::optional<std::string>& workspaceId) {
    if (!workspaceId || workspaceId->empty()) return std::nullopt;
    if (auto pair = workspaceLanguagePair(*workspaceId)) return pair->second;
    return std::nullopt;
}

}  // namespace tarvello::app
