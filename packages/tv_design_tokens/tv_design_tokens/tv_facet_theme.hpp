#pragma once

// The component kit's light and dark themes: a neutral preset palette with seven
// roles replaced by brand values, styled for desktop. The kit-drawn buttons and
// cards read their colours here.

#include "tv_design_tokens/tv_theme.hpp"

#include <QString>

namespace tarvello::tokens {

struct TvFacetColors {
    QRgb background, foreground;
    QRgb primary, primaryForeground;
    QRgb card, border, mutedForeground;
    QRgb barrier;
    QRgb secondary, secondaryForeground;
    QRgb muted;
    QRgb destructive, destructiveForeground;
    QRgb errorColor, errorForeground;
    bool operator==(const TvFacetColors&) const = default;
};

struct TvFacetThemeData {
    QString label;
    Brightness brightness;
    bool desktop = true;
    TvFacetColors colors;
    // The preset's blend factors (hover, pressed, disabled overlays).
    double hoverBlend = 0.075, pressedBlend = 0.05, disabledBlend = 0.5;
    bool operator==(const TvFacetThemeData&) const = default;
};

struct TvFacetTheme {
    static TvFacetThemeData light();
    static TvFacetThemeData dark();
    // The kit theme that goes with a colour scheme: dark for a dark scheme.
    static TvFacetThemeData forScheme(const TvColorScheme& scheme) {
        return scheme.isDark() ? dark() : light();
    }
};

}  // namespace tarvello::tokens
