#pragma once
// Text colours of the hub's labels, set through the palette: a style sheet per label costs a
// style polish of each, which the hub's first paint cannot afford.

#include <QColor>
#include <QLabel>
#include <QPalette>

namespace tarvello::app {

inline void tintLabel(QLabel* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

}  // namespace tarvello::app
