#include "widgets/scopes/app_scopes.hpp"

namespace tarvello::app {

AppScopes::AppScopes(QWidget* root, const AppLocale& locale, tokens::ThemeSwitch::Config theme, Clock& clock)
    : window_(root->window()) {
    texts_ = new LocalizationScope(window_, locale);
    theme_ = std::make_unique<tokens::ThemeSwitch>(clock, window_, std::move(theme));
}

void AppScopes::publish() {
    texts_->publish();
    if (tokens::TvThemeScope* scope = theme_->scope()) scope->publish();
}

AppScopes::~AppScopes() {
    QPointer<tokens::TvThemeScope> themeScope = theme_->scope();
    theme_.reset();
    // Gone already when the window was deleted before the root.
    delete themeScope.data();
    delete texts_.data();
}

}  // namespace tarvello::app
