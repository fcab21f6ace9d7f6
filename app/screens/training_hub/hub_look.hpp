#pragma once
// Text colours and heading type of the hub's labels, set through the palette: a style sheet per label costs a
// style polish of each, which the hub's first paint cannot afford.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

#include "tv_design_tokens/theme_scope.hpp"

namespace tarvello::app {

inline void tintLabel(QLabel* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// The hub's headings in the theme's heading family (never the platform's font), heavy; 22 px
// for a section, less for a card's title.
inline QFont hubHeadingFont(const QWidget* within, double size = 22) {
    return tokens::tvThemeOf(within).text.headlineMedium.withSize(size).withWeight(800).font();
}

}  // namespace tarvello::app
