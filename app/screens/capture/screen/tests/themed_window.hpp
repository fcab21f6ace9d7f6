#pragma once

// A top-level window for the screen's view tests: an English catalogue, the theme of one
// brightness (painted as the scaffold), never shown on screen, and a column its views go into.

#include "../../logic/tests/take_fakes.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"

#include <QVBoxLayout>

namespace tarvello::app::take_testing {

struct ThemedWindow : QWidget {
    LocalizationScope texts;
    explicit ThemedWindow(QSize size, tokens::Brightness b = tokens::Brightness::light)
        : texts(this, AppLocale::fromTag(u"en")) {
        tokens::TvThemeScope::install(this, tokens::tvTheme(b));
        setAttribute(Qt::WA_DontShowOnScreen);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor::fromRgba(tokens::tvTheme(b).scaffoldBackground));
        setPalette(p);
        resize(size);
        new QVBoxLayout(this);
        layout()->setContentsMargins(0, 0, 0, 0);
    }
    // Adds the view to the column, shows the window and lets it settle.
    template <typename W>
    W* hold(W* w) {
        layout()->addWidget(w);
        show();
        spin();
        return w;
    }
};

}  // namespace tarvello::app::take_testing
