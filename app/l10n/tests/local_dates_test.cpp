#include "l10n/local_dates.hpp"

#include <gtest/gtest.h>
#include <QDateTime>

namespace tarvello::app::l10n {
namespace {

// A day and a time read in the interface's locale, never in ISO order or an English month.
TEST(LocalDates, DayAndTimeFollowTheInterfaceLocale) {
    const QDateTime at(QDate(2026, 3, 4), QTime(9, 5), Qt::LocalTime);
    struct Case {
        const char* locale;
        const char* date;
        const char* dateTime;
    };
    const Case cases[] = {
        {"en", "Mar 4, 2026", "Mar 4, 2026 · 9:05 AM"},
        {"de", "4. März 2026", "4. März 2026 · 09:05"},
        {"fr", "4 mars 2026", "4 mars 2026 · 09:05"},
        {"ja", "2026年3月4日", "2026年3月4日 · 9:05"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localDate(QString::fromLatin1(c.locale), at).toStdString(), c.date) << c.locale;
        EXPECT_EQ(localDateTime(QString::fromLatin1(c.locale), at).toStdString(), c.dateTime) << c.locale;
    }
}

// A late-evening time stays on its own local day, whatever zone the formatter would use.
TEST(LocalDates, LateEveningKeepsItsLocalDay) {
    const QDateTime late(QDate(2026, 12, 31), QTime(23, 50), Qt::LocalTime);
    EXPECT_EQ(localDate(QStringLiteral("de"), late), QStringLiteral("31. Dez. 2026"));
}

}  // namespace
}  // namespace tarvello::app::l10n
