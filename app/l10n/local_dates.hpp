#pragma once

// Dates as the interface writes them in the learner's locale, through ICU's pattern generator.

#include <QDateTime>
#include <QString>

namespace tarvello::app::l10n {

// The learner's local calendar day of `time` as abbreviated month and day without a year
// (CLDR skeleton "MMMd"): "Mar 7" in English, "7 mars" in French.
QString localMonthDay(const QString& localeName, const QDateTime& time);

// The learner's local calendar day of `time` with its year (CLDR skeleton "yMMMd"):
// "Mar 4, 2026" in English, "4. März 2026" in German.
QString localDate(const QString& localeName, const QDateTime& time);

// The weekday, the day and the abbreviated month of `time`'s local day, in the locale's own
// order and punctuation (CLDR skeleton "EEEEMMMd"): "Thursday, Jan 1" in English,
// "Donnerstag, 1. Jan." in German, "1月1日木曜日" in Japanese.
QString localWeekdayMonthDay(const QString& localeName, const QDateTime& time);

// A day's heading in a list of days, as a line opens: its weekday, day and month in the locale's
// order ("Monday, Mar 2", "Понедельник, 2 мар.", "3月2日月曜日"). `day` is a calendar day as is.
QString dayHeading(const QString& localeName, const QDate& day);

// A day named inside a sentence: the day and the month, with the year when it is not `today`'s
// ("March 2", "2 марта", "2. März 2025").
QString dayInSentence(const QString& localeName, const QDate& day, const QDate& today);

// A day in full, weekday and year included, as a line opens: "Wednesday, March 4, 2026".
QString fullDate(const QString& localeName, const QDate& day);

// The weekday's short standalone name, as a chart of days labels its columns: "We" in English,
// "Mi" in German, "水" in Japanese.
QString weekdayShort(const QString& localeName, const QDate& day);

// The weekday's narrow standalone form, as a row of days marks each: "M" in English, "월" in
// Korean, "一" in Chinese.
QString weekdayLetter(const QString& localeName, const QDate& day);

// The day and the clock time of `time`, as a take's heading shows when it was made:
// "Mar 4, 2026 · 9:05 AM" in English, "4. März 2026 · 09:05" in German.
QString localDateTime(const QString& localeName, const QDateTime& time);

// The learner's local clock time of `time` in the locale's short form: "8:29 PM" in English,
// "20:29" in German.
QString localClockTime(const QString& localeName, const QDateTime& time);

}  // namespace tarvello::app::l10n
