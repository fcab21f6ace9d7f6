#include "l10n/local_dates.hpp"
#include "l10n/app_localizations_base.hpp"
#include "util/core/sentence_case.hpp"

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

// Home's date line: the weekday, the day and the month in the language's own order and
// punctuation, in its own capitals.
TEST(LocalDates, WeekdayAndDayComeInTheLanguagesOrder) {
    const QDateTime newYear(QDate(2027, 1, 1), QTime(8, 0), Qt::LocalTime);
    const std::pair<const char*, const char*> cases[] = {
        {"en", "FRIDAY, JAN 1"},   {"de", "FREITAG, 1. JAN."},
        {"ja", "1月1日金曜日"},    {"ko", "1월 1일 금요일"},
        {"zh", "1月1日星期五"},    {"tr", "1 OCAK CUMA"},
        {"ru", "ПЯТНИЦА, 1 ЯНВ."}, {"lt", "SAUSIO 1 D., PENKTADIENIS"},
    };
    for (const auto& [locale, expected] : cases) {
        const QString name = QString::fromLatin1(locale);
        EXPECT_EQ(localeUpperCase(name, localWeekdayMonthDay(name, newYear)).toStdString(), expected)
            << locale;
    }
    EXPECT_EQ(localeUpperCase(QStringLiteral("tr"), QStringLiteral("çarşamba i")),
              QStringLiteral("ÇARŞAMBA İ"));
}

// A row of days marks each by the language's own narrow and short weekdays, never an English
// letter spelled in another script ("엠" for M).
TEST(LocalDates, WeekdayLettersAndShortNamesAreTheLanguages) {
    const QDate monday(2027, 1, 4);
    const struct {
        const char *locale, *letter, *shortName;
    } cases[] = {
        {"en", "M", "Mo"}, {"ko", "월", "월"}, {"zh", "一", "周一"}, {"tr", "P", "Pt"}, {"ja", "月", "月"}};
    for (const auto& c : cases) {
        EXPECT_EQ(weekdayLetter(QString::fromLatin1(c.locale), monday).toStdString(), c.letter) << c.locale;
        EXPECT_EQ(weekdayShort(QString::fromLatin1(c.locale), monday).toStdString(), c.shortName) << c.locale;
    }
    EXPECT_EQ(weekdayLetter(QStringLiteral("en"), monday.addDays(6)).toStdString(), "S");
}

// Amounts of time in the language's own units, so no list mixes "7 дн." with "2m" and no
// axis writes an English "5s" under Japanese.
TEST(LocalDates, AmountsOfTimeUseTheLanguagesUnits) {
    struct Case {
        const char* locale;
        double amount;
        TimeUnit unit;
        int decimals;
        UnitWidth width;
        const char* expected;
    };
    const Case cases[] = {
        {"en", 5, TimeUnit::second, 0, UnitWidth::narrow, "5s"},
        {"en", 5, TimeUnit::second, 0, UnitWidth::shortForm, "5 sec"},
        {"de", 0.5, TimeUnit::second, 1, UnitWidth::shortForm, "0,5 Sek."},
        {"ja", 5, TimeUnit::second, 0, UnitWidth::shortForm, "5 秒"},
        {"ru", 5, TimeUnit::second, 0, UnitWidth::shortForm, "5 с"},
        {"ru", 7, TimeUnit::day, 0, UnitWidth::shortForm, "7 дн."},
        {"ru", 2, TimeUnit::month, 0, UnitWidth::shortForm, "2 мес."},
        {"en", 1, TimeUnit::day, 0, UnitWidth::shortForm, "1 day"},
        {"de", 1, TimeUnit::year, 0, UnitWidth::shortForm, "1 J"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            timeAmount(QString::fromLatin1(c.locale), c.amount, c.unit, c.decimals, c.width).toStdString(),
            c.expected)
            << c.locale << " " << c.amount;
}

// A late-evening time stays on its own local day, whatever zone the formatter would use.
TEST(LocalDates, LateEveningKeepsItsLocalDay) {
    const QDateTime late(QDate(2026, 12, 31), QTime(23, 50), Qt::LocalTime);
    EXPECT_EQ(localDate(QStringLiteral("de"), late), QStringLiteral("31. Dez. 2026"));
}

}  // namespace
}  // namespace tarvello::app::l10n
