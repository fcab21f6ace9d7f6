#include "services/own_texts/passage_time.hpp"

#include <QHash>
#include <QRegularExpression>

#include <limits>

namespace tarvello::app {
namespace {

constexpr std::int64_t kMicrosPerMs = 1000;

// Floor division, so times before the epoch keep a non-negative sub-millisecond part.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

QString yearText(int year) {
    if (year >= 0 && year <= 9999) return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    return (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
           QStringLiteral("%1").arg(std::abs(year), 6, 10, QLatin1Char('0'));
}

constexpr std::int64_t kNoSuchLocalTime = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kHourMs = 3'600'000;

// The local zone's offset is looked up once per wall-clock hour: the zone lookup reads the
// system's zone file each time, and a collection of passages holds thousands of local times.
// An hour whose two ends differ in offset (a clock change) is converted exactly.
std::int64_t localWallToEpochMs(const QDate& date, const QTime& time) {
    const std::int64_t wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    const std::int64_t hour = floorDiv(wall, kHourMs);
    thread_local QHash<std::int64_t, std::optional<std::int64_t>> offsets;
    auto it = offsets.find(hour);
    if (it == offsets.end()) {
        const auto offsetAt = [](std::int64_t wallMs) {
            const QDateTime utcWall = QDateTime::fromMSecsSinceEpoch(wallMs, Qt::UTC);
            const QDateTime local(utcWall.date(), utcWall.time(), Qt::LocalTime);
            return local.isValid() ? std::optional<std::int64_t>(local.offsetFromUtc()) : std::nullopt;
        };
        const auto start = offsetAt(hour * kHourMs), end = offsetAt(hour * kHourMs + kHourMs - 1);
        if (offsets.size() > 4096) offsets.clear();
        it = offsets.insert(hour, start && end && *start == *end ? start : std::nullopt);
    }
    if (*it) return wall - **it * 1000;
    const QDateTime local(date, time, Qt::LocalTime);
    return local.isValid() ? local.toMSecsSinceEpoch() : kNoSuchLocalTime;
}

}  // namespace

PassageTime PassageTime::localFrom(const QDateTime& at) {
    return {at.toMSecsSinceEpoch() * kMicrosPerMs, false};
}

PassageTime PassageTime::utcFrom(const QDateTime& at) {
    return {at.toMSecsSinceEpoch() * kMicrosPerMs, true};
}

QString PassageTime::toIso() const {
    const std::int64_t ms = floorDiv(epochMicros, kMicrosPerMs);
    const int micros = int(epochMicros - ms * kMicrosPerMs);
    const QDateTime at =
        utc ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    QString out = yearText(at.date().year()) + at.toString(QStringLiteral("-MM-dd'T'HH:mm:ss.zzz"));
    if (micros != 0) out += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    if (utc) out += QLatin1Char('Z');
    return out;
}

std::optional<PassageTime> PassageTime::parse(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                       "(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                       "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const auto m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const int year = m.captured(1).toInt();
    const QDate date(year, m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    std::int64_t fraction = 0;
    if (m.hasCaptured(7)) fraction = m.captured(7).left(6).leftJustified(6, QLatin1Char('0')).toLongLong();
    const bool zoned = m.hasCaptured(8);
    std::int64_t ms = 0;
    if (zoned) {
        ms = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
        if (m.hasCaptured(9)) {
            const int offsetMinutes = m.captured(10).toInt() * 60 + m.captured(11).toInt();
            const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
            ms -= std::int64_t(sign) * offsetMinutes * 60'000;
        }
    } else {
        ms = localWallToEpochMs(date, time);
        if (ms == kNoSuchLocalTime) return std::nullopt;  // a local time skipped by a clock change
    }
    return PassageTime{ms * kMicrosPerMs + fraction, zoned};
}

}  // namespace tarvello::app
