#include "services/own_texts/passage_time.hpp"

#include <QHash>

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

namespace {

// A cursor over the text for the ISO reader: digits, optional separators.
struct IsoCursor {
    QStringView text;
    qsizetype at = 0;

    bool done() const { return at >= text.size(); }
    bool peek(char16_t c) const { return !done() && text[at] == c; }
    bool take(char16_t c) {
        if (!peek(c)) return false;
        ++at;
        return true;
    }
    bool isDigit() const { return !done() && text[at] >= u'0' && text[at] <= u'9'; }
    // Exactly `count` digits.
    std::optional<int> digits(int count) {
        int value = 0;
        for (int i = 0; i < count; ++i, ++at) {
            if (!isDigit()) return std::nullopt;
            value = value * 10 + (text[at].unicode() - u'0');
        }
        return value;
    }
};

}  // namespace

// The forms of ISO 8601 that stored and pulled times use: "2024-03-01T09:30:00.123456Z",
// with "T" or a space, the separators optional, seconds and fraction optional, a zone of
// "Z" or ±hh[:mm] optional (each may follow one space).
namespace {

struct IsoFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::int64_t fraction = 0;  // microseconds
    bool zoned = false;
    std::int64_t offsetMinutes = 0;
};

// The fields when the whole text has the form, with a year of `yearDigits` digits.
std::optional<IsoFields> isoFields(QStringView text, int yearDigits) {
    IsoCursor c{text};
    IsoFields f;
    const bool negative = c.take(u'-');
    if (!negative) c.take(u'+');
    const auto year = c.digits(yearDigits);
    if (!year) return std::nullopt;
    f.year = negative ? -*year : *year;
    c.take(u'-');
    const auto month = c.digits(2);
    if (!month) return std::nullopt;
    f.month = *month;
    c.take(u'-');
    const auto day = c.digits(2);
    if (!day) return std::nullopt;
    f.day = *day;
    if (c.done()) return f;
    if (!c.take(u'T') && !c.take(u' ')) return std::nullopt;
    const auto h = c.digits(2);
    if (!h) return std::nullopt;
    f.hour = *h;
    const qsizetype beforeMinutes = c.at;
    c.take(u':');
    if (c.isDigit()) {
        const auto min = c.digits(2);
        if (!min) return std::nullopt;
        f.minute = *min;
        const qsizetype beforeSeconds = c.at;
        c.take(u':');
        if (c.isDigit()) {
            const auto sec = c.digits(2);
            if (!sec) return std::nullopt;
            f.second = *sec;
            if (c.take(u'.') || c.take(u',')) {
                if (!c.isDigit()) return std::nullopt;
                int taken = 0;
                for (; c.isDigit(); ++c.at, ++taken)
                    if (taken < 6) f.fraction = f.fraction * 10 + (c.text[c.at].unicode() - u'0');
                for (; taken < 6; ++taken) f.fraction *= 10;
            }
        } else {
            c.at = beforeSeconds;
        }
    } else {
        c.at = beforeMinutes;
    }
    c.take(u' ');
    if (c.take(u'Z') || c.take(u'z')) {
        f.zoned = true;
    } else if (c.peek(u'+') || c.peek(u'-')) {
        const int sign = c.take(u'-') ? -1 : 1;
        c.take(u'+');
        const auto oh = c.digits(2);
        if (!oh) return std::nullopt;
        int om = 0;
        c.take(u':');
        if (c.isDigit()) {
            const auto m = c.digits(2);
            if (!m) return std::nullopt;
            om = *m;
        }
        f.zoned = true;
        f.offsetMinutes = sign * (*oh * 60 + om);
    }
    if (!c.done()) return std::nullopt;
    return f;
}

}  // namespace

// The forms of ISO 8601 that stored and pulled times use: "2024-03-01T09:30:00.123456Z",
// with "T" or a space, the separators optional, seconds and fraction optional, a zone of
// "Z" or ±hh[:mm] optional (each may follow one space). The year has 4 to 6 digits, the
// longest that lets the rest read.
std::optional<PassageTime> PassageTime::parse(const QString& input) {
    std::optional<IsoFields> fields;
    for (int yearDigits = 6; yearDigits >= 4 && !fields; --yearDigits) fields = isoFields(input, yearDigits);
    if (!fields) return std::nullopt;
    const IsoFields& f = *fields;
    const QDate date(f.year, f.month, f.day);
    const QTime time(f.hour, f.minute, f.second);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    std::int64_t ms = 0;
    if (f.zoned) {
        ms = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - f.offsetMinutes * 60'000;
    } else {
        ms = localWallToEpochMs(date, time);
        if (ms == kNoSuchLocalTime) return std::nullopt;  // a local time skipped by a clock change
    }
    return PassageTime{ms * kMicrosPerMs + f.fraction, f.zoned};
}

}  // namespace tarvello::app
