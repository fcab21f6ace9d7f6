#include "widgets/error_formatters.hpp"

#include <algorithm>
#include <climits>

#include "l10n/app_localizations.hpp"
#include "tv_design_tokens/brand.hpp"

namespace tarvello::app {

QString localizedRelativeAgeLabel(const AppLocalizations& texts, const QDateTime& time,
                                  const QDateTime& now) {
    // Whole microseconds, truncated like the rule: QDateTime holds milliseconds.
    const qint64 ageUs = time.toUTC().msecsTo(now.toUTC()) * 1000;
    const auto whole = [](qint64 n) { return static_cast<int>(std::clamp<qint64>(n, INT_MIN, INT_MAX)); };
    const qint64 minutes = ageUs / 60'000'000;
    if (minutes < 60) return texts.relativeMinutesAgo(whole(minutes));
    const qint64 hours = ageUs / 3'600'000'000;
    if (hours < 24) return texts.relativeHoursAgo(whole(hours));
    const qint64 days = ageUs / 86'400'000'000;
    if (days >= 7) return texts.relativeWeeksAgo(whole(days / 7));
    return texts.relativeDaysAgo(whole(days));
}

SlipMark slipMark(std::optional<int> count) {
    const int n = count.value_or(0);
    const QRgb c = n >= 20  ? tokens::kTvBrand.danger
                   : n >= 6 ? tokens::kTvBrand.warning
                            : tokens::kTvBrand.accent;
    return {n, c};
}

QString soundCatalogueSlipLabel(const SlipLabelTexts& texts, int count) {
    if (count != 0) return texts.errorsXSlipsUpper ? texts.errorsXSlipsUpper(count) : QString::number(count);
    return texts.errorsNoSlipsYetUpper;
}

}  // namespace tarvello::app
