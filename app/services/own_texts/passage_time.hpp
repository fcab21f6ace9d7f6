#pragma once
// The date-times of own texts as they are stored and synced: ISO 8601 texts whose value is
// either UTC ("…Z") or local (no zone), to the microsecond, so a time read from another
// device is written back exactly as it came.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace tarvello::app {

struct PassageTime {
    std::int64_t epochMicros = 0;  // the instant
    bool utc = false;              // written with "Z"; local times carry no zone

    bool operator==(const PassageTime&) const = default;
    auto operator<=>(const PassageTime& other) const { return epochMicros <=> other.epochMicros; }

    // The device clock's time as a local value.
    static PassageTime localFrom(const QDateTime& at);
    static PassageTime utcFrom(const QDateTime& at);
    // The epoch instant as a local value: what a stored passage without dates reads as.
    static PassageTime epochLocal() { return {}; }

    // "2024-03-01T09:30:00.000", three more digits when the microseconds are not zero, "Z"
    // for a UTC value.
    QString toIso() const;
    // Date, optional time ("T" or a space), optional fraction (to the microsecond; later
    // digits are dropped) and optional zone ("Z" or ±hh[:mm]; a zone makes the value UTC).
    // None for a text of another form or a date or time that does not exist.
    static std::optional<PassageTime> parse(const QString& text);
};

}  // namespace tarvello::app
