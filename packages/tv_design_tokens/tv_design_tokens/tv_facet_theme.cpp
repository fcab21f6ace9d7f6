/*
 * Builds the light and dark colour themes that forScheme chooses between, as plain values made
 * afresh on each call. Both builders fill the same struct with designated initialisers, which must
 * follow the declaration order, and a role left out would silently become 0, a fully transparent
 * black. The blend factors are not set here, so both themes take the defaults from the struct.
 */
#include "tv_design_tokens/tv_facet_theme.hpp"

namespace tarvello::tokens {

// Colours are 0xAARRGGBB, so the barrier's 0x33 is 51/255, a 20% black veil. Secondary and muted
// share one value, as do destructive and errorColor; change each pair together to keep them
// matching.
TvFacetThemeData TvFacetTheme::light() {
    return TvFacetThemeData{
        .label = QStringLiteral("TvFacet Light Desktop"),
        .brightness = Brightness::light,
        .desktop = true,
        .colors = TvFacetColors{.background = 0xFFFBFAF6,
                                .foreground = 0xFF14130F,
                                .primary = 0xFF16D488,
                                .primaryForeground = 0xFF0A3A2A,
                                .card = 0xFFFFFFFF,
                                .border = 0xFFD9D5C9,
                                .mutedForeground = 0xFF5E5A4F,
                                .barrier = 0x33000000,
                                .secondary = 0xFFF4F4F5,
                                .secondaryForeground = 0xFF18181B,
                                .muted = 0xFFF4F4F5,
                                .destructive = 0xFFE7000B,
                                .destructiveForeground = 0xFFFAFAFA,
                                .errorColor = 0xFFE7000B,
                                .errorForeground = 0xFFFAFAFA},
    };
}

// The primary pair is the same as in light(). The barrier rises to 0x7A, about 48% black.
TvFacetThemeData TvFacetTheme::dark() {
    return TvFacetThemeData{
        .label = QStringLiteral("TvFacet Dark Desktop"),
        .brightness = Brightness::dark,
        .desktop = true,
        .colors = TvFacetColors{.background = 0xFF0C1410,
                                .foreground = 0xFFF1EFE8,
                                .primary = 0xFF16D488,
                                .primaryForeground = 0xFF0A3A2A,
                                .card = 0xFF161E19,
                                .border = 0xFF2A3830,
                                .mutedForeground = 0xFFA8A496,
                                .barrier = 0x7A000000,
                                .secondary = 0xFF27272A,
                                .secondaryForeground = 0xFFFAFAFA,
                                .muted = 0xFF27272A,
                                .destructive = 0xFFFF6467,
                                .destructiveForeground = 0xFFFAFAFA,
                                .errorColor = 0xFFFF6467,
                                .errorForeground = 0xFFFAFAFA},
    };
}

}  // namespace tarvello::tokens
