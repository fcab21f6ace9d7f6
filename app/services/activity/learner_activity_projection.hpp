#pragma once
// Ring-relevant usage events projected into synchronised preferences ("learner_activity." and
// the event's sync id), so that practice on one device fills the rings on the learner's other
// devices. A projection carries the event kind, its time and a fixed set of safe metrics,
// nothing else of the event's payload.

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace tarvello::app {

class ErrorLibrary;

struct LearnerActivityProjection {
    static constexpr const char* kPreferencePrefix = "learner_activity.";

    QString usageSyncId;
    QString eventKind;  // "practice_activity" or "capture_complete"
    QDateTime at;       // UTC
    nlohmann::ordered_json metrics = nlohmann::ordered_json::object();  // the safe metrics only
    bool operator==(const LearnerActivityProjection&) const = default;

    // Projects every live ring event whose preference is missing or stale, stopping between rows
    // once `isCurrent` answers false; answers the number of preferences written. A projection
    // deleted anywhere is never written again. Database errors reach the caller.
    static QFuture<int> project(ErrorLibrary& library, std::function<bool()> isCurrent);
    static std::optional<LearnerActivityProjection> fromUsageEvent(const QDateTime& at,
                                                                   const QString& eventKind,
                                                                   const nlohmann::json& payload,
                                                                   const QString& usageSyncId);
    static std::optional<LearnerActivityProjection> fromPreference(const QString& key,
                                                                   const nlohmann::json& value);
    // The text after the prefix; none without the prefix or with nothing after it.
    static std::optional<QString> usageSyncIdFromPreferenceKey(const QString& key);

    static bool isRingEventKind(const QString& kind);
    // The preference value: {at (epoch ms), eventKind} followed by the metrics.
    nlohmann::ordered_json preferenceValue() const;
};

// Keys sorted at every level, compact: equal for values that differ only in key order or in
// being stored as text.
std::string canonicalActivityJson(const nlohmann::json& value);

}  // namespace tarvello::app
