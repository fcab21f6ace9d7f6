#include "l10n/local_dates.hpp"

#include <QLocale>
#include <QTimeZone>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace tarvello::app::l10n {

QString localMonthDay(const QString& localeName, const QDateTime& time) {
    // The local day, formatted as that day at noon by a UTC formatter, so the formatter's own
    // zone cannot move it.
    const QDate day = time.toLocalTime().date();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeName.toUtf8().constData());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString::fromUTF8("MMMd"), locale, status));
    if (U_FAILURE(status) || !format) return QLocale(localeName).toString(day, QStringLiteral("MMM d"));
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8("UTC")));
    const double noon = double(QDateTime(day, QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    icu::UnicodeString out;
    format->format(noon, out);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

QString localClockTime(const QString& localeName, const QDateTime& time) {
    return QLocale(localeName).toString(time.toLocalTime().time(), QLocale::ShortFormat);
}

}  // namespace tarvello::app::l10n
