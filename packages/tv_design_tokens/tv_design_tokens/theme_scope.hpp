#pragma once

// The theme a widget subtree is drawn with. The application root holds one scope;
// every control reads the nearest scope above it at paint time, so a theme change
// (and each step of the animated switch) repaints the subtree with new colours.
// UI thread only.

#include "tv_design_tokens/tv_facet_theme.hpp"
#include "tv_design_tokens/tv_theme.hpp"

#include <QObject>
#include <QPointer>

class QWidget;

namespace tarvello::tokens {

class TvThemeScope final : public QObject {
    Q_OBJECT
  public:
    // Installs a scope on `root` (owned by it) with `theme`.
    static TvThemeScope* install(QWidget* root, TvTheme theme);

    const TvTheme& theme() const { return theme_; }
    // The kit theme follows the current colour scheme's brightness.
    TvFacetThemeData facet() const { return TvFacetTheme::forScheme(theme_.scheme); }
    // Stores the theme, gives Qt's widgets the matching palette and repaints the subtree.
    void setTheme(TvTheme theme);
    QWidget* root() const;

    // The nearest scope at or above `widget`, or nullptr.
    static TvThemeScope* of(const QWidget* widget);

    // Makes this scope the process's current one, read by a widget outside every scope (the
    // application root publishes its own); `published()` is null before any or once it is gone.
    void publish();
    static TvThemeScope* published();

  signals:
    void themeChanged();

  private:
    TvThemeScope(QWidget* root, TvTheme theme);
    TvTheme theme_;
};

// The theme of the nearest scope; outside every scope the published one, else the light theme.
const TvTheme& tvThemeOf(const QWidget* widget);
inline const TvColorScheme& schemeOf(const QWidget* widget) {
    return tvThemeOf(widget).scheme;
}
TvFacetThemeData facetOf(const QWidget* widget);

}  // namespace tarvello::tokens
