#pragma once

// The App's scopes (the interface catalogue and the theme) and where they live: on the
// top-level window that holds the App's root. Every sheet and dialog of the App is either a
// child of that window or a window of its own whose parent is it, so the one lookup through
// the parent chain (`AppLocalizations::of`, `tvThemeOf`) finds them from every widget the
// App creates. The root view installs them through this helper, and the widget tests lay
// their windows out through it too, so a sheet finds its scopes in a test exactly when it
// does in the product. UI thread only.

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_switch.hpp"
#include "util/core/clock.hpp"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace tarvello::app {

class AppScopes {
  public:
    // Installs the catalogue of `locale` and the theme of `theme` on the window that holds
    // `root` (`root->window()`; `root` itself when it is a window).
    AppScopes(QWidget* root, const AppLocale& locale, tokens::ThemeSwitch::Config theme,
              Clock& clock = Clock::system());
    AppScopes(const AppScopes&) = delete;
    AppScopes& operator=(const AppScopes&) = delete;
    // Takes both scopes off the window, which may outlive the root.
    ~AppScopes();

    // Makes these the process's current catalogue and theme, which a widget outside every
    // scope falls back to (reported as a fault): the root view's are.
    void publish();

    QWidget* window() const { return window_; }
    LocalizationScope& texts() const { return *texts_; }
    tokens::ThemeSwitch& theme() const { return *theme_; }

  private:
    QPointer<QWidget> window_;
    QPointer<LocalizationScope> texts_;
    std::unique_ptr<tokens::ThemeSwitch> theme_;
};

}  // namespace tarvello::app
