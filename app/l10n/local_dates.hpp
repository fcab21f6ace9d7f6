#pragma once

// Dates as the interface writes them in the learner's locale, through ICU's pattern generator.

#include <QDateTime>
#include <QString>

namespace tarvello::app::l10n {

// The learner's local calendar day of `time` as abbreviated month and day without a year
// (CLDR skeleton "MMMd"): "Mar 7" in English, "7 mars" in French.
QString localMonthDay(const QString& localeName, const QDateTime& time);

}  // namespace tarvello::app::l10n
