#include "tv_viz/atoms/level_meter.hpp"

#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_viz/atoms/audio_level_scale.hpp"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tarvello::viz {

using tokens::color;

void pushLevel(std::vector<double>& history, double level) {
    if (history.empty()) return;
    std::rotate(history.begin(), history.begin() + 1, history.end());
    history.back() = std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0);
}

std::vector<QRectF> liveWaveformBars(const std::vector<double>& history, int n, double w, double h) {
    std::vector<QRectF> out;
    if (n < 1) return out;
    const double bw = std::max((w - (n - 1) * 2.0) / n, 1.0);
    for (int i = 0; i < n; ++i) {
        const double level =
            i < static_cast<int>(history.size()) ? history[static_cast<std::size_t>(i)] : 0.0;
        // At least 2 high even when the strip is lower.
        const double b = std::max(std::min(speechLevelToVisualHeight(level) * h, h), 2.0);
        out.emplace_back(i * (bw + 2), (h - b) / 2, bw, b);
    }
    return out;
}

std::vector<MeterBar> levelMeterBars(const std::vector<double>& history, double w, double h) {
    std::vector<MeterBar> out;
    const double bw = std::max((w - 62) / 32, 1.0);
    for (int i = 0; i < 32; ++i) {
        const double level =
            i < static_cast<int>(history.size()) ? history[static_cast<std::size_t>(i)] : 0.0;
        const double b = std::max(std::min(speechLevelToVisualHeight(level) * h, h), 2.0);
        MeterBar bar;
        bar.rect = QRectF(i * (bw + 2), h - b, bw, b);
        bar.colour = i < 22 ? 0 : i < 28 ? 1 : 2;
        bar.opacity = i < 24 ? 1.0 : 0.35;
        out.push_back(bar);
    }
    return out;
}

Waveform::Waveform(WaveformConfig config, app::Notifier<double>& level, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("LiveWaveform"));
    history_.assign(static_cast<std::size_t>(std::max(config_.barCount, 0)), 0.0);
    setFixedHeight(static_cast<int>(std::ceil(config_.height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    listen(level);
}

void Waveform::listen(app::Notifier<double>& level) {
    level_ = &level;
    // The subscription ends with the widget, so a level that arrives later changes nothing.
    sub_ = level.listen([this](const double& v) {
        pushLevel(history_, v);
        update();
    });
}

void Waveform::setInputs(WaveformConfig config, app::Notifier<double>& level) {
    if (config.barCount != config_.barCount) {
        history_.assign(static_cast<std::size_t>(std::max(config.barCount, 0)), 0.0);
    }
    config_ = std::move(config);
    setFixedHeight(static_cast<int>(std::ceil(config_.height)));
    if (&level != level_) listen(level);
    update();
}

QSize Waveform::sizeHint() const {
    return {3 * config_.barCount, static_cast<int>(std::ceil(config_.height))};
}

void Waveform::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(config_.color.value_or(color(tokens::schemeOf(this).onSurface)));
    for (const auto& r : liveWaveformBars(history_, config_.barCount, width(), config_.height)) {
        p.drawRoundedRect(r, 1.5, 1.5);
    }
}

LevelMeter::LevelMeter(app::Notifier<double>& level, QWidget* parent)
    : QWidget(parent), history_(kBars, 0.0) {
    setObjectName(QStringLiteral("LevelMeter"));
    setFixedHeight(42);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sub_ = level.listen([this](const double& v) {
        pushLevel(history_, v);
        update();
    });
}

void LevelMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const auto brand = tokens::TvBrand::of(this);
    const QRgb inks[] = {brand.accent, brand.warning, brand.danger};
    for (const auto& bar : levelMeterBars(history_, width(), height())) {
        QColor c = color(inks[bar.colour]);
        c.setAlphaF(static_cast<float>(bar.opacity));
        p.setBrush(c);
        p.drawRoundedRect(bar.rect, 2, 2);
    }
}

RecDot::RecDot(QString label, double dotSize, QWidget* parent, app::Clock& clock)
    : QWidget(parent),
      label_(std::move(label)),
      dotSize_(dotSize),
      clock_(clock),
      startMs_(clock.monotonicMs()) {
    setObjectName(QStringLiteral("RecDot"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ticker_ = clock_.startTimer(
        16, [this] { update(); }, true);
}

double RecDot::dotOpacity() const {
    const auto elapsed = clock_.monotonicMs() - startMs_;
    const auto phase = elapsed % 1800;
    const double v = (phase < 900 ? phase : 1800 - phase) / 900.0;
    // The standard ease-in-out: a cubic Bézier through (0.42, 0) and (0.58, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve.valueForProgress(v) * 0.55 + 0.45;
}

QSize RecDot::sizeHint() const {
    const QFontMetricsF fm(tokens::tvMonoStyle().withSize(12).withWeight(600).withLetterSpacing(1.2).font());
    return {static_cast<int>(std::ceil(dotSize_ + 8 + fm.horizontalAdvance(label_))),
            static_cast<int>(std::ceil(std::max(dotSize_, fm.height())))};
}

void RecDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto brand = tokens::TvBrand::of(this);
    QColor dot = color(brand.danger);
    dot.setAlphaF(static_cast<float>(dotOpacity()));
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    const double mid = height() / 2.0;
    p.drawEllipse(QRectF(0, mid - dotSize_ / 2, dotSize_, dotSize_));
    const QFont f = tokens::tvMonoStyle().withSize(12).withWeight(600).withLetterSpacing(1.2).font();
    p.setFont(f);
    p.setPen(color(brand.danger));
    const QFontMetricsF fm(f);
    p.drawText(QPointF(dotSize_ + 8, mid - fm.height() / 2 + fm.ascent()), label_);
}

}  // namespace tarvello::viz
