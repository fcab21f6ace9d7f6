#pragma once

// The application theme: the light and dark colour schemes, the type scale, the
// component defaults and the brand extension, plus the QPalette built from them.
// Values only; the colour schemes are process-wide constants.

#include "tv_design_tokens/brand.hpp"

#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvello::tokens {

enum class Brightness { light, dark };

struct TvColorScheme {
    Brightness brightness = Brightness::light;
    QRgb primary, onPrimary;
    QRgb secondary, onSecondary;
    QRgb error, onError;
    QRgb surface, onSurface;
    QRgb primaryContainer, onPrimaryContainer;
    QRgb secondaryContainer, onSecondaryContainer;
    QRgb tertiary, onTertiary;
    QRgb tertiaryContainer, onTertiaryContainer;
    QRgb errorContainer, onErrorContainer;
    QRgb surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QRgb onSurfaceVariant;
    QRgb outline, outlineVariant;
    QRgb shadow, scrim;
    QRgb inverseSurface, onInverseSurface, inversePrimary;
    QRgb surfaceTint;

    bool isDark() const { return brightness == Brightness::dark; }
    bool operator==(const TvColorScheme&) const = default;
};

const TvColorScheme& tvColorSchemeLight();
const TvColorScheme& tvColorSchemeDark();

// Font families as the font files name them.
inline const QString kFamilyInter = QStringLiteral("Inter");
inline const QString kFamilyGeist = QStringLiteral("Geist");
inline const QString kFamilyMono = QStringLiteral("JetBrains Mono");
inline const QString kFamilyIpa = QStringLiteral("Charis SIL");

// The families tried after `family` when it is not installed: Geist falls back to
// Inter, every family to a generic one, so a missing font never leaves text unset.
QStringList fallbackFamilies(const QString& family);

struct TvTextStyle {
    QString family = kFamilyInter;
    double size = 14;
    int weight = 400;
    double letterSpacing = 0;
    double height = 1.4;  // line height as a multiple of the size
    // Families tried before the generic fallbacks (IPA texts put Charis SIL here).
    QStringList extraFallbacks;

    TvTextStyle withSize(double s) const {
        auto c = *this;
        c.size = s;
        return c;
    }
    TvTextStyle withWeight(int w) const {
        auto c = *this;
        c.weight = w;
        return c;
    }
    TvTextStyle withHeight(double h) const {
        auto c = *this;
        c.height = h;
        return c;
    }
    TvTextStyle withLetterSpacing(double ls) const {
        auto c = *this;
        c.letterSpacing = ls;
        return c;
    }
    TvTextStyle withFamily(const QString& f) const {
        auto c = *this;
        c.family = f;
        return c;
    }
    QFont font() const;
    double lineHeightPx() const { return size * height; }
    bool operator==(const TvTextStyle&) const = default;
};

struct TvTextTheme {
    TvTextStyle displayLarge, displayMedium, displaySmall;
    TvTextStyle headlineLarge, headlineMedium, headlineSmall;
    TvTextStyle titleLarge, titleMedium, titleSmall;
    TvTextStyle bodyLarge, bodyMedium, bodySmall;
    TvTextStyle labelLarge, labelMedium, labelSmall;
    bool operator==(const TvTextTheme&) const = default;
};

// Timers, counts, codes, chips and small upper-case labels.
TvTextStyle tvMonoStyle();
// Phoneme symbols; every IPA text has Charis SIL as family or first fallback.
TvTextStyle tvIpaStyle();

struct TvFilledButtonTheme {
    QRgb background = 0xFF0C1410;
    QRgb foreground = 0xFFFBFAF6;
    int paddingH = 20, paddingV = 14;
    double radius = 999;
    TvTextStyle label{kFamilyInter, 15, 600, -0.1, 1.2, {}};
    bool operator==(const TvFilledButtonTheme&) const = default;
};

struct TvCardTheme {
    QRgb color;
    double radius = 16;
    QRgb border;  // 1 px, inside the edge
    bool operator==(const TvCardTheme&) const = default;
};

struct TvDialogTheme {
    QRgb background;
    QRgb shadowColor = 0xFF0C1410;
    double radius = 32;
    QRgb barrier = 0x6B12110D;
    int insetPadding = 32;
    TvTextStyle titleStyle;
    QRgb titleColor;
    TvTextStyle contentStyle;
    QRgb contentColor;
    bool operator==(const TvDialogTheme&) const = default;
};

struct TvInputTheme {
    QRgb fill;
    int paddingH = 16, paddingV = 14;
    QRgb border = 0xFFD9D5C9;
    double borderWidth = 1.5;
    QRgb focusedBorder = 0xFF16D488;
    double focusedBorderWidth = 2;
    double radius = 14;
    int gapPadding = 4;
    bool operator==(const TvInputTheme&) const = default;
};

struct TvTheme {
    TvColorScheme scheme;
    // The brand extension; absent in a theme built without it (TvBrand::of then
    // gives the defaults).
    std::optional<TvBrand> brand;
    QString fontFamily = kFamilyInter;
    TvTextTheme text;
    TvFilledButtonTheme filledButton;
    TvCardTheme card;
    TvDialogTheme dialog;
    TvInputTheme input;
    QRgb scaffoldBackground;

    bool isDark() const { return scheme.isDark(); }
    TvBrand brandOrDefault() const { return brand.value_or(kTvBrand); }
    bool operator==(const TvTheme&) const = default;
};

// A new theme value per call; only the colour schemes are shared.
TvTheme tvTheme(Brightness brightness = Brightness::light);

// Every colour moves linearly from a to b; the brightness and the non-colour values
// switch at the half-way point, as the theme animation expects.
TvTheme lerpTheme(const TvTheme& a, const TvTheme& b, double t);
TvColorScheme lerpScheme(const TvColorScheme& a, const TvColorScheme& b, double t);

// Qt's own widgets (line edits, menus, scroll bars, tooltips) take these roles.
QPalette tvPalette(const TvTheme& theme);

}  // namespace tarvello::tokens
