/*
 * Lays a list of phoneme segments out as evenly spaced bars and paints them, with their labels, in
 * a rounded card. phoWaveBars does the geometry and touches no widget; PhoWave::paintEvent calls
 * it on each repaint with the current inner width and colours the result from a palette taken from
 * the widget's theme. Both subtract the same 36 px from the configured height to leave room for
 * two rows of text, so that number has to stay equal in the two places. Segment times are
 * fractions of the drawing's width, 0 at the left and 1 at the right.
 */
#include "tv_viz/viz/pho_wave.hpp"

#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_viz/viz/dashes.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace tarvello::viz {

using tokens::color;

namespace {

// The card's padding around the drawing.
constexpr int kCardPadding = 10;

// The two lists in of() fill these fields by position, so a field added or moved here has to be
// matched in the dark and the light list alike.
struct PhoWavePalette {
    QRgb ok, near, off, muted, wordStart;
    QRgb labelOk, labelNear, labelOff, labelMuted;
    QRgb background, border;

    static PhoWavePalette of(const QWidget* w) {
        const auto& s = tokens::schemeOf(w);
        const auto b = tokens::TvBrand::of(w);
        if (s.isDark()) {
            // The ordinary label ink at 72 % opacity: qRound(0.72 * 255) gives an alpha of 184.
            const QRgb hint = qRgba(qRed(s.onSurfaceVariant), qGreen(s.onSurfaceVariant),
                                    qBlue(s.onSurfaceVariant), qRound(0.72 * 255));
            return {b.accentStrong,
                    b.warning,
                    b.danger,
                    s.outlineVariant,
                    s.outline,
                    s.onSurfaceVariant,
                    b.warning,
                    b.danger,
                    hint,
                    s.surfaceContainerHighest,
                    s.outlineVariant};
        }
        return {b.accentStrong, b.warning,  b.danger,   0xFFD9D5C9, 0xFFEBE8DF, 0xFF5E5A4F,
                0xFF6B4400,     0xFF7A1D18, 0xFFA8A496, b.paper,    0xFFEBE8DF};
    }
    QRgb bar(PhoSegKind k) const {
        switch (k) {
            case PhoSegKind::ok:
                return ok;
            case PhoSegKind::near:
                return near;
            case PhoSegKind::off:
                return off;
            case PhoSegKind::muted:
                return muted;
        }
        // Reached only by a value outside the enum; the switch has no default, so compilers that
        // check enum switches can report a kind added later.
        return muted;
    }
    QRgb label(PhoSegKind k) const {
        switch (k) {
            case PhoSegKind::ok:
                return labelOk;
            case PhoSegKind::near:
                return labelNear;
            case PhoSegKind::off:
                return labelOff;
            case PhoSegKind::muted:
                return labelMuted;
        }
        return labelMuted;
    }
};

}  // namespace

// Sample positions run from 0 to 1 inclusive, so the first and last bars are centred on the edges
// and half of each reaches past them. With w 400 and 90 bars, a bar is 400 / 90 − 1.5 ≈ 2.94 px
// wide.
std::vector<PhoWaveBar> phoWaveBars(const std::vector<PhoSeg>& segments, int barCount, double w,
                                    double height) {
    std::vector<PhoWaveBar> bars;
    // Has to come before the division by barCount below.
    if (barCount < 1) return bars;
    const double a = height - 36;
    const double c = a / 2;
    const double bw = std::max(w / barCount - 1.5, 1.6);
    const PhoSeg filler{QStringLiteral(" "), 0, 0, PhoSegKind::muted, {}, {}, false};
    bars.reserve(static_cast<std::size_t>(barCount));
    for (int i = 0; i < barCount; ++i) {
        const double t = barCount > 1 ? static_cast<double>(i) / (barCount - 1) : 0;
        const double x = t * w;
        const PhoSeg* seg = &filler;
        for (const auto& s : segments) {
            // Both ends count as inside, so on a shared boundary the segment earlier in the list
            // wins. A position in a gap keeps the filler, whose blank label is classed as silence
            // and gives a muted dash.
            if (s.start <= t && t <= s.end) {
                seg = &s;
                break;
            }
        }
        PhoWaveBar bar;
        bar.cls = classifyPhonemeForWave(seg->label);
        // Position within the phoneme: t 0.3 in a segment from 0.2 to 0.6 gives 0.25. A segment
        // without length takes the middle, which also avoids dividing by zero.
        const double u = seg->end > seg->start ? (t - seg->start) / (seg->end - seg->start) : 0.5;
        bar.amplitude = syntheticPhonemeAmplitude(bar.cls, u, phonemeSeed(seg->label));
        bar.kind = seg->kind;
        if (bar.cls == PhonemeWaveClass::silence) {
            bar.dash = true;
            bar.rect = QRectF(QPointF(x - 1, c - 0.5), QPointF(x - 1 + 0.6 * bw, c + 0.5));
        } else {
            // Half the bar's height. A drawing 110 high leaves a = 74, so amplitude 1 reaches
            // about 31 px to either side of the centre line at 37.
            const double e = 0.42 * a * bar.amplitude;
            bar.rect = QRectF(QPointF(x - bw / 2, c - e), QPointF(x + bw / 2, c + e));
        }
        bars.push_back(bar);
    }
    return bars;
}

PhoWave::PhoWave(PhoWaveConfig config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("PhoWave"));
    setFixedHeight(static_cast<int>(std::ceil(config_.height)) + 2 * kCardPadding);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PhoWave::setConfig(PhoWaveConfig config) {
    // An equal config costs neither a new size nor a repaint.
    if (config == config_) return;
    config_ = std::move(config);
    setFixedHeight(static_cast<int>(std::ceil(config_.height)) + 2 * kCardPadding);
    update();
}

QSize PhoWave::sizeHint() const {
    return {400, static_cast<int>(std::ceil(config_.height)) + 2 * kCardPadding};
}

void PhoWave::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto pal = PhoWavePalette::of(this);
    p.setPen(QPen(color(pal.border), 1));
    p.setBrush(color(pal.background));
    // Moving the outline half a pixel inwards puts the 1 px border on whole pixels and keeps it
    // inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    // From here on the origin is the inner corner of the padding. The steps that follow stack in
    // this order: centre dashes, word starts, bars, tints, labels.
    p.translate(kCardPadding, kCardPadding);
    const double w = width() - 2 * kCardPadding;
    const double a = config_.height - 36;
    const double c = a / 2;
    const auto& segs = config_.segments;

    p.setPen(QPen(color(pal.muted), 1));
    paintDashes(p, QPointF(0, c), QPointF(w, c), 3, 7);

    p.setPen(QPen(color(pal.wordStart), 1));
    for (const auto& s : segs) {
        if (s.wordStart) p.drawLine(QPointF(s.start * w, 4), QPointF(s.start * w, a - 4));
    }

    p.setPen(Qt::NoPen);
    for (const auto& bar : phoWaveBars(segs, config_.barCount, w, config_.height)) {
        QColor col = color(pal.bar(bar.kind));
        if (bar.dash) {
            col.setAlphaF(0.5f);
            p.setBrush(col);
            p.drawRect(bar.rect);
        } else {
            p.setBrush(col);
            const double r = bar.rect.width() / 2;
            p.drawRoundedRect(bar.rect, r, r);
        }
    }

    for (const auto& s : segs) {
        if (s.kind != PhoSegKind::off && s.kind != PhoSegKind::near) continue;
        QColor tint = color(s.kind == PhoSegKind::off ? pal.off : pal.near);
        tint.setAlphaF(0.08f);
        p.fillRect(QRectF(QPointF(s.start * w, 4), QPointF(s.end * w, a - 4)), tint);
    }

    // The label rows keep their 36 px even when hidden, so the bars do not change size with
    // showLabels.
    if (!config_.showLabels) return;
    const QFont regular = tokens::tvIpaStyle().withSize(13).withWeight(500).font();
    const QFont bold = tokens::tvIpaStyle().withSize(13).withWeight(700).font();
    const QFont mono = tokens::tvMonoStyle().withSize(9).withWeight(400).font();
    for (const auto& s : segs) {
        if (!s.hasVisibleLabel()) continue;
        const double x = (s.start + s.end) / 2 * w;
        const bool strong = s.kind == PhoSegKind::off || s.kind == PhoSegKind::near;
        const QFont& f = strong ? bold : regular;
        const QFontMetricsF fm(f);
        p.setFont(f);
        p.setPen(color(pal.label(s.kind)));
        // drawText takes the baseline at this point, so the ascent is added to the row's top edge.
        p.drawText(QPointF(x - fm.horizontalAdvance(s.label) / 2, a + 4 + fm.ascent()), s.label);
        // The dereference below relies on expectedDiffers() being true only when expected holds a
        // value.
        if (s.expectedDiffers()) {
            const QString hint = QStringLiteral("↑") + *s.expected;
            const QFontMetricsF mm(mono);
            p.setFont(mono);
            p.setPen(color(pal.labelMuted));
            p.drawText(QPointF(x - mm.horizontalAdvance(hint) / 2, a + 20 + mm.ascent()), hint);
        }
    }
}

}  // namespace tarvello::viz
