#include "tv_viz/atoms/snail_icon.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace tarvello::viz {

void paintSnail(QPainter& p, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    const double scale = box.width() / 24.0;
    p.scale(scale, scale);
    p.setPen(QPen(color, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath foot(QPointF(2.4, 17.4));
    foot.cubicTo(QPointF(2.1, 19.4), QPointF(3.6, 20.3), QPointF(5.8, 20.3));
    foot.lineTo(QPointF(15.4, 20.3));
    foot.cubicTo(QPointF(18.3, 20.3), QPointF(19.8, 18.6), QPointF(20.2, 16.2));
    p.drawPath(foot);
    p.drawLine(QPointF(20.2, 16.2), QPointF(22.3, 13.1));
    p.drawLine(QPointF(20.2, 16.2), QPointF(18.6, 13.4));
    QPainterPath shell;
    for (int i = 0; i <= 96; ++i) {
        const double k = i / 96.0;
        const double theta = k * 1.65 * 2 * std::numbers::pi - std::numbers::pi / 2;
        const double rho = 5.9 - k * 4.2;
        const QPointF pt(10.3 + rho * std::cos(theta), 12.5 + rho * std::sin(theta));
        if (i == 0) {
            shell.moveTo(pt);
        } else {
            shell.lineTo(pt);
        }
    }
    p.drawPath(shell);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(22.6, 12.2), 1, 1);
    p.restore();
}

TvSnailIcon::TvSnailIcon(double size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), size_(size), color_(color) {
    const int s = static_cast<int>(std::ceil(size));
    setFixedSize(s, s);
}

QColor TvSnailIcon::resolvedColor() const {
    if (color_) return *color_;
    const QColor text = palette().color(QPalette::WindowText);
    return text.isValid() ? text : QColor(Qt::black);
}

QSize TvSnailIcon::sizeHint() const {
    const int s = static_cast<int>(std::ceil(size_));
    return {s, s};
}

void TvSnailIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSnail(p, QRectF(0, 0, size_, size_), resolvedColor());
}

}  // namespace tarvello::viz
