#include "tv_design_tokens/theme_scope.hpp"

#include <QPointer>
#include <QWidget>

namespace tarvello::tokens {

TvThemeScope::TvThemeScope(QWidget* root, TvTheme theme) : QObject(root), theme_(std::move(theme)) {
    setObjectName(QStringLiteral("tv-theme-scope"));
}

TvThemeScope* TvThemeScope::install(QWidget* root, TvTheme theme) {
    if (auto* existing = root->findChild<TvThemeScope*>(QString(), Qt::FindDirectChildrenOnly)) {
        existing->setTheme(std::move(theme));
        return existing;
    }
    auto* scope = new TvThemeScope(root, std::move(theme));
    root->setPalette(tvPalette(scope->theme_));
    return scope;
}

QWidget* TvThemeScope::root() const {
    return static_cast<QWidget*>(parent());
}

void TvThemeScope::setTheme(TvTheme theme) {
    if (theme == theme_) return;
    theme_ = std::move(theme);
    QWidget* r = root();
    r->setPalette(tvPalette(theme_));
    // Painted controls read the theme in paintEvent; a palette change does not reach
    // those that set their own palette, so repaint every one of them.
    r->update();
    for (QWidget* w : r->findChildren<QWidget*>()) w->update();
    emit themeChanged();
}

TvThemeScope* TvThemeScope::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* scope = w->findChild<TvThemeScope*>(QString(), Qt::FindDirectChildrenOnly)) return scope;
    }
    return nullptr;
}

namespace {
QPointer<TvThemeScope>& publishedScope() {
    static QPointer<TvThemeScope> scope;
    return scope;
}
}  // namespace

void TvThemeScope::publish() {
    publishedScope() = this;
}

TvThemeScope* TvThemeScope::published() {
    return publishedScope().data();
}

const TvTheme& tvThemeOf(const QWidget* widget) {
    if (auto* scope = TvThemeScope::of(widget)) return scope->theme();
    if (auto* scope = TvThemeScope::published()) return scope->theme();
    static const TvTheme fallback = tvTheme(Brightness::light);
    return fallback;
}

TvFacetThemeData facetOf(const QWidget* widget) {
    return TvFacetTheme::forScheme(schemeOf(widget));
}

TvBrand TvBrand::of(const QWidget* widget) {
    if (auto* scope = TvThemeScope::of(widget)) return scope->theme().brandOrDefault();
    if (auto* scope = TvThemeScope::published()) return scope->theme().brandOrDefault();
    return kTvBrand;
}

}  // namespace tarvello::tokens
