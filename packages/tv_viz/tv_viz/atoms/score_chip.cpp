#include "tv_viz/atoms/score_chip.hpp"

#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_theme.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvello::viz {

using tokens::color;

RingPalette scoreRingFor(std::optional<int> score, bool dark, int good, int near) {
    if (!score) return {0xFFB5B1A3, dark ? 0xFFF4F2ECu : 0xFF5E5A4Fu};
    // The chip has no fill: a dark green on the dark surface left the best scores unreadable.
    if (*score >= good) return {0xFF16D488, dark ? 0xFFF4F2ECu : 0xFF0A3A2Au};
    if (*score < near) return {0xFFFF5B5B, dark ? 0xFFF4F2ECu : 0xFF5A1B16u};
    return {0xFFF0B429, dark ? 0xFFF4F2ECu : 0xFF24221Du};
}

QRgb miniRingColor(int score, int good, int near) {
    if (score >= good) return 0xFF16D488;
    if (score < near) return 0xFFFF5B5B;
    return 0xFFF0B429;
}

double miniRingSweep(int score) {
    return std::clamp(score, 0, 100) / 100.0 * 2 * std::numbers::pi;
}

ScoreChip::ScoreChip(ScoreChipConfig config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("ScoreChip"));
    const int s = static_cast<int>(std::ceil(config_.size));
    setFixedSize(s, s);
    if (config_.tooltip && !config_.tooltip->isEmpty()) setToolTip(*config_.tooltip);
    setAccessibleName(text());
}

QString ScoreChip::text() const {
    return config_.score ? QString::number(*config_.score) : QStringLiteral("—");
}

RingPalette ScoreChip::palette() const {
    return scoreRingFor(config_.score, tokens::schemeOf(this).isDark(), config_.goodThreshold,
                        config_.nearThreshold);
}

QSize ScoreChip::sizeHint() const {
    const int s = static_cast<int>(std::ceil(config_.size));
    return {s, s};
}

void ScoreChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto pal = palette();
    const double s = std::min(width(), height());
    const double r = (s - 2.5) / 2;
    p.setPen(QPen(color(pal.ring), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(rect()).center(), r, r);
    p.setFont(tokens::tvMonoStyle().withSize(0.36 * config_.size).withWeight(700).font());
    p.setPen(color(pal.ink));
    p.drawText(rect(), Qt::AlignCenter, text());
}

MiniRing::MiniRing(MiniRingConfig config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("MiniRing"));
    const int s = static_cast<int>(std::ceil(config_.size));
    setFixedSize(s, s);
}

QSize MiniRing::sizeHint() const {
    const int s = static_cast<int>(std::ceil(config_.size));
    return {s, s};
}

void MiniRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(width(), height());
    const double sw = 0.18 * s;
    const double r = (s - sw) / 2;
    const QRectF circle(width() / 2.0 - r, height() / 2.0 - r, 2 * r, 2 * r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color(0xFFEBE8DF), sw, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(circle);
    if (!config_.score) return;
    p.setPen(QPen(color(miniRingColor(*config_.score, config_.goodThreshold, config_.nearThreshold)), sw,
                  Qt::SolidLine, Qt::RoundCap));
    // Qt's angles run counter-clockwise from three o'clock in sixteenths of a degree.
    const int sweep =
        static_cast<int>(std::lround(miniRingSweep(*config_.score) * 180 / std::numbers::pi * 16));
    p.drawArc(circle, 90 * 16, -sweep);
}

PhonemePalette phonemePaletteFor(PhonemeKind kind) {
    switch (kind) {
        case PhonemeKind::ok:
            return {0xFFD8FBE8, 0xFF16D488, 0xFF0A3A2A};
        case PhonemeKind::near:
            return {0xFFFFF1C9, 0xFFF0B429, 0xFF24221D};
        case PhonemeKind::off:
            return {0xFFFFE0DC, 0xFFFF5B5B, 0xFF5A1B16};
        case PhonemeKind::muted:
            return {0xFFEFECE5, 0xFFB5B1A8, 0xFF3D3A33};
    }
    return {0xFFEFECE5, 0xFFB5B1A8, 0xFF3D3A33};
}

Phoneme::Phoneme(QString symbol, PhonemeKind kind, double size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), kind_(kind), size_(size) {
    setObjectName(QStringLiteral("Phoneme"));
    const int s = static_cast<int>(std::ceil(size_));
    setFixedSize(s, s);
    setAccessibleName(symbol_);
}

QSize Phoneme::sizeHint() const {
    const int s = static_cast<int>(std::ceil(size_));
    return {s, s};
}

double Phoneme::fittedTextSize() const {
    const double nominal = 0.6 * size_;
    const double room = size_ - 2 * 0.12 * size_;
    const QFontMetricsF fm(tokens::tvIpaStyle().withSize(nominal).font());
    const double w = fm.horizontalAdvance(symbol_);
    return w > room && w > 0 ? nominal * room / w : nominal;
}

void Phoneme::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto pal = phonemePaletteFor(kind_);
    p.setPen(QPen(color(pal.border), 1));
    p.setBrush(color(pal.fill));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QFont f = tokens::tvIpaStyle().withSize(0.6 * size_).font();
    // Scaled down to the tile without the pixel rounding of whole point sizes.
    f.setPixelSize(std::max(1, static_cast<int>(std::floor(fittedTextSize()))));
    p.setFont(f);
    p.setPen(color(pal.ink));
    const double pad = 0.12 * size_;
    p.drawText(QRectF(rect()).adjusted(pad, pad, -pad, -pad), Qt::AlignCenter, symbol_);
}

}  // namespace tarvello::viz
