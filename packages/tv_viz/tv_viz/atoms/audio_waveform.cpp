#include "tv_viz/atoms/audio_waveform.hpp"

#include "tv_design_tokens/theme_scope.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tarvello::viz {

std::vector<double> resampleEnvelope(const std::vector<double>& values, int n) {
    if (values.empty() || n < 1) return {};
    const auto L = values.size();
    if (static_cast<std::size_t>(n) == L) return values;
    std::vector<double> out(static_cast<std::size_t>(n), 0.0);
    const double per = static_cast<double>(L) / n;
    for (int i = 0; i < n; ++i) {
        const auto from = static_cast<std::size_t>(std::floor(per * i));
        const auto to = std::min(L, static_cast<std::size_t>(std::ceil(per * (i + 1))));
        if (to <= from) continue;
        double sum = 0;
        for (std::size_t k = from; k < to; ++k) sum += values[k] * values[k];
        out[static_cast<std::size_t>(i)] = std::sqrt(sum / static_cast<double>(to - from));
    }
    const double peak = *std::max_element(out.begin(), out.end());
    if (peak > 0) {
        for (auto& v : out) v /= peak;
    }
    return out;
}

std::vector<QRectF> historyBarRects(const std::vector<double>& amps, double w, double h, double barWidth) {
    std::vector<QRectF> out;
    const auto n = amps.size();
    if (n == 0 || w <= 0) return out;
    const double free = std::max(w - static_cast<double>(n) * barWidth, 0.0);
    const double gap = n >= 2 ? free / static_cast<double>(n - 1) : 0;
    const double pitch = barWidth + gap;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double v = std::clamp(amps[i], 0.0, 1.0);
        const double b = std::max(v * h * 0.95, 2.0);
        out.emplace_back(static_cast<double>(i) * pitch, h / 2 - b / 2, barWidth, b);
    }
    return out;
}

WaveformBars::WaveformBars(std::vector<double> envelope, QWidget* parent)
    : QWidget(parent), envelope_(std::move(envelope)) {
    setObjectName(QStringLiteral("WaveformBars"));
    setFixedHeight(24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

std::vector<double> WaveformBars::barsFor(double width) const {
    const double w = std::isfinite(width) && width > 0 ? width : 320;
    const int n = std::max(8, static_cast<int>(std::floor(w / 3)));
    if (envelope_.empty()) return std::vector<double>(static_cast<std::size_t>(n), 0.0);
    return resampleEnvelope(envelope_, n);
}

void WaveformBars::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tokens::color(tokens::schemeOf(this).onSurfaceVariant));
    for (const auto& r : historyBarRects(barsFor(width()), width(), height())) p.drawRoundedRect(r, 1, 1);
}

}  // namespace tarvello::viz
