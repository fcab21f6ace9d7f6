#pragma once

// The snail glyph of the slow-play buttons, drawn as vector strokes in a 24 × 24
// design space scaled to the box.

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

namespace tarvello::viz {

void paintSnail(QPainter& painter, const QRectF& box, const QColor& color);

class TvSnailIcon final : public QWidget {
    Q_OBJECT
  public:
    // Without a colour: the widget's text colour (black when there is none).
    explicit TvSnailIcon(double size, std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);
    QColor resolvedColor() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    double size_;
    std::optional<QColor> color_;
};

}  // namespace tarvello::viz
