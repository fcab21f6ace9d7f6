/*
 * Carries practice and capture events between devices by copying each one into a preference whose
 * key is a fixed prefix plus the event's sync id. project() reads the local events with any
 * preference they already have, builds the copies through fromUsageEvent and writes those that are
 * new or changed. fromPreference goes the other way and rebuilds a projection from a stored
 * preference. Both directions pass through the same metric filter, so a copy holds only the listed
 * keys, and running project() again over unchanged events writes nothing.
 */
#include "services/activity/learner_activity_projection.hpp"

#include <QCoreApplication>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/dao/error_library.hpp"
#include "engine/dao/prefs_dao.hpp"
#include "engine/db/app_database.hpp"
#include "services/activity/learner_activity.hpp"
#include "util/core/future_chain.hpp"

namespace tarvello::app {

namespace {

// Epoch milliseconds a QDateTime can hold (year ±292 million is far beyond it; QDateTime
// keeps to about ±292 million years but its date arithmetic stops earlier).
constexpr double kProjectionMaxMs = 8.64e15;

// An allow-list: a key not named here is dropped, so a practice payload loses its source,
// workspace_id, l2_code, activity_kind and saved_takes before it is copied. The same filter strips
// "at" and "eventKind" when a stored preference is read back. A value of the wrong type is left
// out without rejecting the rest.
nlohmann::ordered_json safeActivityMetrics(const nlohmann::json& object) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    if (!object.is_object()) return out;
    for (const char* key : {"seconds", "items", "items_passed", "items_scored", "average_score", "spoken_ms",
                            "seconds_in_capture", "words"}) {
        const auto it = object.find(key);
        if (it == object.end() || !it->is_number()) continue;
        // JSON has no infinity or NaN; such a number would be dumped as null.
        if (it->is_number_float() && !std::isfinite(it->get<double>())) continue;
        out[key] = *it;
    }
    if (const auto it = object.find("completed"); it != object.end() && it->is_boolean())
        out["completed"] = it->get<bool>();
    if (const auto it = object.find("tier");
        it != object.end() && it->is_string() && exerciseTierFromName(it->get<std::string>()))
        out["tier"] = it->get<std::string>();
    if (const auto it = object.find("targets"); it != object.end() && it->is_array()) {
        auto texts = nlohmann::ordered_json::array();
        for (const auto& element : *it)
            if (element.is_string()) texts.push_back(element.get<std::string>());
        // A list with no text in it is omitted, so it cannot by itself make the metrics count as
        // non-empty.
        if (!texts.empty()) out["targets"] = std::move(texts);
    }
    return out;
}

// Accepts both epoch milliseconds, the form preferenceValue() writes, and ISO text. Other types,
// non-finite numbers and unparsable text give no time.
std::optional<QDateTime> activityTimeFromWire(const nlohmann::json& value) {
    if (value.is_number()) {
        const double ms = value.get<double>();
        // The range check comes before the cast because converting a double that does not fit a
        // qint64 is undefined.
        if (!std::isfinite(ms) || std::fabs(ms) > kProjectionMaxMs) return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), QTimeZone::utc());
    }
    if (value.is_string()) {
        const QDateTime parsed =
            QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
        if (!parsed.isValid()) return std::nullopt;
        // Text without an offset is parsed as local time, so the UTC result then depends on this
        // machine's time zone.
        return parsed.toUTC();
    }
    return std::nullopt;
}

// Rebuilds the value recursively with sorted object keys, while arrays keep their order, because
// there the order is part of the value.
nlohmann::json canonicalActivityValue(const nlohmann::json& value) {
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();  // std::map keys: ascending
        for (const auto& [key, element] : value.items()) out[key] = canonicalActivityValue(element);
        return out;
    }
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& element : value) out.push_back(canonicalActivityValue(element));
        return out;
    }
    return value;
}

// One ring event with the preference of its projection, as the join reads them.
struct ProjectedEventRow {
    SqlValue syncId, eventKind, at, payloadJson;
    bool preferenceExists = false;
    bool preferenceDeleted = false;
    std::optional<std::string> preferenceValue;
};

}  // namespace

// Gives two values the same text when they differ only in key order or in being wrapped as JSON
// text: the object {"b":1,"a":2} and a string holding {"a":2,"b":1} both become {"a":2,"b":1}.
// Number types still count, so 1 and 1.0 differ. A string that does not parse is compared as a
// plain string.
std::string canonicalActivityJson(const nlohmann::json& value) {
    nlohmann::json decoded = value;
    if (value.is_string()) {
        try {
            decoded = nlohmann::json::parse(value.get<std::string>());
        } catch (const nlohmann::json::exception&) {
            decoded = value;
        }
    }
    return canonicalActivityValue(decoded).dump();
}

bool LearnerActivityProjection::isRingEventKind(const QString& kind) {
    return kind == u"practice_activity" || kind == u"capture_complete";
}

std::optional<QString> LearnerActivityProjection::usageSyncIdFromPreferenceKey(const QString& key) {
    const QString prefix = QString::fromLatin1(kPreferencePrefix);
    // A key that is the bare prefix carries no sync id and is refused like a foreign key.
    if (!key.startsWith(prefix) || key.size() == prefix.size()) return std::nullopt;
    return key.mid(prefix.size());
}

std::optional<LearnerActivityProjection> LearnerActivityProjection::fromUsageEvent(
    const QDateTime& at, const QString& eventKind, const nlohmann::json& payload,
    const QString& usageSyncId) {
    if (!isRingEventKind(eventKind) || usageSyncId.isEmpty() || !payload.is_object()) return std::nullopt;
    nlohmann::ordered_json metrics = safeActivityMetrics(payload);
    // An event with no usable metric would add nothing to a ring, so it gets no projection.
    if (metrics.empty()) return std::nullopt;
    return LearnerActivityProjection{usageSyncId, eventKind, at.toUTC(), std::move(metrics)};
}

std::optional<LearnerActivityProjection> LearnerActivityProjection::fromPreference(
    const QString& key, const nlohmann::json& value) {
    const std::optional<QString> syncId = usageSyncIdFromPreferenceKey(key);
    if (!syncId || !value.is_object()) return std::nullopt;
    const auto kind = value.find("eventKind");
    if (kind == value.end() || !kind->is_string()) return std::nullopt;
    const QString eventKind = QString::fromStdString(kind->get<std::string>());
    if (!isRingEventKind(eventKind)) return std::nullopt;
    const auto atValue = value.find("at");
    if (atValue == value.end()) return std::nullopt;
    const std::optional<QDateTime> at = activityTimeFromWire(*atValue);
    if (!at) return std::nullopt;
    nlohmann::ordered_json metrics = safeActivityMetrics(value);
    if (metrics.empty()) return std::nullopt;
    return LearnerActivityProjection{*syncId, eventKind, *at, std::move(metrics)};
}

nlohmann::ordered_json LearnerActivityProjection::preferenceValue() const {
    nlohmann::ordered_json value = nlohmann::ordered_json::object();
    value["at"] = at.toMSecsSinceEpoch();
    value["eventKind"] = eventKind.toStdString();
    // Metrics sit beside "at" and "eventKind" in one flat object. The filter lets neither name
    // through, so a filtered metric cannot overwrite them.
    for (const auto& [key, metric] : metrics.items()) value[key] = metric;
    return value;
}

// Runs in three steps: read on the database, compare on the application's loop, write on the
// database. The result is the number of preferences written. The later steps hold a bare pointer
// to the database, so the library has to stay alive until the future completes. An empty isCurrent
// means the run is never called off.
QFuture<int> LearnerActivityProjection::project(ErrorLibrary& library, std::function<bool()> isCurrent) {
    QObject* loop = QCoreApplication::instance();
    AppDatabase* db = &library.database();
    auto read = db->run<std::vector<ProjectedEventRow>>([](Connection& c) {
        // The prefix and the kinds are bound, never spliced into the statement.
        const auto rows = c.select(
            "SELECT u.sync_id AS sync_id, u.event_kind AS event_kind, u.at AS at, "
            "u.payload_json AS payload_json, p.key AS pref_key, p.value_json AS pref_value, "
            "p.deleted_at AS pref_deleted FROM usage_events u "
            "LEFT JOIN app_preferences p ON p.key = (? || u.sync_id) "
            "WHERE u.deleted_at IS NULL AND u.event_kind IN (?, ?) ORDER BY u.at ASC, u.id ASC",
            {SqlValue(std::string(kPreferencePrefix)), SqlValue(std::string("practice_activity")),
             SqlValue(std::string("capture_complete"))});
        std::vector<ProjectedEventRow> out;
        out.reserve(rows.size());
        for (const ResultRow& r : rows) {
            ProjectedEventRow row;
            row.syncId = r.at("sync_id");
            row.eventKind = r.at("event_kind");
            row.at = r.at("at");
            row.payloadJson = r.at("payload_json");
            // The left join keeps events without a preference; their key column is null, which
            // tells them apart from events whose preference exists but is deleted.
            row.preferenceExists = !isNull(r.at("pref_key"));
            row.preferenceDeleted = !isNull(r.at("pref_deleted"));
            if (const auto* v = std::get_if<std::string>(&r.at("pref_value"))) row.preferenceValue = *v;
            out.push_back(std::move(row));
        }
        return out;
    });
    return chainFuture(read, loop, [db, isCurrent](std::vector<ProjectedEventRow> rows) {
        // Built row by row on the caller's loop, where the currency predicate lives; every entry
        // keeps its event's time as the row's times.
        auto writes =
            std::make_shared<std::vector<std::tuple<std::string, nlohmann::ordered_json, qint64>>>();
        for (const ProjectedEventRow& row : rows) {
            // Leaving early is only a shortcut: the check after the loop decides whether the
            // entries collected so far are written.
            if (isCurrent && !isCurrent()) break;
            // A deleted preference stays deleted; writing it again would bring back a copy that
            // was removed.
            if (row.preferenceExists && row.preferenceDeleted) continue;
            const auto* syncId = std::get_if<std::string>(&row.syncId);
            const auto* kind = std::get_if<std::string>(&row.eventKind);
            // The time may be stored as an integer or a real. A row with neither, or with a
            // non-finite real, is skipped, since its copy could not be placed in a day.
            qint64 atMs = 0;
            if (const auto* i = std::get_if<std::int64_t>(&row.at))
                atMs = *i;
            else if (const auto* d = std::get_if<double>(&row.at); d && std::isfinite(*d))
                atMs = static_cast<qint64>(*d);
            else
                continue;
            if (!syncId || !kind) continue;
            nlohmann::json payload;
            if (const auto* text = std::get_if<std::string>(&row.payloadJson)) {
                try {
                    payload = nlohmann::json::parse(*text);
                } catch (const nlohmann::json::exception&) {
                    // Null is not an object, so fromUsageEvent turns the row down and one
                    // unreadable payload does not stop the others. A payload column that is not
                    // text ends the same way, as the default value is null too.
                    payload = nullptr;
                }
            }
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(atMs, QTimeZone::utc());
            const auto projection =
                fromUsageEvent(at, QString::fromStdString(*kind), payload, QString::fromStdString(*syncId));
            if (!projection) continue;
            const nlohmann::ordered_json value = projection->preferenceValue();
            // The stored text and the new value are compared in canonical form, so a different key
            // order causes no write. The dump and parse turn the ordered object into the sorted
            // type the comparison takes.
            if (row.preferenceValue && canonicalActivityJson(nlohmann::json(*row.preferenceValue)) ==
                                           canonicalActivityJson(nlohmann::json::parse(value.dump())))
                continue;
            writes->emplace_back(kPreferencePrefix + *syncId, value, atMs);
        }
        // Asked once more just before writing, because the state may have changed while the rows
        // were being built.
        if (writes->empty() || (isCurrent && !isCurrent())) return QtFuture::makeReadyFuture(0);
        // The list is shared with the closure because this function has returned by the time the
        // transaction runs.
        return db->transaction<int>([writes](Connection& c) {
            for (const auto& [key, value, atMs] : *writes) PrefsDao::writeOn(c, key, value, atMs);
            return static_cast<int>(writes->size());
        });
    });
}

}  // namespace tarvello::app
