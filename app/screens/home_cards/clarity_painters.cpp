#include "screens/home_cards/clarity_painters.hpp"

#include <QConicalGradient>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tarvello::app {

double ClarityDialPainter::sweepDegrees() const {
    return std::clamp(fraction, 0.0, 1.0) * 270;
}

void ClarityDialPainter::paint(QPainter& p, QSizeF size) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(QPointF(0, 0), size).adjusted(7, 7, -7, -7);
    // Qt counts angles counter-clockwise from 3 o'clock: 135° clockwise is -135°, i.e. 225°.
    const int start = 225 * 16;
    QPen pen(QColor::fromRgba(track), 8);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawArc(box, start, -270 * 16);
    if (fraction > 0) {
        // Blue to green over the full turn, clockwise from the dial's start.
        QConicalGradient gradient(box.center(), 225);
        gradient.setColorAt(0, QColor::fromRgba(kClarityGreen));
        gradient.setColorAt(1, QColor::fromRgba(kClarityBlue));
        pen.setBrush(gradient);
        p.setPen(pen);
        p.drawArc(box, start, -static_cast<int>(std::lround(sweepDegrees() * 16)));
    }
    p.restore();
}

ClaritySparklinePainter::Shape ClaritySparklinePainter::shape(QSizeF size) const {
    Shape out;
    std::vector<int> values;
    for (const auto& v : points)
        if (v) values.push_back(*v);
    if (points.size() < 2 || values.size() < 2) return out;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const double span = std::max<double>(*hi - *lo, 10);
    const double base = (*lo + *hi) / 2.0 - span / 2;
    const double step = size.width() / static_cast<double>(points.size() - 1);
    auto at = [&](std::size_t i) {
        const double y = size.height() - std::clamp((*points[i] - base) / span, 0.0, 1.0) * size.height();
        return QPointF(step * static_cast<double>(i), y);
    };
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        if (points[i] && points[i + 1]) out.segments.append(QLineF(at(i), at(i + 1)));
    for (std::size_t i = points.size(); i-- > 0;)
        if (points[i]) {
            out.dot = at(i);
            break;
        }
    return out;
}

void ClaritySparklinePainter::paint(QPainter& p, QSizeF size) const {
    const Shape s = shape(size);
    if (!s.dot) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor line = QColor::fromRgba(color);
    line.setAlphaF(0.85f);
    QPen pen(line, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawLines(s.segments);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(color));
    p.drawEllipse(*s.dot, 3, 3);
    p.restore();
}

EqualHeightRow::EqualHeightRow(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

EqualHeightRow::~EqualHeightRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

std::vector<int> EqualHeightRow::columnWidths(int width, int children) {
    std::vector<int> widths;
    if (children <= 0) return widths;
    const int available = std::max(0, width - (children - 1) * kGap);
    const int weights[2] = {3, 2};
    int given = 0;
    for (int i = 0; i + 1 < children; ++i) {
        const int w = weights[std::min(i, 1)] * available / 5;
        widths.push_back(w);
        given += w;
    }
    widths.push_back(available - given);
    return widths;
}

void EqualHeightRow::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

QLayoutItem* EqualHeightRow::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* EqualHeightRow::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int EqualHeightRow::rowHeight(const std::vector<int>& widths) const {
    int h = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        QLayoutItem* item = items_[i];
        h = std::max(h,
                     item->hasHeightForWidth() ? item->heightForWidth(widths[i]) : item->sizeHint().height());
    }
    return h;
}

int EqualHeightRow::heightForWidth(int width) const {
    return rowHeight(columnWidths(width, count()));
}

QSize EqualHeightRow::sizeHint() const {
    int w = std::max(0, count() - 1) * kGap;
    for (QLayoutItem* item : items_) w += item->sizeHint().width();
    return {w, heightForWidth(w)};
}

QSize EqualHeightRow::minimumSize() const {
    return {0, 0};
}

void EqualHeightRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const std::vector<int> widths = columnWidths(rect.width(), count());
    const int h = rowHeight(widths);
    int x = rect.x();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        items_[i]->setGeometry(QRect(x, rect.y(), widths[i], h));
        x += widths[i] + kGap;
    }
}

}  // namespace tarvello::app
