#pragma once

// A small proxy over Fusion so Qt's own widgets (line edits, tooltips, scroll bars,
// menus) take the theme's shapes; their colours come from the palette.

#include <QProxyStyle>

namespace tarvello::tokens {

class TvProxyStyle final : public QProxyStyle {
  public:
    TvProxyStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

}  // namespace tarvello::tokens
