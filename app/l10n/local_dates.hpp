#pragma once

// Dates as the interface writes them in the learner's locale, through ICU's pattern generator.

#include <QDateTime>
#include <QString>

namespace tarvello::app::l10n {

// The learner's local calendar day of `time` as abbreviated month and day without a year
// (CLDR skeleton "MMMd"): "Mar 7" in English, "7 mars" in French.
QString localMonthDay(const QString& localeName, const QDateTime& time);

// The learner's local clock time of `time` in the locale's short form: "8:29 PM" in English,
// "20:29" in German.
QString localClockTime(const QString& localeName, const QDateTime& time);

}  // namespace tarvello::app::l10n
