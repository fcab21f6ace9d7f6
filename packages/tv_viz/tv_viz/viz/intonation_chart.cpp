#include "tv_viz/viz/intonation_chart.hpp"

#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_viz/viz/dashes.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tarvello::viz {

using tokens::color;

IntonationChartGeometry::IntonationChartGeometry(double width, double height, double semitoneRange,
                                                 bool compact)
    : right(width - (compact ? 0 : 36)),
      top(compact ? 2 : 8),
      bottom(height - (compact ? 0 : 28) - (compact ? 2 : 6)),
      middle((top + bottom) / 2),
      plotHeight(bottom - top),
      range(semitoneRange) {}

double IntonationChartGeometry::xOf(double t) const {
    return std::clamp(t, 0.0, 1.0) * right;
}

double IntonationChartGeometry::yOf(double s) const {
    const double half = range / 2;
    if (half <= 0) return middle;
    return middle - (std::clamp(s, -half, half) / half) * (plotHeight / 2);
}

std::vector<QPolygonF> intonationContourRuns(const std::vector<F0Sample>& samples,
                                             const IntonationChartGeometry& g) {
    std::vector<QPolygonF> runs;
    QPolygonF open;
    for (const auto& s : samples) {
        // A value that is not finite is drawn as no pitch.
        if (s.semitones && std::isfinite(*s.semitones) && std::isfinite(s.t)) {
            open << QPointF(g.xOf(s.t), g.yOf(*s.semitones));
        } else if (!open.isEmpty()) {
            runs.push_back(std::move(open));
            open = QPolygonF();
        }
    }
    if (!open.isEmpty()) runs.push_back(std::move(open));
    return runs;
}

QPolygonF intonationEnvelopeOutline(const std::vector<double>& envelope, const IntonationChartGeometry& g) {
    QPolygonF outline;
    const auto n = envelope.size();
    if (n < 2) return outline;
    const auto point = [&](std::size_t i, double sign) {
        const double v = std::clamp(envelope[i], 0.0, 1.0);
        const double x = static_cast<double>(i) / static_cast<double>(n - 1) * g.right;
        return QPointF(x, g.middle + sign * v * (g.plotHeight / 2) * 0.9);
    };
    for (std::size_t i = 0; i < n; ++i) outline << point(i, -1);
    for (std::size_t i = n; i-- > 0;) outline << point(i, 1);
    return outline;
}

IntonationChart::IntonationChart(IntonationChartConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("IntonationChart"));
    setFixedHeight(static_cast<int>(std::ceil(config_.height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void IntonationChart::setConfig(IntonationChartConfig config) {
    if (config == config_) return;
    config_ = std::move(config);
    setFixedHeight(static_cast<int>(std::ceil(config_.height)));
    update();
}

QSize IntonationChart::sizeHint() const {
    return {400, static_cast<int>(std::ceil(config_.height))};
}

void IntonationChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& theme = tokens::tvThemeOf(this);
    const auto& scheme = theme.scheme;
    const auto brand = tokens::TvBrand::of(this);
    const QColor muted = color(scheme.onSurfaceVariant);
    if (config_.samples.empty()) {
        p.setFont(theme.text.bodySmall.font());
        p.setPen(muted);
        p.drawText(rect(), Qt::AlignCenter, kNoPitchText);
        return;
    }
    const bool compact = config_.compact;
    const IntonationChartGeometry g(width(), config_.height, config_.semitoneRange, compact);
    const QColor contour = color(brand.danger);

    p.setPen(QPen(color(scheme.outlineVariant), 1));
    for (const double y : {g.top, g.middle, g.bottom})
        paintDashedSegment(p, QPointF(0, y), QPointF(g.right, y));

    if (!compact) {
        QFont f = theme.text.labelSmall.withSize(10).font();
        p.setFont(f);
        p.setPen(muted);
        const double ascent = QFontMetricsF(f).ascent();
        const auto text = [&](const QString& s, double x, double y) {
            p.drawText(QPointF(x, y + ascent), s);
        };
        text(QStringLiteral("HIGH"), g.right + 6, g.top - 4);
        text(QStringLiteral("MID"), g.right + 6, g.middle - 6);
        text(QStringLiteral("LOW"), g.right + 6, g.bottom - 8);
    }

    const QPolygonF band = intonationEnvelopeOutline(config_.envelope, g);
    if (!band.isEmpty()) {
        QColor fill = color(theme.isDark() ? brand.accent : brand.accentStrong);
        fill.setAlphaF(0.16f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPolygon(band);
    }

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(contour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const auto& run : intonationContourRuns(config_.samples, g)) {
        if (run.size() == 1) {
            p.drawPoint(run[0]);
        } else {
            p.drawPolyline(run);
        }
    }

    if (!compact && config_.labels) {
        for (const auto& l : *config_.labels) {
            const auto style = l.emphasised ? theme.text.bodySmall.withSize(14).withWeight(700)
                                            : theme.text.bodySmall.withSize(12).withWeight(500);
            const QFont f = style.font();
            const QFontMetricsF fm(f);
            p.setFont(f);
            p.setPen(l.emphasised ? contour : color(scheme.onSurface));
            const double w = fm.horizontalAdvance(l.text);
            p.drawText(QPointF(g.xOf(l.position) - w / 2, g.bottom + 8 + fm.ascent()), l.text);
        }
    }
}

}  // namespace tarvello::viz
