/*
 * Drives ThemeSwitch with a hand-advanced clock, so that every animated value can be compared
 * exactly at a chosen moment. The tests read both the switch's own current theme and the theme
 * that widgets under the root look up, which must agree. They cover a full change, the system mode
 * and a reversal half done.
 */
#include "tv_design_tokens/theme_switch.hpp"

#include <QWidget>

#include <gtest/gtest.h>

namespace tarvello::tokens {
namespace {

TEST(ThemeSwitch, AnimatesLinearlyOverTwoHundredMilliseconds) {
    app::FakeClock clock;
    QWidget root;
    QWidget child(&root);
    // Declared last, so it is destroyed before the clock and the root widget it was given.
    ThemeSwitch sw(clock, &root, {ThemeMode::light, [] { return false; }});
    EXPECT_FALSE(tvThemeOf(&child).isDark());

    sw.setMode(ThemeMode::dark);
    EXPECT_TRUE(sw.animating());
    EXPECT_EQ(sw.target().value(), Brightness::dark);
    clock.advance(100);
    // 100 of 200 ms gives t = 0.5; the next 50 ms bring it to 0.75.
    const QRgb halfSurface = lerpRgb(tvColorSchemeLight().surface, tvColorSchemeDark().surface, 0.5);
    EXPECT_EQ(sw.current().scheme.surface, halfSurface);
    // The scope the controls read is at the same point.
    EXPECT_EQ(tvThemeOf(&child).scheme.surface, halfSurface);
    EXPECT_EQ(tvThemeOf(&child).dialog.background,
              lerpRgb(0xFFE8E4D8, tvColorSchemeDark().surfaceContainerHigh, 0.5));
    // The brand is the same in both themes, so it does not move.
    EXPECT_EQ(TvBrand::of(&child), kTvBrand);

    clock.advance(50);
    EXPECT_EQ(tvThemeOf(&child).scheme.onSurface,
              lerpRgb(tvColorSchemeLight().onSurface, tvColorSchemeDark().onSurface, 0.75));
    EXPECT_TRUE(tvThemeOf(&child).isDark());  // past half-way the brightness is the new one

    clock.advance(50);
    EXPECT_FALSE(sw.animating());
    EXPECT_EQ(tvThemeOf(&child), tvTheme(Brightness::dark));
    // A finished animation must leave no timer running.
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(root.palette().color(QPalette::Window).rgba(), 0xFF0C1410u);
}

TEST(ThemeSwitch, SystemModeFollowsTheDesktopAndSameBrightnessDoesNotAnimate) {
    app::FakeClock clock;
    QWidget root;
    bool desktopDark = true;
    // The callback captures the flag by reference, so changing it alters the next answer; the
    // switch still has to be told through systemPreferenceChanged.
    ThemeSwitch sw(clock, &root, {ThemeMode::system, [&] { return desktopDark; }});
    EXPECT_TRUE(tvThemeOf(&root).isDark());

    sw.setMode(ThemeMode::dark);  // already dark
    EXPECT_FALSE(sw.animating());

    sw.setMode(ThemeMode::system);
    desktopDark = false;
    sw.systemPreferenceChanged();
    EXPECT_TRUE(sw.animating());
    clock.advance(200);
    EXPECT_FALSE(tvThemeOf(&root).isDark());

    sw.setMode(ThemeMode::light);
    desktopDark = true;
    sw.systemPreferenceChanged();  // ignored outside the system mode
    EXPECT_FALSE(sw.animating());
    EXPECT_FALSE(tvThemeOf(&root).isDark());
}

TEST(ThemeSwitch, ReversingMidwayStartsFromTheColoursOnScreen) {
    app::FakeClock clock;
    QWidget root;
    ThemeSwitch sw(clock, &root, {ThemeMode::light, {}});
    sw.setMode(ThemeMode::dark);
    clock.advance(50);
    const QRgb shown = sw.current().scheme.surface;
    sw.setMode(ThemeMode::light);
    EXPECT_EQ(sw.current().scheme.surface, shown);  // no jump
    // The reversal gets a full 200 ms of its own, although only 50 ms had passed before it: 100 ms
    // is half-way from the shown colour to light.
    clock.advance(100);
    EXPECT_EQ(sw.current().scheme.surface, lerpRgb(shown, tvColorSchemeLight().surface, 0.5));
    clock.advance(100);
    EXPECT_EQ(sw.current(), tvTheme(Brightness::light));
}

}  // namespace
}  // namespace tarvello::tokens
