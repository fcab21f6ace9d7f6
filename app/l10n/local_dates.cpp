/*
 * Writes days, weekdays and clock times in a given locale. Functions that take a moment first turn
 * it into the system's local day, while those that take a QDate use that day unchanged; both end
 * in formatDay, where ICU turns a skeleton of wanted fields into the locale's own pattern. Weekday
 * names come from ICU's symbol tables and clock times from QLocale. If ICU cannot supply a pattern
 * or name, QLocale writes the date or weekday instead.
 */
#include "l10n/local_dates.hpp"

#include <QLocale>
#include <QTimeZone>

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace tarvello::app::l10n {

namespace {

QString dateText(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// `day` through the locale's pattern for `skeleton`, its names in the capitals of `context`,
// formatted as that day at noon by a UTC formatter, so the formatter's own zone cannot move it.
QString formatDay(const QString& localeName, const QDate& day, const char* skeleton, const QString& fallback,
                  UDisplayContext context = UDISPCTX_CAPITALIZATION_NONE) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeName.toUtf8().constData());
    // A skeleton names only the fields, so the order of its letters does not set their order in
    // the result.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString::fromUTF8(skeleton), locale, status));
    if (U_FAILURE(status) || !format) return QLocale(localeName).toString(day, fallback);
    format->setContext(context, status);
    // The format takes ownership of the zone, so it must not be deleted here. It has to be set
    // before formatting.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8("UTC")));
    const double noon = double(QDateTime(day, QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    icu::UnicodeString out;
    format->format(noon, out);
    return dateText(out);
}

// The local day of `time` through the locale's pattern for `skeleton`.
QString localDay(const QString& localeName, const QDateTime& time, const char* skeleton,
                 const QString& fallback) {
    // The system's zone decides the day: 23:30 UTC on March 4 is March 5 on a machine at UTC+2.
    return formatDay(localeName, time.toLocalTime().date(), skeleton, fallback);
}

const char* weekdayMonthDaySkeleton(const QString& localeName) {
    // Lithuanian's abbreviated month is its number ("01-01, penktadienis"); its date line names
    // the month in full ("sausio 1 d., penktadienis").
    return localeName.startsWith(u"lt") ? "EEEEMMMMd" : "EEEEMMMd";
}

}  // namespace

QString localMonthDay(const QString& localeName, const QDateTime& time) {
    return localDay(localeName, time, "MMMd", QStringLiteral("MMM d"));
}

QString localDate(const QString& localeName, const QDateTime& time) {
    return localDay(localeName, time, "yMMMd", QStringLiteral("MMM d, yyyy"));
}

QString localWeekdayMonthDay(const QString& localeName, const QDateTime& time) {
    return localDay(localeName, time, weekdayMonthDaySkeleton(localeName), QStringLiteral("dddd, MMM d"));
}

// Unlike localWeekdayMonthDay, does no zone conversion and asks for the capitals of a line's
// start.
QString dayHeading(const QString& localeName, const QDate& day) {
    return formatDay(localeName, day, weekdayMonthDaySkeleton(localeName), QStringLiteral("dddd, MMM d"),
                     UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE);
}

QString dayInSentence(const QString& localeName, const QDate& day, const QDate& today) {
    // Only the calendar year counts: December 31, 2025 seen on January 1, 2026 is written with its
    // year.
    const bool thisYear = day.year() == today.year();
    return formatDay(localeName, day, thisYear ? "MMMMd" : "yMMMMd",
                     thisYear ? QStringLiteral("MMMM d") : QStringLiteral("MMMM d, yyyy"),
                     UDISPCTX_CAPITALIZATION_FOR_MIDDLE_OF_SENTENCE);
}

QString fullDate(const QString& localeName, const QDate& day) {
    return formatDay(localeName, day, "yMMMMEEEEd", QStringLiteral("dddd, MMMM d, yyyy"),
                     UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE);
}

namespace {

// The weekday of `day` by its standalone name of `width` in the locale.
QString weekdayName(const QString& localeName, const QDate& day, icu::DateFormatSymbols::DtWidthType width) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(icu::Locale(localeName.toUtf8().constData()), status);
    int32_t count = 0;
    // The array belongs to symbols and is valid only while that lives, so the chosen name is
    // copied out on return.
    const icu::UnicodeString* names = symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, width);
    // ICU counts from Sunday = 1, Qt from Monday = 1.
    const int at = day.dayOfWeek() % 7 + 1;
    // Sunday is 7 in Qt and 7 % 7 + 1 gives 1; Monday gives 2 and Saturday 7.
    if (U_FAILURE(status) || !names || at >= count)
        return QLocale(localeName)
            .standaloneDayName(day.dayOfWeek(), width == icu::DateFormatSymbols::NARROW
                                                    ? QLocale::NarrowFormat
                                                    : QLocale::ShortFormat);
    return dateText(names[at]);
}

}  // namespace

// ICU's SHORT is narrower than its abbreviated width: "We", not "Wed".
QString weekdayShort(const QString& localeName, const QDate& day) {
    return weekdayName(localeName, day, icu::DateFormatSymbols::SHORT);
}

// Letters repeat within a week, as Tuesday and Thursday do in English, so they cannot identify a
// day.
QString weekdayLetter(const QString& localeName, const QDate& day) {
    return weekdayName(localeName, day, icu::DateFormatSymbols::NARROW);
}

// Both halves convert the same moment to local time, so day and clock agree around midnight.
QString localDateTime(const QString& localeName, const QDateTime& time) {
    return localDate(localeName, time) + QStringLiteral(" · ") + localClockTime(localeName, time);
}

QString localClockTime(const QString& localeName, const QDateTime& time) {
    return QLocale(localeName).toString(time.toLocalTime().time(), QLocale::ShortFormat);
}

}  // namespace tarvello::app::l10n
