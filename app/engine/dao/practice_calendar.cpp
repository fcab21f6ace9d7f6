#include "engine/dao/practice_calendar.hpp"

#include <cstdio>

namespace tarvello::app {

std::string isoDay(const QDate& date) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    return buffer;
}

QDate localCalendarDate(const QDateTime& instant, const QTimeZone& zone) {
    return instant.toTimeZone(zone).date();
}

std::string localIsoDay(const QDateTime& instant, const QTimeZone& zone) {
    return isoDay(localCalendarDate(instant, zone));
}

QDateTime addLocalCalendarDays(const QDateTime& instant, int days, const QTimeZone& zone) {
    const QDate date = localCalendarDate(instant, zone).addDays(days);
    return QDateTime(date, QTime(0, 0), zone).toUTC();
}

int streakFromPracticeAndProtected(const std::set<std::string>& practised, const QDateTime& reference,
                                   const std::set<std::string>& protectedDays, const QTimeZone& zone) {
    QDate day = localCalendarDate(reference, zone);
    if (!practised.count(isoDay(day))) day = day.addDays(-1);  // an unfinished today does not break it
    int count = 0;
    for (;; day = day.addDays(-1)) {
        const std::string text = isoDay(day);
        if (practised.count(text))
            ++count;
        else if (!protectedDays.count(text))
            return count;
    }
}

}  // namespace tarvello::app
