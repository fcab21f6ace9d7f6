#include "screens/curriculum/curriculum_bits.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "tv_design_tokens/theme_scope.hpp"

namespace tarvello::app {

SchemeColor fixedRgb(QRgb rgb) {
    return [rgb](const tokens::TvTheme&) { return rgb; };
}

PathPill::PathPill(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(config_.text);
    if (config_.onTap) setCursor(Qt::PointingHandCursor);
}

void PathPill::mouseReleaseEvent(QMouseEvent* e) {
    if (config_.onTap && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        config_.onTap();
}

QSize PathPill::sizeHint() const {
    const QFontMetrics fm(config_.style.font());
    int w = fm.horizontalAdvance(config_.text);
    if (config_.maxWidth > 0) w = std::min(w, config_.maxWidth);
    const int iconSize = static_cast<int>(config_.style.size + 2);
    if (config_.icon) w += iconSize + 6;
    if (config_.trailingIcon) w += iconSize + 4;
    const int h = std::max(fm.height(), iconSize);
    return {w + config_.padding.left() + config_.padding.right(),
            h + config_.padding.top() + config_.padding.bottom()};
}

void PathPill::paintEvent(QPaintEvent*) {
    const tokens::TvTheme& theme = tokens::tvThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = config_.radius < 0 ? box.height() / 2 : config_.radius;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    if (config_.fill) p.fillPath(shape, QColor::fromRgba(config_.fill(theme)));
    if (config_.border) p.strokePath(shape, QPen(QColor::fromRgba(config_.border(theme)), 1));
    const QColor ink = QColor::fromRgba(config_.ink ? config_.ink(theme) : theme.scheme.onSurface);
    QRectF content = QRectF(rect()).marginsRemoved(config_.padding);
    const double iconSize = config_.style.size + 2;
    if (config_.icon) {
        const QColor c = config_.iconColor ? QColor::fromRgba(config_.iconColor(theme)) : ink;
        paintPathIcon(p, *config_.icon,
                      QRectF(content.left(), content.center().y() - iconSize / 2, iconSize, iconSize), c);
        content.setLeft(content.left() + iconSize + 6);
    }
    if (config_.trailingIcon) {
        paintPathIcon(
            p, *config_.trailingIcon,
            QRectF(content.right() - iconSize, content.center().y() - iconSize / 2, iconSize, iconSize), ink);
        content.setRight(content.right() - iconSize - 4);
    }
    p.setFont(config_.style.font());
    p.setPen(ink);
    const QString shown =
        TvText::elidedAtWord(QFontMetrics(p.font()), config_.text, static_cast<int>(content.width()) + 1);
    p.drawText(content, Qt::AlignCenter, shown);
}

PathIconDisc::PathIconDisc(PathIcon icon, int diameter, int iconSize, SchemeColor fill, SchemeColor ink,
                           SchemeColor border, double borderWidth, QWidget* parent)
    : QWidget(parent),
      icon_(icon),
      diameter_(diameter),
      iconSize_(iconSize),
      fill_(std::move(fill)),
      ink_(std::move(ink)),
      border_(std::move(border)),
      borderWidth_(borderWidth) {
    setFixedSize(diameter, diameter);
}

void PathIconDisc::paintEvent(QPaintEvent*) {
    const tokens::TvTheme& theme = tokens::tvThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle =
        QRectF(rect()).adjusted(borderWidth_ / 2, borderWidth_ / 2, -borderWidth_ / 2, -borderWidth_ / 2);
    p.setBrush(QColor::fromRgba(fill_(theme)));
    p.setPen(border_ && borderWidth_ > 0 ? QPen(QColor::fromRgba(border_(theme)), borderWidth_)
                                         : QPen(Qt::NoPen));
    p.drawEllipse(circle);
    const QRectF iconBox(circle.center().x() - iconSize_ / 2.0, circle.center().y() - iconSize_ / 2.0,
                         iconSize_, iconSize_);
    paintPathIcon(p, icon_, iconBox, QColor::fromRgba(ink_(theme)));
}

void paintDiscShadow(QPainter& p, const QRectF& circle, DiscShadow shadow) {
    if (shadow == DiscShadow::none) return;
    struct Layer {
        QRgb color;
        double dy, blur;
    };
    const Layer raised[] = {{0x0F141310, 4, 12}, {0x0A141310, 2, 4}};
    const Layer small[] = {{0x0F141310, 1, 2}, {0x0A141310, 1, 1}};
    const Layer* layers = shadow == DiscShadow::raised ? raised : small;
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 2; ++i) {
        const Layer& l = layers[i];
        // A blur drawn as a few widening, fading rings.
        const int rings = std::max(1, static_cast<int>(l.blur / 2));
        for (int r = rings; r >= 1; --r) {
            QColor c = QColor::fromRgba(l.color);
            c.setAlphaF(c.alphaF() / rings * 1.6);
            p.setBrush(c);
            const double grow = l.blur * r / rings / 2;
            p.drawEllipse(circle.translated(0, l.dy).adjusted(-grow, -grow, grow, grow));
        }
    }
    p.restore();
}

}  // namespace tarvello::app
