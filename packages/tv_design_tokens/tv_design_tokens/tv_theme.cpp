#include "tv_design_tokens/tv_theme.hpp"

#include <algorithm>
#include <cmath>

namespace tarvello::tokens {

QRgb lerpRgb(QRgb a, QRgb b, double t) {
    const auto mix = [t](int x, int y) {
        return std::clamp(static_cast<int>(std::lround(x + (y - x) * t)), 0, 255);
    };
    return qRgba(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)),
                 mix(qAlpha(a), qAlpha(b)));
}

TvBrand TvBrand::lerp(const TvBrand& o, double t) const {
    return TvBrand{lerpRgb(accent, o.accent, t),
                   lerpRgb(onAccent, o.onAccent, t),
                   lerpRgb(accentSoft, o.accentSoft, t),
                   lerpRgb(accentStrong, o.accentStrong, t),
                   lerpRgb(ink, o.ink, t),
                   lerpRgb(paper, o.paper, t),
                   lerpRgb(success, o.success, t),
                   lerpRgb(successSoft, o.successSoft, t),
                   lerpRgb(warning, o.warning, t),
                   lerpRgb(warningSoft, o.warningSoft, t),
                   lerpRgb(danger, o.danger, t),
                   lerpRgb(dangerSoft, o.dangerSoft, t),
                   lerpRgb(neutral, o.neutral, t),
                   lerpRgb(neutralSoft, o.neutralSoft, t)};
}

const TvColorScheme& tvColorSchemeLight() {
    static const TvColorScheme scheme{
        .brightness = Brightness::light,
        .primary = 0xFF0C1410,
        .onPrimary = 0xFFFBFAF6,
        .secondary = 0xFF16D488,
        .onSecondary = 0xFF0A3A2A,
        .error = 0xFFFF5B5B,
        .onError = 0xFFFFFFFF,
        .surface = 0xFFFFFFFF,
        .onSurface = 0xFF14130F,
        .primaryContainer = 0xFFF4F2EC,
        .onPrimaryContainer = 0xFF0C1410,
        .secondaryContainer = 0xFFD8FBE8,
        .onSecondaryContainer = 0xFF0A3A2A,
        .tertiary = 0xFFF0B429,
        .onTertiary = 0xFF0C1410,
        .tertiaryContainer = 0xFFFFF1C9,
        .onTertiaryContainer = 0xFF0C1410,
        .errorContainer = 0xFFFFE0DC,
        .onErrorContainer = 0xFF5A1B16,
        .surfaceContainerLowest = 0xFFFFFFFF,
        .surfaceContainerLow = 0xFFFBFAF6,
        .surfaceContainer = 0xFFF4F2EC,
        .surfaceContainerHigh = 0xFFEBE8DF,
        .surfaceContainerHighest = 0xFFD9D5C9,
        .onSurfaceVariant = 0xFF5E5A4F,
        .outline = 0xFFD9D5C9,
        .outlineVariant = 0xFFEBE8DF,
        .shadow = 0xFF0C1410,
        .scrim = 0xFF0C1410,
        .inverseSurface = 0xFF0C1410,
        .onInverseSurface = 0xFFFBFAF6,
        .inversePrimary = 0xFF16D488,
        .surfaceTint = 0xFF16D488,
    };
    return scheme;
}

const TvColorScheme& tvColorSchemeDark() {
    static const TvColorScheme scheme{
        .brightness = Brightness::dark,
        .primary = 0xFFFBFAF6,
        .onPrimary = 0xFF14130F,
        .secondary = 0xFF16D488,
        .onSecondary = 0xFF0A3A2A,
        .error = 0xFFFF5B5B,
        .onError = 0xFFFFFFFF,
        .surface = 0xFF161E19,
        .onSurface = 0xFFF1EFE8,
        .primaryContainer = 0xFF24221D,
        .onPrimaryContainer = 0xFFFBFAF6,
        .secondaryContainer = 0xFF0E3A28,
        .onSecondaryContainer = 0xFFD8FBE8,
        .tertiary = 0xFFF0B429,
        .onTertiary = 0xFF0C1410,
        .tertiaryContainer = 0xFF3A2C0E,
        .onTertiaryContainer = 0xFFFFF1C9,
        .errorContainer = 0xFF3A1A18,
        .onErrorContainer = 0xFFFFE0DC,
        .surfaceContainerLowest = 0xFF0A100D,
        .surfaceContainerLow = 0xFF0C1410,
        .surfaceContainer = 0xFF161E19,
        .surfaceContainerHigh = 0xFF1F2A23,
        .surfaceContainerHighest = 0xFF2A3830,
        .onSurfaceVariant = 0xFFA8A496,
        .outline = 0xFF2A3830,
        .outlineVariant = 0xFF1F2A23,
        .shadow = 0xFF000000,
        .scrim = 0xFF000000,
        .inverseSurface = 0xFFFBFAF6,
        .onInverseSurface = 0xFF14130F,
        .inversePrimary = 0xFF0E8A5A,
        .surfaceTint = 0xFF16D488,
    };
    return scheme;
}

QStringList fallbackFamilies(const QString& family) {
    if (family == kFamilyGeist)
        return {kFamilyInter, QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")};
    if (family == kFamilyMono) return {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")};
    if (family == kFamilyIpa) return {QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Sans")};
    return {QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")};
}

QFont TvTextStyle::font() const {
    QFont f;
    QStringList families{family};
    families += extraFallbacks;
    families += fallbackFamilies(family);
    f.setFamilies(families);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

TvTextStyle tvMonoStyle() {
    return TvTextStyle{kFamilyMono, 14, 500, 0, 1.5, {}};
}

TvTextStyle tvIpaStyle() {
    return TvTextStyle{kFamilyIpa, 22, 500, 0, 1.4, {}};
}

namespace {

TvTextTheme textTheme() {
    const auto geist = [](double size, int weight, double ls, double h) {
        return TvTextStyle{kFamilyGeist, size, weight, ls, h, {}};
    };
    const auto inter = [](double size, int weight, double ls, double h) {
        return TvTextStyle{kFamilyInter, size, weight, ls, h, {}};
    };
    return TvTextTheme{
        .displayLarge = geist(64, 800, -1.6, 1.05),
        .displayMedium = geist(48, 700, -1.0, 1.08),
        .displaySmall = geist(36, 700, -0.6, 1.15),
        .headlineLarge = geist(36, 700, -0.6, 1.15),
        .headlineMedium = geist(28, 600, -0.3, 1.2),
        // The roles the type scale leaves alone keep the toolkit's defaults.
        .headlineSmall = inter(24, 400, 0, 1.33),
        .titleLarge = geist(28, 600, -0.3, 1.2),
        .titleMedium = inter(16, 500, 0.15, 1.5),
        .titleSmall = inter(14, 500, 0.1, 1.43),
        .bodyLarge = inter(18, 400, 0, 1.5),
        .bodyMedium = inter(16, 400, 0, 1.5),
        .bodySmall = inter(14, 400, 0, 1.45),
        .labelLarge = inter(13, 500, 0.2, 1.3),
        .labelMedium = inter(13, 500, 0.2, 1.3),
        .labelSmall = inter(12, 600, 1.0, 1.3),
    };
}

}  // namespace

TvTheme tvTheme(Brightness brightness) {
    const bool dark = brightness == Brightness::dark;
    TvTheme t;
    t.scheme = dark ? tvColorSchemeDark() : tvColorSchemeLight();
    t.brand = kTvBrand;
    t.text = textTheme();
    t.card = TvCardTheme{t.scheme.surface, 16, t.scheme.outlineVariant};
    t.dialog = TvDialogTheme{
        .background = dark ? t.scheme.surfaceContainerHigh : 0xFFE8E4D8,
        .shadowColor = 0xFF0C1410,
        .radius = 32,
        .barrier = 0x6B12110D,
        .insetPadding = 32,
        .titleStyle = t.text.headlineMedium.withWeight(800).withLetterSpacing(-0.8),
        .titleColor = t.scheme.onSurface,
        .contentStyle = t.text.bodyMedium,
        .contentColor = t.scheme.onSurfaceVariant,
    };
    t.input.fill = t.scheme.surfaceContainerLow;
    t.scaffoldBackground = dark ? 0xFF0C1410 : 0xFFFBFAF6;
    return t;
}

TvColorScheme lerpScheme(const TvColorScheme& a, const TvColorScheme& b, double t) {
    TvColorScheme s = t < 0.5 ? a : b;
    const auto l = [t](QRgb x, QRgb y) { return lerpRgb(x, y, t); };
#define TV_LERP(field) s.field = l(a.field, b.field)
    TV_LERP(primary);
    TV_LERP(onPrimary);
    TV_LERP(secondary);
    TV_LERP(onSecondary);
    TV_LERP(error);
    TV_LERP(onError);
    TV_LERP(surface);
    TV_LERP(onSurface);
    TV_LERP(primaryContainer);
    TV_LERP(onPrimaryContainer);
    TV_LERP(secondaryContainer);
    TV_LERP(onSecondaryContainer);
    TV_LERP(tertiary);
    TV_LERP(onTertiary);
    TV_LERP(tertiaryContainer);
    TV_LERP(onTertiaryContainer);
    TV_LERP(errorContainer);
    TV_LERP(onErrorContainer);
    TV_LERP(surfaceContainerLowest);
    TV_LERP(surfaceContainerLow);
    TV_LERP(surfaceContainer);
    TV_LERP(surfaceContainerHigh);
    TV_LERP(surfaceContainerHighest);
    TV_LERP(onSurfaceVariant);
    TV_LERP(outline);
    TV_LERP(outlineVariant);
    TV_LERP(shadow);
    TV_LERP(scrim);
    TV_LERP(inverseSurface);
    TV_LERP(onInverseSurface);
    TV_LERP(inversePrimary);
    TV_LERP(surfaceTint);
#undef TV_LERP
    return s;
}

TvTheme lerpTheme(const TvTheme& a, const TvTheme& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    if (t <= 0) return a;
    if (t >= 1) return b;
    TvTheme r = t < 0.5 ? a : b;
    r.scheme = lerpScheme(a.scheme, b.scheme, t);
    if (a.brand && b.brand) r.brand = a.brand->lerp(*b.brand, t);
    const auto l = [t](QRgb x, QRgb y) { return lerpRgb(x, y, t); };
    r.filledButton.background = l(a.filledButton.background, b.filledButton.background);
    r.filledButton.foreground = l(a.filledButton.foreground, b.filledButton.foreground);
    r.card.color = l(a.card.color, b.card.color);
    r.card.border = l(a.card.border, b.card.border);
    r.dialog.background = l(a.dialog.background, b.dialog.background);
    r.dialog.titleColor = l(a.dialog.titleColor, b.dialog.titleColor);
    r.dialog.contentColor = l(a.dialog.contentColor, b.dialog.contentColor);
    r.input.fill = l(a.input.fill, b.input.fill);
    r.scaffoldBackground = l(a.scaffoldBackground, b.scaffoldBackground);
    return r;
}

QPalette tvPalette(const TvTheme& theme) {
    const TvColorScheme& s = theme.scheme;
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, QRgb c) { p.setColor(role, color(c)); };
    set(QPalette::Window, theme.scaffoldBackground);
    set(QPalette::WindowText, s.onSurface);
    set(QPalette::Base, theme.input.fill);
    set(QPalette::AlternateBase, s.surfaceContainer);
    set(QPalette::Text, s.onSurface);
    set(QPalette::PlaceholderText, s.onSurfaceVariant);
    set(QPalette::Button, s.surfaceContainer);
    set(QPalette::ButtonText, s.onSurface);
    set(QPalette::BrightText, s.onError);
    set(QPalette::Highlight, s.secondary);
    set(QPalette::HighlightedText, s.onSecondary);
    set(QPalette::ToolTipBase, s.inverseSurface);
    set(QPalette::ToolTipText, s.onInverseSurface);
    set(QPalette::Link, theme.brandOrDefault().accentStrong);
    set(QPalette::Light, s.surfaceContainerLowest);
    set(QPalette::Midlight, s.surfaceContainerHigh);
    set(QPalette::Mid, s.outline);
    set(QPalette::Dark, s.outline);
    set(QPalette::Shadow, s.shadow);
    const QColor disabledText = color(s.onSurface).lighter(100);
    QColor dim = disabledText;
    dim.setAlphaF(0.38f);
    p.setColor(QPalette::Disabled, QPalette::Text, dim);
    p.setColor(QPalette::Disabled, QPalette::WindowText, dim);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, dim);
    return p;
}

}  // namespace tarvello::tokens
