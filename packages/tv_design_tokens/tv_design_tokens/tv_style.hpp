#pragma once

// A small proxy over Fusion so Qt's own widgets (line edits, tooltips, scroll bars,
// menus) take the theme's shapes; their colours come from the palette.

#include <QProxyStyle>

namespace tarvello::tokens {

class TvProxyStyle final : public QProxyStyle {
  public:
    TvProxyStyle();

    // A tool button whose menu opens on a press draws its arrow inside its own box: the label
    // keeps clear of it, and the button is wider by the arrow.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

}  // namespace tarvello::tokens
