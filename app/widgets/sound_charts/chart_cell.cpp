#include "widgets/sound_charts/chart_cell.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tarvello::app {

QFont soundChartFont(const QString& family, int pixelSize, int weight) {
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QFont soundChartIpaFont(int pixelSize, int weight) {
    QFont f;
    f.setFamilies({QStringLiteral("CharisSIL"), QStringLiteral("Charis SIL"), QStringLiteral("Noto Serif"),
                   QStringLiteral("DejaVu Serif")});
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

ChartCell::ChartCell(Look look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {
    setAttribute(Qt::WA_Hover);
    longPress_.setSingleShot(true);
    longPress_.setInterval(500);
    connect(&longPress_, &QTimer::timeout, this, [this] {
        longPressed_ = true;
        if (onLongPress) onLongPress();
    });
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QSize ChartCell::sizeHint() const {
    int h = 2 * look_.verticalPadding + QFontMetrics(look_.labelFont).height();
    if (!look_.secondLine.isEmpty()) h += 2 + QFontMetrics(look_.secondFont).height();
    if (look_.bar) h += 8;
    return {60, h};
}

QSize ChartCell::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void ChartCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    if (look_.fill.alpha() > 0) p.fillPath(path, look_.fill);
    p.setPen(QPen(look_.outline, 1));
    p.drawPath(path);

    int y = look_.verticalPadding;
    const int inner = width() - 12;
    p.setFont(look_.labelFont);
    p.setPen(look_.labelColor);
    const QFontMetrics lm(look_.labelFont);
    p.drawText(QRect(6, y, inner, lm.height()), Qt::AlignCenter,
               TvText::elidedAtWord(lm, look_.label, inner));
    y += lm.height();
    if (!look_.secondLine.isEmpty()) {
        y += 2;
        const QFontMetrics sm(look_.secondFont);
        p.setFont(look_.secondFont);
        p.setPen(look_.secondColor);
        p.drawText(QRect(6, y, inner, sm.height()), Qt::AlignCenter,
                   TvText::elidedAtWord(sm, look_.secondLine, inner));
        y += sm.height();
    }
    if (look_.bar) {
        const QRectF track(10, y + 3, width() - 20, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(look_.trackColor);
        p.drawRoundedRect(track, 1.5, 1.5);
        p.setBrush(look_.barColor);
        p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * *look_.bar, track.height()), 1.5,
                          1.5);
    }
}

void ChartCell::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    longPressed_ = false;
    if (onLongPress) longPress_.start();
    e->accept();
}

void ChartCell::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    longPress_.stop();
    if (!longPressed_ && rect().contains(e->position().toPoint()) && onTap) onTap();
    longPressed_ = false;
    e->accept();
}

void ChartCell::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return) && onTap) {
        onTap();
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace tarvello::app
