#include "widgets/together/social_icons.hpp"

#include "tv_design_tokens/theme_scope.hpp"

#include <QPainter>
#include <QPainterPath>

namespace tarvello::app {

void paintSocialIcon(QPainter& p, SocialIcon icon, const QRectF& box, const QColor& color) {
    if (icon == SocialIcon::cloudOff) return paintIcon(p, TvIcon::cloudOff, box, color);
    if (icon == SocialIcon::link) return paintIcon(p, TvIcon::link, box, color);
    if (icon == SocialIcon::more) return paintIcon(p, TvIcon::more, box, color);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    const auto at = [&r, s](double x, double y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    p.setPen(QPen(color, std::max(1.2, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const auto person = [&](double cx, double scale) {
        p.drawEllipse(at(cx, 0.34), s * 0.12 * scale, s * 0.12 * scale);
        QPainterPath body;
        body.moveTo(at(cx - 0.22 * scale, 0.8));
        body.cubicTo(at(cx - 0.22 * scale, 0.56), at(cx + 0.22 * scale, 0.56), at(cx + 0.22 * scale, 0.8));
        p.drawPath(body);
    };
    switch (icon) {
        case SocialIcon::people:
            person(0.36, 1.0);
            person(0.7, 0.8);
            break;
        case SocialIcon::groupAdd:
            person(0.4, 1.0);
            p.drawLine(at(0.78, 0.3), at(0.78, 0.54));
            p.drawLine(at(0.66, 0.42), at(0.9, 0.42));
            break;
        case SocialIcon::syncProblem: {
            p.drawArc(QRectF(at(0.16, 0.16), at(0.84, 0.84)), 30 * 16, 140 * 16);
            p.drawArc(QRectF(at(0.16, 0.16), at(0.84, 0.84)), 210 * 16, 140 * 16);
            p.drawLine(at(0.5, 0.36), at(0.5, 0.54));
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(at(0.5, 0.66), s * 0.045, s * 0.045);
            break;
        }
        case SocialIcon::trophy: {
            QPainterPath cup(at(0.3, 0.18));
            cup.lineTo(at(0.7, 0.18));
            cup.lineTo(at(0.7, 0.38));
            cup.cubicTo(at(0.7, 0.58), at(0.3, 0.58), at(0.3, 0.38));
            cup.closeSubpath();
            p.drawPath(cup);
            p.drawArc(QRectF(at(0.14, 0.22), at(0.34, 0.42)), 90 * 16, 180 * 16);
            p.drawArc(QRectF(at(0.66, 0.22), at(0.86, 0.42)), -90 * 16, 180 * 16);
            p.drawLine(at(0.5, 0.56), at(0.5, 0.72));
            p.drawLine(at(0.34, 0.8), at(0.66, 0.8));
            break;
        }
        case SocialIcon::mail:
            p.drawRoundedRect(QRectF(at(0.14, 0.26), at(0.86, 0.74)), s * 0.06, s * 0.06);
            p.drawPolyline(QPolygonF({at(0.16, 0.3), at(0.5, 0.54), at(0.84, 0.3)}));
            break;
        case SocialIcon::edit:
            p.drawPolygon(
                QPolygonF({at(0.22, 0.78), at(0.26, 0.62), at(0.64, 0.24), at(0.76, 0.36), at(0.38, 0.74)}));
            p.drawLine(at(0.56, 0.32), at(0.68, 0.44));
            break;
        case SocialIcon::copy:
            p.drawRoundedRect(QRectF(at(0.34, 0.3), at(0.78, 0.82)), s * 0.05, s * 0.05);
            p.drawPolyline(QPolygonF({at(0.22, 0.66), at(0.22, 0.18), at(0.62, 0.18)}));
            break;
        default:
            break;
    }
    p.restore();
}

SocialIconButton::SocialIconButton(SocialIcon icon, const QString& tooltip, const QString& key,
                                   std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
    setObjectName(key);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    if (onPressed) connect(this, &QAbstractButton::clicked, this, [onPressed] { onPressed(); });
}

void SocialIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::schemeOf(this);
    if (hovered_ && isEnabled()) {
        QColor fill = QColor::fromRgba(scheme.onSurface);
        fill.setAlphaF(0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(rect());
    }
    QColor color = QColor::fromRgba(scheme.onSurfaceVariant);
    if (!isEnabled()) color.setAlphaF(0.38);
    paintSocialIcon(p, icon_, QRectF(rect()).adjusted(8, 8, -8, -8), color);
}

void SocialIconButton::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void SocialIconButton::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

}  // namespace tarvello::app
