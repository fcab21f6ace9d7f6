#include "widgets/take_summary/analyzing_progress_card.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include "l10n/localization.hpp"
#include "tv_design_tokens/brand.hpp"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tarvello::app {

namespace {

QColor rgba(QRgb c, double opacity = 1.0) {
    QColor out = QColor::fromRgba(c);
    out.setAlphaF(out.alphaF() * opacity);
    return out;
}

QFont uiFont(double px, int weight = 500) {
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(static_cast<int>(std::lround(px)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

}  // namespace

QString analyzingCardTitle(const QList<AnalyzingProgressStep>& steps, const QString& fallback) {
    for (const auto& step : steps)
        if (step.active) return step.label;
    return fallback;
}

AnalyzingProgressCard::AnalyzingProgressCard(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("analyzing-progress-card"));
    setAttribute(Qt::WA_TranslucentBackground);
    spinner_ = new QVariantAnimation(this);
    spinner_->setStartValue(0.0);
    spinner_->setEndValue(360.0);
    spinner_->setDuration(1100);
    spinner_->setLoopCount(-1);
    connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        spin_ = v.toDouble();
        update();
    });
    // The ring turns, or the linear bar runs, on the same clock.
    spinner_->start();
    setAccessibleName(title());
    setAccessibleDescription(config_.note);
}

void AnalyzingProgressCard::setSteps(QList<AnalyzingProgressStep> steps) {
    if (steps == config_.steps) return;
    config_.steps = std::move(steps);
    setAccessibleName(title());
    layoutCard();
    update();
}

void AnalyzingProgressCard::layoutCard() {
    const double w = std::min(680.0, width() - 40.0);
    const double h = config_.steps.isEmpty() ? 170 : 214;
    card_ = QRectF((width() - w) / 2.0, (height() - h) / 2.0, w, h);
    cancel_ = QRectF(card_.right() - 20 - 86, card_.top() + 20, 86, 34);
}

void AnalyzingProgressCard::mouseReleaseEvent(QMouseEvent* e) {
    if (cancel_.contains(e->position()) && config_.onCancel) config_.onCancel();
}

void AnalyzingProgressCard::paintEvent(QPaintEvent*) {
    if (card_.isEmpty()) layoutCard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const tokens::TvBrand brand = tokens::TvBrand::of(this);
    const QColor white(Qt::white);
    auto whiteAt = [](double a) {
        QColor c(Qt::white);
        c.setAlphaF(a);
        return c;
    };
    // A soft shadow, then the dark card.
    for (int i = 6; i > 0; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 6));
        p.drawRoundedRect(card_.adjusted(-i, -i + 4, i, i + 4), 16 + i, 16 + i);
    }
    p.setBrush(rgba(brand.ink, 0.96));
    p.setPen(QPen(whiteAt(0.08), 1));
    p.drawRoundedRect(card_, 16, 16);
    const QRectF inner = card_.adjusted(20, 20, -20, -20);
    double x = inner.left();
    if (!config_.linearProgress) {
        const QRectF ring(x + 1.25, inner.top() + 6, 26 - 2.5, 26 - 2.5);
        p.setPen(QPen(QColor::fromRgba(brand.accent), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(ring, static_cast<int>(-spin_ * 16), 270 * 16);
        x += 26 + 14;
    }
    QFont eyebrow = uiFont(12, 600);
    eyebrow.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    p.setFont(eyebrow);
    p.setPen(QColor::fromRgba(brand.accent));
    p.drawText(QPointF(x, inner.top() + 12), config_.eyebrow);
    // A narrow card shrinks the title (down to 16) before it cuts it.
    const double titleWidth = cancel_.left() - x - 8;
    int titleSize = 24;
    while (titleSize > 16 && QFontMetricsF(uiFont(titleSize, 800)).horizontalAdvance(title()) > titleWidth)
        --titleSize;
    const QFont titleFont = uiFont(titleSize, 800);
    p.setFont(titleFont);
    p.setPen(white);
    p.drawText(QRectF(x, inner.top() + 16, titleWidth, 32), Qt::AlignLeft | Qt::AlignVCenter,
               TvText::elidedAtWord(QFontMetrics(titleFont), title(), static_cast<int>(titleWidth)));
    // Cancel pill.
    p.setPen(Qt::NoPen);
    p.setBrush(whiteAt(0.08));
    p.drawRoundedRect(cancel_, 17, 17);
    p.setFont(uiFont(14, 600));
    p.setPen(white);
    p.drawText(cancel_, Qt::AlignCenter, AppLocalizations::of(this).commonCancel());
    double y = inner.top() + 60;
    if (!config_.steps.isEmpty()) {
        double px = inner.left();
        const QColor green(0xFF1CE38F);
        for (const auto& step : config_.steps) {
            p.setFont(uiFont(13, step.active ? 700 : 500));
            const double w = p.fontMetrics().horizontalAdvance(step.label) + 40;
            if (px + w > inner.right()) {
                px = inner.left();
                y += 38;
            }
            const QRectF pill(px, y, w, 30);
            QColor bg = step.done ? whiteAt(0.10) : step.active ? QColor(0xFF123328) : whiteAt(0.06);
            QColor border = whiteAt(0.08);
            if (step.active) {
                border = green;
                border.setAlphaF(0.42);
            }
            p.setPen(QPen(border, 1));
            p.setBrush(bg);
            p.drawRoundedRect(pill, 15, 15);
            const QPointF ic(pill.left() + 16, pill.center().y());
            if (step.done) {
                p.setPen(QPen(green, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                QPainterPath check;
                check.moveTo(ic + QPointF(-5, 0));
                check.lineTo(ic + QPointF(-1.5, 3.5));
                check.lineTo(ic + QPointF(5, -3.5));
                p.drawPath(check);
            } else if (step.active) {
                p.setPen(QPen(green, 1.5));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(ic, 5, 5);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(whiteAt(0.28));
                p.drawEllipse(ic, 3.5, 3.5);
            }
            p.setPen(step.done || step.active ? white : whiteAt(0.58));
            p.drawText(pill.adjusted(28, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, step.label);
            px += w + 8;
        }
        y += 44;
    }
    if (config_.linearProgress) {
        const QRectF bar(inner.left(), y, inner.width(), 6);
        p.setPen(Qt::NoPen);
        p.setBrush(whiteAt(0.14));
        p.drawRoundedRect(bar, 3, 3);
        p.setBrush(QColor::fromRgba(brand.accent));
        const double t = std::fmod(spin_ / 360.0, 1.0);
        p.drawRoundedRect(QRectF(bar.left() + t * bar.width() * 0.7, y, bar.width() * 0.3, 6), 3, 3);
        y += 18;
    }
    const QRectF notePanel(inner.left(), y, inner.width(), inner.bottom() - y);
    p.setPen(Qt::NoPen);
    p.setBrush(whiteAt(0.08));
    p.drawRoundedRect(notePanel, 10, 10);
    p.setFont(uiFont(14));
    p.setPen(whiteAt(0.78));
    p.drawText(notePanel.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::TextWordWrap, config_.note);
}

}  // namespace tarvello::app
