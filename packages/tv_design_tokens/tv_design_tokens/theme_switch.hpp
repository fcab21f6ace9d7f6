#pragma once

// Follows the theme-mode setting at the application root: picks the light or dark
// theme (the desktop's preference for "system") and moves the root's theme scope
// to it with a 200 ms linear animation on the injected clock. UI thread only.

#include "tv_design_tokens/theme_mode.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/clock.hpp"
#include "util/core/notifier.hpp"

#include <QPointer>

#include <functional>

namespace tarvello::tokens {

class ThemeSwitch {
  public:
    static constexpr std::int64_t kDurationMs = 200;
    static constexpr std::int64_t kFrameMs = 10;

    struct Config {
        ThemeMode mode = ThemeMode::system;
        // Whether the desktop prefers a dark look; asked for ThemeMode::system.
        std::function<bool()> systemPrefersDark;
    };

    // Installs (or reuses) the scope on `root` with the mode's theme at once.
    ThemeSwitch(app::Clock& clock, QWidget* root, Config config);
    ThemeSwitch(const ThemeSwitch&) = delete;
    ThemeSwitch& operator=(const ThemeSwitch&) = delete;

    // Starts the animation towards the mode's theme when its brightness differs.
    void setMode(ThemeMode mode);
    // The desktop's preference changed (matters in ThemeMode::system only).
    void systemPreferenceChanged();

    ThemeMode mode() const { return config_.mode; }
    // The brightness being shown or animated to.
    const app::Notifier<Brightness>& target() const { return target_; }
    // The theme of this moment: between the old and the new one while animating.
    TvTheme current() const;
    bool animating() const { return tick_.active(); }
    TvThemeScope* scope() const { return scope_; }

    // Reads the desktop's preference from the application palette's window colour.
    static bool desktopPrefersDark();

  private:
    Brightness brightnessFor(ThemeMode mode) const;
    void retarget();
    void onTick();

    app::Clock& clock_;
    Config config_;
    QPointer<TvThemeScope> scope_;
    app::Notifier<Brightness> target_;
    TvTheme from_;
    TvTheme to_;
    std::int64_t startMs_ = 0;
    app::Subscription tick_;
};

}  // namespace tarvello::tokens
