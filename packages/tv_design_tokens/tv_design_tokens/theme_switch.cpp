#include "tv_design_tokens/theme_switch.hpp"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace tarvello::tokens {

ThemeSwitch::ThemeSwitch(app::Clock& clock, QWidget* root, Config config)
    : clock_(clock), config_(std::move(config)) {
    const Brightness b = brightnessFor(config_.mode);
    target_.set(b);
    from_ = to_ = tvTheme(b);
    scope_ = TvThemeScope::install(root, to_);
}

bool ThemeSwitch::desktopPrefersDark() {
    if (!qGuiApp) return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

Brightness ThemeSwitch::brightnessFor(ThemeMode mode) const {
    switch (mode) {
        case ThemeMode::light:
            return Brightness::light;
        case ThemeMode::dark:
            return Brightness::dark;
        case ThemeMode::system:
            break;
    }
    const bool dark = config_.systemPrefersDark ? config_.systemPrefersDark() : desktopPrefersDark();
    return dark ? Brightness::dark : Brightness::light;
}

void ThemeSwitch::setMode(ThemeMode mode) {
    config_.mode = mode;
    retarget();
}

void ThemeSwitch::systemPreferenceChanged() {
    if (config_.mode == ThemeMode::system) retarget();
}

void ThemeSwitch::retarget() {
    const Brightness b = brightnessFor(config_.mode);
    if (!target_.set(b)) return;
    // A switch during a switch starts from what is on screen now, so colours never jump.
    from_ = current();
    to_ = tvTheme(b);
    startMs_ = clock_.monotonicMs();
    tick_ = clock_.startTimer(
        kFrameMs, [this] { onTick(); }, true);
}

TvTheme ThemeSwitch::current() const {
    if (!tick_.active()) return to_;
    const double t = static_cast<double>(clock_.monotonicMs() - startMs_) / kDurationMs;
    return lerpTheme(from_, to_, std::clamp(t, 0.0, 1.0));
}

void ThemeSwitch::onTick() {
    const bool done = clock_.monotonicMs() - startMs_ >= kDurationMs;
    if (done) {
        from_ = to_;
        tick_.reset();
    }
    if (scope_) scope_->setTheme(current());
}

}  // namespace tarvello::tokens
