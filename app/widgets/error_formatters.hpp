#pragma once

// Ages of takes and sessions ("5m ago"), slip counts and their colour marks, and the
// slip line of a sound card.

#include <QDateTime>
#include <QRgb>
#include <QString>

#include <functional>
#include <optional>

namespace tarvello::app {

class AppLocalizations;

// "{n}m ago" below an hour, "{n}h ago" below a day, "{n}d ago" below a week, then
// "{n}w ago", in the catalogue's language. `now` is the caller's clock.
QString localizedRelativeAgeLabel(const AppLocalizations& texts, const QDateTime& time, const QDateTime& now);

struct SlipMark {
    int count = 0;
    QRgb color = 0;
    bool operator==(const SlipMark&) const = default;
};

// Accent for 0 to 5 slips, warning for 6 to 19, danger from 20; no count reads as 0.
SlipMark slipMark(std::optional<int> count);

struct SlipLabelTexts {
    std::function<QString(int count)> errorsXSlipsUpper;
    QString errorsNoSlipsYetUpper;
};

QString soundCatalogueSlipLabel(const SlipLabelTexts& texts, int count);

}  // namespace tarvello::app
