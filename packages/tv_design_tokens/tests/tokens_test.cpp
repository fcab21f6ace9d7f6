/*
 * Pins the design tokens to literal values: colour schemes, brand colours, type scale, component
 * defaults and the facet theme. Further tests cover how widgets find their theme through nested
 * and published scopes, how fonts are loaded, and how the proxy style lays out a tool button.
 * Tables pair a role's name with a pointer to member, so one loop can check many fields and name
 * the one that fails. The tests build widgets and fonts, so main creates the QApplication before
 * running them.
 */
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_facet_theme.hpp"
#include "tv_design_tokens/tv_style.hpp"
#include "tv_design_tokens/tv_theme.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace tarvello::tokens {
namespace {

// One colour role with its expected value in both schemes. The pointer to member lets the same row
// read the field from either scheme.
struct RoleRow {
    const char* role;
    QRgb TvColorScheme::*field;
    QRgb light;
    QRgb dark;
};

// Values are 0xAARRGGBB. A role added to TvColorScheme is not checked until it gets a row here.
const RoleRow kRoles[] = {
    {"primary", &TvColorScheme::primary, 0xFF0C1410, 0xFFFBFAF6},
    {"onPrimary", &TvColorScheme::onPrimary, 0xFFFBFAF6, 0xFF14130F},
    {"secondary", &TvColorScheme::secondary, 0xFF16D488, 0xFF16D488},
    {"onSecondary", &TvColorScheme::onSecondary, 0xFF0A3A2A, 0xFF0A3A2A},
    {"error", &TvColorScheme::error, 0xFFFF5B5B, 0xFFFF5B5B},
    {"onError", &TvColorScheme::onError, 0xFFFFFFFF, 0xFFFFFFFF},
    {"surface", &TvColorScheme::surface, 0xFFFFFFFF, 0xFF161E19},
    {"onSurface", &TvColorScheme::onSurface, 0xFF14130F, 0xFFF1EFE8},
    {"primaryContainer", &TvColorScheme::primaryContainer, 0xFFF4F2EC, 0xFF24221D},
    {"onPrimaryContainer", &TvColorScheme::onPrimaryContainer, 0xFF0C1410, 0xFFFBFAF6},
    {"secondaryContainer", &TvColorScheme::secondaryContainer, 0xFFD8FBE8, 0xFF0E3A28},
    {"onSecondaryContainer", &TvColorScheme::onSecondaryContainer, 0xFF0A3A2A, 0xFFD8FBE8},
    {"tertiary", &TvColorScheme::tertiary, 0xFFF0B429, 0xFFF0B429},
    {"onTertiary", &TvColorScheme::onTertiary, 0xFF0C1410, 0xFF0C1410},
    {"tertiaryContainer", &TvColorScheme::tertiaryContainer, 0xFFFFF1C9, 0xFF3A2C0E},
    {"onTertiaryContainer", &TvColorScheme::onTertiaryContainer, 0xFF0C1410, 0xFFFFF1C9},
    {"errorContainer", &TvColorScheme::errorContainer, 0xFFFFE0DC, 0xFF3A1A18},
    {"onErrorContainer", &TvColorScheme::onErrorContainer, 0xFF5A1B16, 0xFFFFE0DC},
    {"surfaceContainerLowest", &TvColorScheme::surfaceContainerLowest, 0xFFFFFFFF, 0xFF0A100D},
    {"surfaceContainerLow", &TvColorScheme::surfaceContainerLow, 0xFFFBFAF6, 0xFF0C1410},
    {"surfaceContainer", &TvColorScheme::surfaceContainer, 0xFFF4F2EC, 0xFF161E19},
    {"surfaceContainerHigh", &TvColorScheme::surfaceContainerHigh, 0xFFEBE8DF, 0xFF1F2A23},
    {"surfaceContainerHighest", &TvColorScheme::surfaceContainerHighest, 0xFFD9D5C9, 0xFF2A3830},
    {"onSurfaceVariant", &TvColorScheme::onSurfaceVariant, 0xFF5E5A4F, 0xFFA8A496},
    {"outline", &TvColorScheme::outline, 0xFFD9D5C9, 0xFF2A3830},
    {"outlineVariant", &TvColorScheme::outlineVariant, 0xFFEBE8DF, 0xFF1F2A23},
    {"shadow", &TvColorScheme::shadow, 0xFF0C1410, 0xFF000000},
    {"scrim", &TvColorScheme::scrim, 0xFF0C1410, 0xFF000000},
    {"inverseSurface", &TvColorScheme::inverseSurface, 0xFF0C1410, 0xFFFBFAF6},
    {"onInverseSurface", &TvColorScheme::onInverseSurface, 0xFFFBFAF6, 0xFF14130F},
    {"inversePrimary", &TvColorScheme::inversePrimary, 0xFF16D488, 0xFF0E8A5A},
    {"surfaceTint", &TvColorScheme::surfaceTint, 0xFF16D488, 0xFF16D488},
};

TEST(ColorSchemes, EveryRoleOfBothSchemes) {
    EXPECT_EQ(tvColorSchemeLight().brightness, Brightness::light);
    EXPECT_EQ(tvColorSchemeDark().brightness, Brightness::dark);
    for (const RoleRow& row : kRoles) {
        // Adds the role's name to failures in this pass, as the expectations themselves show just
        // the numbers.
        SCOPED_TRACE(row.role);
        EXPECT_EQ(tvColorSchemeLight().*row.field, row.light);
        EXPECT_EQ(tvColorSchemeDark().*row.field, row.dark);
    }
    // Shared, created once.
    EXPECT_EQ(&tvColorSchemeLight(), &tvColorSchemeLight());
}

TEST(Brand, FourteenColoursInOrder) {
    const QRgb expected[] = {0xFF16D488, 0xFF0A3A2A, 0xFFD8FBE8, 0xFF0E8A5A, 0xFF0C1410,
                             0xFFFBFAF6, 0xFF16D488, 0xFFD8FBE8, 0xFFF0B429, 0xFFFFF1C9,
                             0xFFFF5B5B, 0xFFFFE0DC, 0xFFB5B1A8, 0xFFEFECE5};
    const TvBrand& b = kTvBrand;
    // The order must match `expected`, because the two arrays are compared by position.
    const QRgb actual[] = {b.accent, b.onAccent,   b.accentSoft,  b.accentStrong, b.ink,
                           b.paper,  b.success,    b.successSoft, b.warning,      b.warningSoft,
                           b.danger, b.dangerSoft, b.neutral,     b.neutralSoft};
    // Fourteen colours of four bytes make 56 bytes. A colour added to TvBrand changes its size and
    // stops the build until it is listed here.
    static_assert(sizeof(TvBrand) == sizeof(actual), "every brand colour is listed");
    for (int i = 0; i < 14; ++i) EXPECT_EQ(actual[i], expected[i]) << "brand colour " << i + 1;
    // Both themes carry the same brand.
    EXPECT_EQ(tvTheme(Brightness::light).brand, tvTheme(Brightness::dark).brand);
}

TEST(Brand, LerpMovesEveryChannelAndIgnoresOtherExtensions) {
    TvBrand other;
    other.accent = 0x00000000;
    other.danger = 0xFFFFFFFF;
    const TvBrand half = kTvBrand.lerp(other, 0.5);
    // Every channel moves by itself, alpha included: red 0x16 (22) goes half-way to 0 and gives
    // 0x0B (11), and alpha 255 gives 127.5, rounded up to 0x80.
    EXPECT_EQ(half.accent, qRgba(0x0B, 0x6A, 0x44, 0x80));
    // Green and blue go from 0x5B (91) half-way to 255, which is 173 or 0xAD; red is 255 on both
    // sides and stays.
    EXPECT_EQ(half.danger, qRgba(0xFF, 0xAD, 0xAD, 0xFF));
    EXPECT_EQ(half.ink, kTvBrand.ink);
    // The ends must be exact, with no rounding left over, so that a finished animation equals its
    // target.
    EXPECT_EQ(kTvBrand.lerp(other, 0), kTvBrand);
    EXPECT_EQ(kTvBrand.lerp(other, 1), other);
    // With nothing to move towards, the brand stays as it is whatever the fraction.
    EXPECT_EQ(kTvBrand.lerp(nullptr, 0.7), kTvBrand);
}

// Goes through the cases from no widget at all to a theme with its own brand; all but the last
// must yield the default brand.
TEST(Brand, OfNeverFails) {
    EXPECT_EQ(TvBrand::of(nullptr), kTvBrand);
    QWidget root;
    QWidget child(&root);
    EXPECT_EQ(TvBrand::of(&child), kTvBrand);  // no theme at all

    TvTheme withoutBrand = tvTheme(Brightness::dark);
    // The brand is an optional part of the theme, so a scope can be found and still have none to
    // offer.
    withoutBrand.brand.reset();
    TvThemeScope::install(&root, withoutBrand);
    EXPECT_EQ(TvBrand::of(&child), kTvBrand);  // a theme without the extension

    TvTheme custom = tvTheme();
    custom.brand->accent = 0xFF123456;
    // Installing again on the same root makes the new theme the one that the child sees.
    TvThemeScope::install(&root, custom);
    EXPECT_EQ(TvBrand::of(&child).accent, 0xFF123456u);  // the nearest theme's own
}

// A widget outside every scope is drawn with the theme the application root published (the
// learner's dark theme, not light by accident), and with the light theme once that root is gone.
TEST(ThemeScope, OutsideEveryScopeThePublishedThemeAnswers) {
    // Declared outside the block so that it outlives the root and can be asked again after the
    // scope is gone.
    QWidget orphan;
    {
        QWidget root;
        TvThemeScope* scope = TvThemeScope::install(&root, tvTheme(Brightness::dark));
        scope->publish();
        EXPECT_EQ(tvThemeOf(&orphan).scheme, tvTheme(Brightness::dark).scheme);
        // A null widget is answered like one outside every scope.
        EXPECT_EQ(tvThemeOf(nullptr).scheme, tvTheme(Brightness::dark).scheme);
        // A later theme change reaches outside widgets without publishing again.
        scope->setTheme(tvTheme(Brightness::light));
        EXPECT_EQ(schemeOf(&orphan), tvTheme(Brightness::light).scheme);
        // Back to dark before the root goes: otherwise the light result below could not be told
        // from a leftover of the published theme.
        scope->setTheme(tvTheme(Brightness::dark));
    }
    // Destroying the root takes the scope with it, and the published pointer must be cleared, not
    // left dangling.
    EXPECT_EQ(TvThemeScope::published(), nullptr);
    EXPECT_EQ(tvThemeOf(&orphan).scheme, tvTheme(Brightness::light).scheme);
}

// Expected text style of one role; size is in pixels and height is a multiple of the size.
struct StyleRow {
    const char* role;
    TvTextStyle TvTextTheme::*field;
    QString family;
    double size;
    int weight;
    double letterSpacing;
    double height;
};

TEST(TypeScale, RolesOfTheTextTheme) {
    const StyleRow rows[] = {
        {"displayLarge", &TvTextTheme::displayLarge, kFamilyGeist, 64, 800, -1.6, 1.05},
        {"displayMedium", &TvTextTheme::displayMedium, kFamilyGeist, 48, 700, -1.0, 1.08},
        {"displaySmall", &TvTextTheme::displaySmall, kFamilyGeist, 36, 700, -0.6, 1.15},
        {"headlineLarge", &TvTextTheme::headlineLarge, kFamilyGeist, 36, 700, -0.6, 1.15},
        {"headlineMedium", &TvTextTheme::headlineMedium, kFamilyGeist, 28, 600, -0.3, 1.2},
        {"titleLarge", &TvTextTheme::titleLarge, kFamilyGeist, 28, 600, -0.3, 1.2},
        {"bodyLarge", &TvTextTheme::bodyLarge, kFamilyInter, 18, 400, 0, 1.5},
        {"bodyMedium", &TvTextTheme::bodyMedium, kFamilyInter, 16, 400, 0, 1.5},
        {"bodySmall", &TvTextTheme::bodySmall, kFamilyInter, 14, 400, 0, 1.45},
        {"labelLarge", &TvTextTheme::labelLarge, kFamilyInter, 13, 500, 0.2, 1.3},
        {"labelMedium", &TvTextTheme::labelMedium, kFamilyInter, 13, 500, 0.2, 1.3},
        {"labelSmall", &TvTextTheme::labelSmall, kFamilyInter, 12, 600, 1.0, 1.3},
    };
    // The type scale does not depend on brightness, so the same rows are checked against both
    // themes.
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        const TvTextTheme text = tvTheme(b).text;
        for (const StyleRow& row : rows) {
            SCOPED_TRACE(row.role);
            const TvTextStyle& s = text.*row.field;
            EXPECT_EQ(s.family, row.family);
            EXPECT_DOUBLE_EQ(s.size, row.size);
            EXPECT_EQ(s.weight, row.weight);
            EXPECT_DOUBLE_EQ(s.letterSpacing, row.letterSpacing);
            EXPECT_DOUBLE_EQ(s.height, row.height);
        }
        // The roles the scale leaves alone stay in the default family.
        EXPECT_EQ(text.headlineSmall.family, kFamilyInter);
        EXPECT_EQ(text.titleMedium.family, kFamilyInter);
        EXPECT_EQ(text.titleSmall.family, kFamilyInter);
    }
    EXPECT_EQ(tvMonoStyle(), (TvTextStyle{kFamilyMono, 14, 500, 0, 1.5, {}}));
    EXPECT_EQ(tvIpaStyle(), (TvTextStyle{kFamilyIpa, 22, 500, 0, 1.4, {}}));
}

TEST(TypeScale, FontsKeepSizeWeightAndFallBack) {
    const QFont f = tvTheme().text.displayLarge.font();
    // Set in pixels, not points, so the size does not vary with the screen's resolution.
    EXPECT_EQ(f.pixelSize(), 64);
    EXPECT_EQ(f.weight(), 800);
    // QFont keeps letter spacing in steps of 1/64 pixel, so -1.6 comes back as about -1.594 and
    // needs a tolerance.
    EXPECT_NEAR(f.letterSpacing(), -1.6, 0.01);
    // ASSERT, because the lines below index the list and must not run on a shorter one.
    ASSERT_GE(f.families().size(), 2);
    EXPECT_EQ(f.families().at(0), kFamilyGeist);
    EXPECT_EQ(f.families().at(1), kFamilyInter);  // headings fall back to the body family
}

TEST(ThemeComponents, DefaultsOfBothBrightnesses) {
    const TvTheme light = tvTheme();
    const TvTheme dark = tvTheme(Brightness::dark);
    EXPECT_EQ(light.scheme, tvColorSchemeLight());
    EXPECT_EQ(dark.scheme, tvColorSchemeDark());
    EXPECT_EQ(light.fontFamily, kFamilyInter);
    for (const TvTheme* t : {&light, &dark}) {
        // The filled button keeps ink on paper in both brightnesses.
        EXPECT_EQ(t->filledButton.background, 0xFF0C1410u);
        // Fixed values, not the scheme's primary pair: in the dark scheme primary and onPrimary
        // swap to light on dark, which would invert the button.
        EXPECT_EQ(t->filledButton.foreground, 0xFFFBFAF6u);
        EXPECT_EQ(t->filledButton.label.size, 15);
        EXPECT_EQ(t->filledButton.label.weight, 600);
        EXPECT_EQ(t->card.color, t->scheme.surface);
        EXPECT_EQ(t->card.border, t->scheme.outlineVariant);
        EXPECT_EQ(t->card.radius, 16);
        EXPECT_EQ(t->dialog.radius, 32);
        // The leading byte is the alpha: 0x6B is 107 of 255, so the barrier is about 42 % opaque.
        EXPECT_EQ(t->dialog.barrier, 0x6B12110Du);
        EXPECT_EQ(t->dialog.titleStyle.weight, 800);
        EXPECT_EQ(t->dialog.titleStyle.letterSpacing, -0.8);
        EXPECT_EQ(t->dialog.titleColor, t->scheme.onSurface);
        EXPECT_EQ(t->dialog.contentColor, t->scheme.onSurfaceVariant);
        EXPECT_EQ(t->input.fill, t->scheme.surfaceContainerLow);
        // The same in both brightnesses. It equals the light scheme's outline, but the dark
        // scheme's outline is 0xFF2A3830, so this does not follow the scheme.
        EXPECT_EQ(t->input.border, 0xFFD9D5C9u);
        EXPECT_EQ(t->input.focusedBorder, 0xFF16D488u);
    }
    // Light dialogs use a value outside the light scheme; dark ones the scheme's own.
    EXPECT_EQ(light.dialog.background, 0xFFE8E4D8u);
    EXPECT_EQ(dark.dialog.background, 0xFF1F2A23u);
    // In both themes the scaffold has the value of surfaceContainerLow.
    EXPECT_EQ(light.scaffoldBackground, 0xFFFBFAF6u);
    EXPECT_EQ(dark.scaffoldBackground, 0xFF0C1410u);
}

// Checks the facet colours for both brightnesses. `primary` here is the green accent, whereas
// primary in TvColorScheme is ink or paper, so the two roles must not be mixed up.
TEST(FacetTheme, BrandRolesOverThePreset) {
    const TvFacetThemeData l = TvFacetTheme::light();
    const TvFacetThemeData d = TvFacetTheme::dark();
    EXPECT_EQ(l.label, QStringLiteral("TvFacet Light Desktop"));
    EXPECT_EQ(d.label, QStringLiteral("TvFacet Dark Desktop"));
    EXPECT_TRUE(l.desktop && d.desktop);
    struct Row {
        const char* role;
        QRgb TvFacetColors::*field;
        QRgb light, dark;
    };
    // The destructive and error rows differ from the scheme's error colour, 0xFFFF5B5B. The
    // barrier differs by alpha alone: 0x33 is 20 % opaque and 0x7A about 48 %.
    const Row rows[] = {
        {"background", &TvFacetColors::background, 0xFFFBFAF6, 0xFF0C1410},
        {"foreground", &TvFacetColors::foreground, 0xFF14130F, 0xFFF1EFE8},
        {"primary", &TvFacetColors::primary, 0xFF16D488, 0xFF16D488},
        {"primaryForeground", &TvFacetColors::primaryForeground, 0xFF0A3A2A, 0xFF0A3A2A},
        {"card", &TvFacetColors::card, 0xFFFFFFFF, 0xFF161E19},
        {"border", &TvFacetColors::border, 0xFFD9D5C9, 0xFF2A3830},
        {"mutedForeground", &TvFacetColors::mutedForeground, 0xFF5E5A4F, 0xFFA8A496},
        {"barrier", &TvFacetColors::barrier, 0x33000000, 0x7A000000},
        {"secondary", &TvFacetColors::secondary, 0xFFF4F4F5, 0xFF27272A},
        {"secondaryForeground", &TvFacetColors::secondaryForeground, 0xFF18181B, 0xFFFAFAFA},
        {"muted", &TvFacetColors::muted, 0xFFF4F4F5, 0xFF27272A},
        {"destructive", &TvFacetColors::destructive, 0xFFE7000B, 0xFFFF6467},
        {"destructiveForeground", &TvFacetColors::destructiveForeground, 0xFFFAFAFA, 0xFFFAFAFA},
        {"error", &TvFacetColors::errorColor, 0xFFE7000B, 0xFFFF6467},
        {"errorForeground", &TvFacetColors::errorForeground, 0xFFFAFAFA, 0xFFFAFAFA},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.role);
        EXPECT_EQ(l.colors.*row.field, row.light);
        EXPECT_EQ(d.colors.*row.field, row.dark);
    }
    // Blend amounts are fractions from 0 to 1; they are checked on the light theme.
    EXPECT_DOUBLE_EQ(l.hoverBlend, 0.075);
    EXPECT_DOUBLE_EQ(l.pressedBlend, 0.05);
    EXPECT_DOUBLE_EQ(l.disabledBlend, 0.5);
}

TEST(Palette, QtWidgetsFollowTheScheme) {
    // Standard Qt widgets take their colours from the palette, so the scheme has to be carried
    // over into its roles.
    const QPalette p = tvPalette(tvTheme(Brightness::dark));
    EXPECT_EQ(p.color(QPalette::Window).rgba(), 0xFF0C1410u);
    EXPECT_EQ(p.color(QPalette::Text).rgba(), tvColorSchemeDark().onSurface);
    EXPECT_EQ(p.color(QPalette::PlaceholderText).rgba(), tvColorSchemeDark().onSurfaceVariant);
    EXPECT_EQ(p.color(QPalette::Base).rgba(), tvColorSchemeDark().surfaceContainerLow);
}

TEST(Fonts, MissingFoldersAreSkippedAndUnreadableFilesReported) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile bad(dir.filePath(QStringLiteral("Broken.ttf")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a font");
    // Closing writes the buffered bytes out, so the loader meets the finished file.
    bad.close();
    // One folder holds a file that is not a font, the other does not exist. Just the file may be
    // reported, hence exactly one failure below.
    const FontReport r = loadTvFonts({dir.path(), dir.filePath(QStringLiteral("nowhere"))});
    EXPECT_TRUE(r.loadedFiles.isEmpty());
    ASSERT_EQ(r.failedFiles.size(), 1);
    EXPECT_TRUE(r.failedFiles.first().endsWith(QStringLiteral("Broken.ttf")));
}

TEST(Fonts, TheAppsOwnFolderIsBesideTheLibrary) {
    const QStringList folders = tvFontFolders();
    // first() on an empty list is invalid, so the test has to stop here if there are no folders.
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_TRUE(folders.first().endsWith(QStringLiteral("share/tarvello/fonts")))
        << folders.first().toStdString();
}

TEST(Fonts, GeistRegistersFromTheAppsOwnFolder) {
    bool shipped = false;
    for (const QString& folder : tvFontFolders()) {
        // The name is tried in every folder, and one hit is enough.
        shipped = shipped || QFile::exists(QDir(folder).filePath(QStringLiteral("Geist-Regular.ttf")));
    }
    // Skipping leaves the test here, so a build without the font files is not counted as a
    // failure.
    if (!shipped) GTEST_SKIP() << "no Geist files in this build (scripts/bootstrap fetches them)";
    // Registration has to come before the checks below, as the font database knows the family only
    // once its files are loaded.
    const FontReport r = loadTvFonts(tvFontFolders());
    EXPECT_TRUE(r.failedFiles.isEmpty()) << r.failedFiles.join(", ").toStdString();
    EXPECT_FALSE(r.missingFamilies.contains(kFamilyGeist));
    EXPECT_TRUE(QFontDatabase::families().contains(kFamilyGeist));
    // Headings then really use it.
    EXPECT_EQ(QFontInfo(tvTheme().text.headlineMedium.font()).family(), kFamilyGeist);
}

}  // namespace
}  // namespace tarvello::tokens

int main(int argc, char** argv) {
    // Must exist before the first widget is built and has to outlive the tests, so it is created
    // first and lives on main's stack.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The test defined below main runs as well, because tests register themselves during static
    // initialisation, before main starts.
    return RUN_ALL_TESTS();
}

// A tool button whose menu opens on a press ("View ⌄") is wider by its arrow, and its label
// keeps clear of the arrow: between the label's last letter and the arrow there is a column of
// nothing but the button's fill.
TEST(ProxyStyle, AToolButtonsMenuArrowSitsBesideItsLabel) {
    // setStyle does not take ownership, so the style is declared before the buttons and is
    // destroyed after them.
    tarvello::tokens::TvProxyStyle style;
    QMenu menu;
    menu.addAction(QStringLiteral("Sounds"));
    QToolButton plain, withMenu;
    for (QToolButton* b : {&plain, &withMenu}) {
        b->setStyle(&style);
        // An auto-raise button has no raised frame at rest, which leaves the area around the label
        // in the plain fill.
        b->setAutoRaise(true);
        b->setText(QStringLiteral("Görüntüle"));
    }
    withMenu.setMenu(&menu);
    withMenu.setPopupMode(QToolButton::InstantPopup);
    const int arrow = style.pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, &withMenu);
    // Both buttons have the same text and style, so the difference in width is the arrow alone.
    EXPECT_EQ(withMenu.sizeHint().width(), plain.sizeHint().width() + arrow);
    // The button is never shown or laid out, so it needs its size set before it is drawn into an
    // image.
    withMenu.resize(withMenu.sizeHint());
    const QImage image = withMenu.grab().toImage();
    // The corner is taken as the fill; a pixel of any other colour counts as ink.
    const QRgb fill = image.pixel(0, 0);
    QList<bool> inked;
    for (int x = 0; x < image.width(); ++x) {
        bool any = false;
        for (int y = 0; y < image.height(); ++y) any = any || image.pixel(x, y) != fill;
        // One entry per column, true when at least one of its pixels is not the fill.
        inked << any;
    }
    const qsizetype first = inked.indexOf(true), last = inked.lastIndexOf(true);
    // indexOf gives -1 when no column has ink; stopping here keeps a blank image out of the slice
    // below.
    ASSERT_GE(first, 0);
    // The slice runs from the first inked column to the last, so the margins do not count. For
    // columns F T T F T F it is T T F T, which contains a clear one.
    EXPECT_TRUE(inked.mid(first, last - first + 1).contains(false)) << "the arrow touches the label";
}
