#include "tv_viz/viz/intonation_marks.hpp"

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

namespace {

constexpr std::pair<IntonationDisplayMode, const char*> kModeNames[] = {
    {IntonationDisplayMode::off, "off"},
    {IntonationDisplayMode::dots, "dots"},
    {IntonationDisplayMode::stylized, "stylized"},
    {IntonationDisplayMode::pattern7, "pattern7"},
    {IntonationDisplayMode::arrows, "arrows"},
    {IntonationDisplayMode::peak, "peak"},
    {IntonationDisplayMode::contour, "contour"},
    {IntonationDisplayMode::wave, "wave"},
    {IntonationDisplayMode::continuous, "continuous"},
    {IntonationDisplayMode::hat, "hat"},
};

// Rows of marks are this far apart.
constexpr double kRowGap = 10;

QColor markColorOf(const QWidget* w) {
    const auto brand = tokens::TvBrand::of(w);
    return color(tokens::schemeOf(w).isDark() ? brand.accent : brand.accentStrong);
}

// A straight stroke with round caps, as a flat-capped line and a disc at each end: the raster
// engine draws a flat-capped line directly, while a round cap sends the stroke through the
// outliner and the path filler at several times the cost, once per word of a transcript.
// Both discs are one fill. Leaves the painter's pen the line's.
void roundCappedSegment(QPainter& p, QPointF a, QPointF b, const QColor& c, double width) {
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(a, b);
    const double r = width / 2;
    QPainterPath caps;
    caps.setFillRule(Qt::WindingFill);
    caps.addEllipse(a, r, r);
    caps.addEllipse(b, r, r);
    p.fillPath(caps, c);
}

void smoothPath(QPainter& p, const std::vector<QPointF>& pts, const QColor& c, double width) {
    if (pts.size() < 2) return;
    if (pts.size() == 2) {
        roundCappedSegment(p, pts[0], pts[1], c, width);
        return;
    }
    QPainterPath path(pts[0]);
    for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
        path.quadTo(pts[i], (pts[i] + pts[i + 1]) / 2);
    }
    path.lineTo(pts.back());
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void paintDots(QPainter& p, const QColor& c, const std::vector<IntonationMarkSlot>& row,
               const std::vector<IntonationWordMark>& marks, const std::function<double(double)>& yOf,
               bool stressOnly) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (const auto& s : row) {
        const auto& m = marks[static_cast<std::size_t>(s.index)];
        if (!m.medianSemitones || (stressOnly && !hasStressDot(m))) continue;
        const double r = intonationDotRadius(m.prominence);
        p.drawEllipse(QPointF(s.x + s.width / 2, yOf(*m.medianSemitones)), r, r);
    }
}

}  // namespace

IntonationDisplayMode intonationDisplayModeFromWire(const QString& name) {
    for (const auto& [mode, wire] : kModeNames) {
        if (name == QLatin1String(wire)) return mode;
    }
    return IntonationDisplayMode::stylized;
}

QString intonationDisplayModeWire(IntonationDisplayMode mode) {
    for (const auto& [m, wire] : kModeNames) {
        if (m == mode) return QString::fromLatin1(wire);
    }
    return QStringLiteral("stylized");
}

bool isTextAnchored(IntonationDisplayMode mode) {
    return mode != IntonationDisplayMode::off && mode != IntonationDisplayMode::contour &&
           mode != IntonationDisplayMode::wave;
}

bool hasIntonationGuide(IntonationDisplayMode mode) {
    using M = IntonationDisplayMode;
    return mode == M::dots || mode == M::stylized || mode == M::pattern7 || mode == M::continuous ||
           mode == M::hat;
}

IntonationMovement intonationMovement(double start, double end) {
    const double d = end - start;
    if (d >= 1.5) return IntonationMovement::rising;
    if (d > -1.5) return IntonationMovement::level;
    return IntonationMovement::falling;
}

double intonationDotRadius(double prominence) {
    return std::clamp(prominence, 0.0, 1.0) * 4.6 + 2.6;
}

bool hasStressDot(const IntonationWordMark& m) {
    return m.isPeak || m.prominence >= 0.65;
}

IntonationMarksLayout layoutIntonationMarks(const std::vector<double>& widths, double bandHeight,
                                            double maxWidth, double gap, double textHeight) {
    IntonationMarksLayout out;
    const double W = (std::isfinite(maxWidth) && maxWidth > 0) ? maxWidth : 320;
    out.rowHeight = bandHeight + textHeight;
    double x = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const double w = widths[i];
        if (out.rows.empty()) out.rows.emplace_back();
        if (!out.rows.back().empty() && x + gap + w > W) {
            out.rows.emplace_back();
            x = 0;
        }
        auto& row = out.rows.back();
        const double start = row.empty() ? 0 : x + gap;
        row.push_back({static_cast<int>(i), start, w});
        x = start + w;
    }
    const auto n = static_cast<double>(out.rows.size());
    out.height = out.rows.empty() ? 0 : n * out.rowHeight + (n - 1) * kRowGap;
    return out;
}

std::vector<std::vector<QPointF>> stylizedLineRuns(const std::vector<IntonationMarkSlot>& row,
                                                   const std::vector<IntonationWordMark>& marks,
                                                   const std::function<double(double)>& yOf) {
    std::vector<std::vector<QPointF>> runs;
    std::vector<QPointF> run;
    for (const auto& s : row) {
        const auto& m = marks[static_cast<std::size_t>(s.index)];
        if (!m.startSemitones || !m.endSemitones) {
            if (run.size() >= 2) runs.push_back(run);
            run.clear();
            continue;
        }
        const double inset = std::min(0.22 * s.width, 14.0);
        run.emplace_back(s.x + inset, yOf(*m.startSemitones));
        run.emplace_back(s.x + s.width - inset, yOf(*m.endSemitones));
    }
    if (run.size() >= 2) runs.push_back(run);
    return runs;
}

void paintIntonationGuide(QPainter& p, const QColor& c, double y, double width) {
    // Only the pen changes: putting it back costs less than saving the whole painter.
    const QPen pen = p.pen();
    p.setPen(QPen(c, 1));
    paintDashedSegment(p, QPointF(0, y), QPointF(width, y));
    p.setPen(pen);
}

void paintIntonationSlots(QPainter& p, const QColor& c, IntonationDisplayMode mode,
                          const std::vector<IntonationMarkSlot>& row,
                          const std::vector<IntonationWordMark>& marks,
                          const std::function<double(double)>& yOf, double bandBottom, double k, double m) {
    using M = IntonationDisplayMode;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPen stroke(c, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (mode) {
        case M::off:
        case M::contour:
        case M::wave:
            break;
        case M::dots:
            paintDots(p, c, row, marks, yOf, false);
            break;
        case M::stylized:
            for (const auto& s : row) {
                const auto& mk = marks[static_cast<std::size_t>(s.index)];
                if (!mk.startSemitones || !mk.endSemitones || !mk.medianSemitones) continue;
                const double inset = std::min(0.22 * s.width, 10.0);
                roundCappedSegment(p, QPointF(s.x + inset, yOf(*mk.startSemitones)),
                                   QPointF(s.x + s.width - inset, yOf(*mk.endSemitones)), c, 2.5);
                p.setPen(Qt::NoPen);
                p.setBrush(c);
                const double r = intonationDotRadius(mk.prominence);
                p.drawEllipse(QPointF(s.x + s.width / 2, yOf(*mk.medianSemitones)), r, r);
            }
            break;
        case M::pattern7:
        case M::continuous:
            for (const auto& run : stylizedLineRuns(row, marks, yOf)) smoothPath(p, run, c, 2.5);
            if (mode == M::pattern7) paintDots(p, c, row, marks, yOf, true);
            break;
        case M::arrows: {
            p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const double b = std::min(0.7 * k, 10.0);
            for (const auto& s : row) {
                const auto& mk = marks[static_cast<std::size_t>(s.index)];
                if (!mk.startSemitones || !mk.endSemitones) continue;
                const double cx = s.x + s.width / 2;
                const double L = std::min(0.8 * s.width, 26.0);
                double y1 = m, y2 = m;
                switch (intonationMovement(*mk.startSemitones, *mk.endSemitones)) {
                    case IntonationMovement::rising:
                        y1 = m + b, y2 = m - b;
                        break;
                    case IntonationMovement::falling:
                        y1 = m - b, y2 = m + b;
                        break;
                    case IntonationMovement::level:
                        break;
                }
                const QPointF from(cx - L / 2, y1), to(cx + L / 2, y2);
                p.drawLine(from, to);
                const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
                for (const double turn : {2.6, -2.6}) {
                    p.drawLine(to, to + QPointF(6 * std::cos(angle + turn), 6 * std::sin(angle + turn)));
                }
            }
            break;
        }
        case M::peak:
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            for (const auto& s : row) {
                if (!marks[static_cast<std::size_t>(s.index)].isPeak) continue;
                const double cx = s.x + s.width / 2;
                p.drawPolygon(QPolygonF({QPointF(cx, bandBottom - 2), QPointF(cx - 5, bandBottom - 10),
                                         QPointF(cx + 5, bandBottom - 10)}));
            }
            break;
        case M::hat: {
            p.setPen(stroke);
            std::optional<QPointF> lastEnd;
            for (const auto& s : row) {
                const auto& mk = marks[static_cast<std::size_t>(s.index)];
                if (!mk.medianSemitones) {
                    lastEnd.reset();
                    continue;
                }
                const double inset = std::min(0.14 * s.width, 8.0);
                const double y = yOf(*mk.medianSemitones);
                const QPointF a(s.x + inset, y), e(s.x + s.width - inset, y);
                if (lastEnd) p.drawLine(*lastEnd, a);
                p.drawLine(a, e);
                lastEnd = e;
            }
            break;
        }
    }
    p.restore();
}

// ---- marks ------------------------------------------------------------------------------

IntonationMarks::IntonationMarks(IntonationMarksConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("IntonationMarks"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void IntonationMarks::setConfig(IntonationMarksConfig config) {
    if (config == config_) return;
    config_ = std::move(config);
    updateGeometry();
    update();
}

double IntonationMarks::bandHeight() const {
    return config_.compact ? config_.markHeight * 0.8 : config_.markHeight;
}

QFont IntonationMarks::wordFont(const IntonationWordMark& m) const {
    const auto& text = tokens::tvThemeOf(this).text;
    const bool bold = config_.mode == IntonationDisplayMode::peak && m.isPeak;
    return text.bodySmall.withSize(config_.compact ? 13 : 15)
        .withHeight(1.1)
        .withWeight(bold ? 700 : 500)
        .font();
}

IntonationMarksLayout IntonationMarks::layoutFor(double width) const {
    if (config_.marks.empty() || !isTextAnchored(config_.mode)) return {};
    std::vector<double> widths;
    double textHeight = 0;
    for (const auto& m : config_.marks) {
        const QFontMetricsF fm(wordFont(m));
        widths.push_back(fm.horizontalAdvance(m.word));
        textHeight = std::max(textHeight, fm.height());
    }
    const QFontMetricsF base(
        tokens::tvThemeOf(this).text.bodySmall.withSize(config_.compact ? 13 : 15).font());
    const double gap = std::max(base.horizontalAdvance(QLatin1Char(' ')), 6.0);
    return layoutIntonationMarks(widths, bandHeight(), width, gap, textHeight);
}

int IntonationMarks::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(layoutFor(width).height));
}

QSize IntonationMarks::sizeHint() const {
    return {320, heightForWidth(width() > 0 ? width() : 320)};
}

void IntonationMarks::paintEvent(QPaintEvent*) {
    const auto l = layoutFor(width());
    if (l.rows.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::schemeOf(this);
    const QColor mark = markColorOf(this);
    const QColor guide = color(scheme.outlineVariant);
    const double H = bandHeight();
    for (std::size_t i = 0; i < l.rows.size(); ++i) {
        const auto& row = l.rows[i];
        const double y0 = static_cast<double>(i) * (l.rowHeight + kRowGap);
        const double top = y0 + 2, bottom = y0 + H - 2;
        const double m = (top + bottom) / 2, k = (bottom - top) / 2;
        const double half = config_.semitoneRange / 2;
        const auto yOf = [m, k, half](double s) { return m - (std::clamp(s, -half, half) / half) * k; };
        if (hasIntonationGuide(config_.mode)) {
            p.setPen(QPen(guide, 1));
            paintDashedSegment(p, QPointF(0, m), QPointF(row.back().x + row.back().width, m));
        }
        paintIntonationSlots(p, mark, config_.mode, row, config_.marks, yOf, bottom, k, m);
        for (const auto& slot : row) {
            const auto& wm = config_.marks[static_cast<std::size_t>(slot.index)];
            const QFont f = wordFont(wm);
            p.setFont(f);
            p.setPen(color(wm.medianSemitones ? scheme.onSurface : scheme.onSurfaceVariant));
            p.drawText(QPointF(slot.x, y0 + H + QFontMetricsF(f).ascent()), wm.word);
        }
    }
}

// ---- word band --------------------------------------------------------------------------

IntonationWordBand::IntonationWordBand(IntonationWordBandConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("IntonationWordBand"));
    const bool sized = isTextAnchored(config_.mode) && config_.width > 0 && config_.height > 0;
    setFixedSize(sized ? static_cast<int>(std::ceil(config_.width)) : 0,
                 sized ? static_cast<int>(std::ceil(config_.height)) : 0);
}

IntonationWordBand::Content IntonationWordBand::content() const {
    if (!isTextAnchored(config_.mode) || config_.width <= 0 || config_.height <= 0) return Content::empty;
    if (!config_.mark || !config_.mark->medianSemitones) {
        return config_.mark && config_.mark->aligned ? Content::missingPitch : Content::empty;
    }
    return Content::mark;
}

QSize IntonationWordBand::sizeHint() const {
    return size();
}

void IntonationWordBand::paintEvent(QPaintEvent*) {
    const auto what = content();
    if (what == Content::empty) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor guide = color(tokens::schemeOf(this).outlineVariant);
    const double w = config_.width, h = config_.height;
    if (what == Content::missingPitch) {
        const double inset = std::max(0.28 * w, 2.0);
        if (w > 2 * inset) {
            p.setPen(QPen(guide, 1.25));
            paintDashedSegment(p, QPointF(inset, h / 2), QPointF(w - inset, h / 2));
        }
        return;
    }
    const double m = h / 2, k = (h - 2) / 2;
    const double half = config_.semitoneRange / 2;
    const auto yOf = [m, k, half](double s) { return m - (std::clamp(s, -half, half) / half) * k; };
    if (hasIntonationGuide(config_.mode)) paintIntonationGuide(p, guide, m, w);
    paintIntonationSlots(p, config_.color.value_or(markColorOf(this)), config_.mode, {{0, 0, w}},
                         {*config_.mark}, yOf, h - 1, k, m);
}

}  // namespace tarvello::viz
