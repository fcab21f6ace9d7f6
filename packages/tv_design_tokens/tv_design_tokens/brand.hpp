#pragma once

// The fourteen brand colours that controls and painters read directly, besides the
// colour scheme. One palette serves both brightnesses.

#include <QColor>
#include <QRgb>

class QWidget;

namespace tarvello::tokens {

struct TvBrand {
    QRgb accent = 0xFF16D488;
    QRgb onAccent = 0xFF0A3A2A;
    QRgb accentSoft = 0xFFD8FBE8;
    QRgb accentStrong = 0xFF0E8A5A;
    QRgb ink = 0xFF0C1410;
    QRgb paper = 0xFFFBFAF6;
    QRgb success = 0xFF16D488;
    QRgb successSoft = 0xFFD8FBE8;
    QRgb warning = 0xFFF0B429;
    QRgb warningSoft = 0xFFFFF1C9;
    QRgb danger = 0xFFFF5B5B;
    QRgb dangerSoft = 0xFFFFE0DC;
    QRgb neutral = 0xFFB5B1A8;
    QRgb neutralSoft = 0xFFEFECE5;

    bool operator==(const TvBrand&) const = default;

    // The brand of the nearest theme above `widget`; the default palette when that
    // theme carries none, or when there is no widget or theme at all.
    static TvBrand of(const QWidget* widget);
    // Channel-by-channel interpolation towards `other` (t = 0 gives this, 1 gives other).
    TvBrand lerp(const TvBrand& other, double t) const;
    // Without another brand there is nothing to move towards.
    TvBrand lerp(const TvBrand* other, double t) const { return other ? lerp(*other, t) : *this; }
};

// The one constant palette both themes carry.
inline constexpr TvBrand kTvBrand{};

// Linear interpolation of two ARGB colours, channel by channel.
QRgb lerpRgb(QRgb a, QRgb b, double t);

inline QColor color(QRgb argb) {
    return QColor::fromRgba(argb);
}

}  // namespace tarvello::tokens
