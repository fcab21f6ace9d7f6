/*
 * Paints the debrief's animated graphics, from the score ring to the confetti. Free functions
 * compute or paint one picture for a progress from 0 to 1, and small widgets keep a config and
 * call them when painted. Animation enters through DebriefGraphicView::setProgress, which stores
 * the progress in t_ and asks for a repaint; painting changes no state, so a frame follows from
 * the config, the theme, the size and t_. Widget sizes are worked out from the same measures the
 * painting uses, so the two have to be changed together.
 */
#include "screens/practice_session/debrief_graphics.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/mascot/mascot.hpp"
#include "widgets/tv_icons.hpp"

namespace tarvello::app {
namespace {

constexpr double kPi = std::numbers::pi;
// Fixed in pixels, so it stays the same when the ring's diameter, and with it the number's font,
// changes.
constexpr double kRingStroke = 13.2;

double clamp01(double t) {
    return std::clamp(t, 0.0, 1.0);
}

// The opacity multiplies the colour's own alpha instead of replacing it, so a half transparent
// colour at 0.5 ends near 0.25. fromRgba is needed because QColor built straight from a QRgb
// ignores the alpha.
QColor withAlpha(QRgb rgb, double opacity) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0) * c.alphaF()));
    return c;
}

QRgb debriefMuted(const QWidget* w) {
    return tokens::schemeOf(w).outlineVariant;
}

QFont debriefFont(const QWidget* w, double size, int weight, bool mono = false) {
    tokens::TvTextStyle style;
    style.family = mono ? tokens::kFamilyMono : tokens::tvThemeOf(w).fontFamily;
    style.size = size;
    style.weight = weight;
    return style.font();
}

// The width has a floor of 1.5 so the slash stays visible on small glyphs. The pen is left set;
// the caller's save and restore put the old one back.
void strokeSlash(QPainter& p, const QRectF& r, const QColor& color) {
    QPen pen(color, std::max(1.5, r.width() * 0.09), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(r.left() + r.width() * 0.14, r.top() + r.height() * 0.14),
               QPointF(r.right() - r.width() * 0.14, r.bottom() - r.height() * 0.14));
}

}  // namespace

// Fast at first, then slowing: t = 0.5 already gives 0.875, where the quadratic version below
// gives 0.75.
double debriefEaseOutCubic(double t) {
    const double u = 1 - clamp01(t);
    return 1 - u * u * u;
}

double debriefEaseOut(double t) {
    const double u = 1 - clamp01(t);
    return 1 - u * u;
}

double debriefEaseOutBack(double t) {
    return mascotEaseOutBack(clamp01(t));
}

double debriefElasticOut(double t) {
    t = clamp01(t);
    // The ends are returned exactly, because at t = 1 the formula would leave 1 + 1/1024. In
    // between it overshoots and swings back: t = 0.2 gives 0.25 * sin(π/2) + 1 = 1.25.
    if (t <= 0 || t >= 1) return t;
    constexpr double period = 0.4;
    const double s = period / 4;
    return std::pow(2.0, -10 * t) * std::sin((t - s) * 2 * kPi / period) + 1;
}

// Flawless and excellent share one colour, as do rough and struggled, so the colour alone does not
// identify the band.
QRgb debriefBandColor(DebriefBand band) {
    switch (band) {
        case DebriefBand::flawless:
        case DebriefBand::excellent:
            return kDebriefGreen;
        case DebriefBand::solid:
            return 0xFF24745F;
        case DebriefBand::rough:
        case DebriefBand::struggled:
            return kDebriefAmber;
        case DebriefBand::unscored:
            break;
    }
    return kDebriefGrey;
}

void paintDebriefGlyph(QPainter& p, DebriefGlyph glyph, const QRectF& box, const QColor& color) {
    // The glyph is fitted into the largest centred square, so it is not distorted: a box of 40 by
    // 24 gives a 24 square starting 8 from the left.
    const double s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    // Maps coordinates from 0 to 1 onto that square, so the shapes below scale with the glyph.
    const auto at = [&r, s](double x, double y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPen line(color, std::max(1.5, s * 0.09), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (glyph) {
        // The slash goes on after the icon, or the icon would cover it.
        case DebriefGlyph::micOff:
            paintIcon(p, TvIcon::mic, r, color);
            strokeSlash(p, r, color);
            break;
        case DebriefGlyph::hearingOff:
            paintIcon(p, TvIcon::hearing, r, color);
            strokeSlash(p, r, color);
            break;
        case DebriefGlyph::bolt:
            paintIcon(p, TvIcon::bolt, r, color);
            break;
        case DebriefGlyph::check:
            paintIcon(p, TvIcon::check, r, color);
            break;
        case DebriefGlyph::replay:
            paintIcon(p, TvIcon::restart, r, color);
            break;
        case DebriefGlyph::diamond:
            paintIcon(p, TvIcon::diamond, r, color);
            break;
        case DebriefGlyph::flag:
            paintIcon(p, TvIcon::flag, r, color);
            break;
        case DebriefGlyph::voiceSettings: {
            // The microphone takes the upper left 80 percent, which leaves the lower edge for
            // three dots centred at 0.62, 0.74 and 0.86 of the width.
            paintIcon(p, TvIcon::mic, QRectF(r.left(), r.top(), s * 0.8, s * 0.8), color);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            for (int i = 0; i < 3; ++i) p.drawEllipse(at(0.62 + 0.12 * i, 0.9), s * 0.045, s * 0.045);
            break;
        }
        case DebriefGlyph::fire: {
            QPainterPath flame;
            flame.moveTo(at(0.5, 0.08));
            flame.cubicTo(at(0.62, 0.3), at(0.84, 0.42), at(0.82, 0.64));
            flame.cubicTo(at(0.8, 0.84), at(0.66, 0.94), at(0.5, 0.94));
            flame.cubicTo(at(0.32, 0.94), at(0.18, 0.82), at(0.2, 0.62));
            flame.cubicTo(at(0.22, 0.46), at(0.34, 0.4), at(0.36, 0.26));
            flame.cubicTo(at(0.44, 0.34), at(0.46, 0.42), at(0.45, 0.5));
            // The last curve ends at the point where the path began, so the outline is closed for
            // the fill.
            flame.cubicTo(at(0.56, 0.4), at(0.56, 0.22), at(0.5, 0.08));
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPath(flame);
            break;
        }
        case DebriefGlyph::clock:
            p.setPen(line);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(at(0.12, 0.12), at(0.88, 0.88)));
            p.drawLine(at(0.5, 0.5), at(0.5, 0.28));
            p.drawLine(at(0.5, 0.5), at(0.66, 0.6));
            break;
        case DebriefGlyph::trendingUp:
            p.setPen(line);
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QPolygonF({at(0.1, 0.74), at(0.38, 0.46), at(0.56, 0.62), at(0.88, 0.3)}));
            p.drawPolyline(QPolygonF({at(0.66, 0.3), at(0.88, 0.3), at(0.88, 0.52)}));
            break;
    }
    p.restore();
}

// Empty segments are dropped and the order is kept, so a position in this list is not a position
// in segments; legendLines and the painting both index this list.
std::vector<DebriefTallySegment> DebriefTallyCounts::legend() const {
    std::vector<DebriefTallySegment> out;
    for (const auto& s : segments)
        if (s.count > 0) out.push_back(s);
    return out;
}

QStringList debriefTallyLabels(const AppLocalizations& texts, const DebriefTallyCounts& counts) {
    // An index past the segments counts as 0, so the label list always has four entries, also for
    // empty segments, and entry i belongs to segment i.
    const auto count = [&counts](std::size_t i) {
        return i < counts.segments.size() ? counts.segments[i].count : 0;
    };
    return {texts.debriefTallyLanded(count(0)), texts.debriefTallyClose(count(1)),
            texts.debriefTallyBuilding(count(2)), texts.debriefTallyUnscored(count(3))};
}

// Each count is limited by what the ones before it left, so the parts cannot overlap. Passed 5,
// close 2, scored 8 and credited 10 give 5 landed, 2 close, 1 building and 2 unscored, out of a
// whole of 10. Passed 9 of 8 scored is cut to 8 and leaves nothing for close.
DebriefTallyCounts debriefTallyCounts(int passed, int close, int scored, int credited,
                                      const QStringList& labels) {
    const int scoredAll = std::max(scored, 0);
    const int landed = std::clamp(passed, 0, scoredAll);
    const int rest = scoredAll - landed;
    const int closeCount = std::clamp(close, 0, rest);
    const int building = std::max(rest - closeCount, 0);
    const int unscored = std::max(std::max(credited, 0) - scoredAll, 0);
    // Credited may be lower than scored; the larger one is the whole, which keeps the sum of the
    // parts equal to it. An empty session returns 1 instead, so the bar can divide by it.
    const int whole = std::max(credited, scoredAll);
    // A list that is too short yields empty labels, which DebriefTally relies on when it asks for
    // its counts before it has any.
    const auto label = [&labels](int i) { return labels.value(i); };
    return {{{landed, kDebriefGreen, label(0)},
             {closeCount, kDebriefAmber, label(1)},
             {building, kDebriefCoral, label(2)},
             {unscored, kDebriefGrey, label(3)}},
            whole > 0 ? whole : 1};
}

// Counts up with the progress but never below 1: seven days at t = 0.5 are 3.5, shown as 4, while
// the first frame shows 1 and so does a streak of zero days.
int debriefStreakNumber(int days, double t) {
    return std::max(static_cast<int>(std::lround(days * clamp01(t))), 1);
}

// Fully opaque for three quarters of the run, then a straight fade: 0.875 gives 0.5 and 1 gives 0.
double debriefConfettiOpacity(double t) {
    if (t <= 0.75) return 1;
    return std::clamp(1 - (t - 0.75) / 0.25, 0.0, 1.0);
}

std::vector<DebriefConfettiPiece> debriefConfettiPieces(int seed, int count, double t, QSizeF box) {
    static constexpr QRgb kPalette[] = {0xFF16D488, 0xFFFFD166, 0xFFEF476F, 0xFF65DCE8, 0xFF5B8CFF};
    std::vector<DebriefConfettiPiece> pieces;
    if (t <= 0) return pieces;
    constexpr std::int64_t kModulus = 2147483647;
    // Seed 0 would stay at 0 through all the multiplications, so the lowest bit is set. As a
    // result seeds that differ only in that bit, such as 6 and 7, give the same confetti.
    std::int64_t state = (static_cast<std::int64_t>(seed) & 0x7FFFFFFF) | 1;
    // A multiplicative generator with the constants of std::minstd_rand. The state is below 2^31
    // before each step, so the product fits easily into 64 bits.
    const auto next = [&state] {
        state = state * 48271 % kModulus;
        return static_cast<double>(state) / 2147483647.0;
    };
    const double w = box.width(), h = box.height();
    // A negative count would become a huge size in the cast, hence the limit at 0.
    pieces.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        // The five numbers are drawn in a fixed order and before the piece can be skipped. The
        // whole set is worked out anew for each frame, so drawing fewer for a piece out of view
        // would make the later ones jump to other paths.
        const double u1 = next(), u2 = next(), u3 = next(), u4 = next(), u5 = next();
        // y grows downwards, so -π/2 points up; the spread is up to 0.7 π, or 126 degrees, to
        // either side.
        const double a = (u1 - 0.5) * 1.4 * kPi - kPi / 2;
        // The launch speed lies between 0.55 and 1.25 box heights per run.
        const double v = (0.7 * u2 + 0.55) * h;
        const double x = w / 2 + std::cos(a) * v * t;
        // Start height plus launch plus a fall that grows with t squared. A piece sent straight up
        // with u2 = 0.5 has v = 0.9 h: at t = 0.5 it is at -0.45 h + 0.2 h + 0.15 h = -0.1 h, just
        // above the box, and at t = 1 back at 0.05 h.
        const double y = std::sin(a) * v * t + 0.8 * h * t * t + 0.15 * h;
        // The largest piece is 10 by 7, so its corners reach about 6 from the centre; 10 below the
        // edge nothing of it shows at any rotation.
        if (y > h + 10) continue;
        pieces.push_back({QPointF(x, y), u3 * 6 * kPi * t, QSizeF(5 + 5 * u4, 3 + 4 * u5), kPalette[i % 5]});
    }
    return pieces;
}

void paintDebriefConfetti(QPainter& p, QSizeF box, int seed, int count, double t) {
    const double opacity = debriefConfettiOpacity(t);
    // Nothing is visible at either end of the run, so the pieces are not computed there.
    if (t <= 0 || opacity <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setOpacity(opacity);
    for (const DebriefConfettiPiece& piece : debriefConfettiPieces(seed, count, t, box)) {
        p.save();
        // Moving first and rotating second turns a piece about its own centre; the other order
        // would swing it around the corner of the box. Rotation is kept in radians and QPainter
        // takes degrees.
        p.translate(piece.centre);
        p.rotate(piece.rotation * 180 / kPi);
        p.setBrush(QColor::fromRgba(piece.color));
        const QSizeF s = piece.size;
        p.drawRoundedRect(QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height()), 1.5, 1.5);
        p.restore();
    }
    p.restore();
}

void paintDebriefScoreRing(QPainter& p, const QRectF& box, int value, QRgb color, QRgb track, QRgb ink,
                           double t, const std::optional<QString>& caption) {
    t = clamp01(t);
    const double d = std::min(box.width(), box.height());
    const QRectF square(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
    // The pen is centred on the line, so the circle is inset by half the stroke to keep the outer
    // edge inside the box.
    const QRectF ring = square.adjusted(kRingStroke / 2, kRingStroke / 2, -kRingStroke / 2, -kRingStroke / 2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(track, 0.6), kRingStroke, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(ring);
    // The arc is limited to a full circle while the number below shows the value as given. A value
    // of 75 at t = 0.5 gives 0.375, which is 135 degrees or 2160 of Qt's units.
    const double fraction = std::clamp(value / 100.0, 0.0, 1.0) * t;
    // At zero no arc is stroked, so the round caps cannot leave a dot on the track.
    if (fraction > 0) {
        p.setPen(QPen(QColor::fromRgba(color), kRingStroke, Qt::SolidLine, Qt::RoundCap));
        // From the top, clockwise: Qt's angles run counter-clockwise in 1/16 degrees.
        p.drawArc(ring, 90 * 16, -static_cast<int>(std::lround(fraction * 360 * 16)));
    }
    tokens::TvTextStyle number;
    number.size = 0.34 * d;
    number.weight = 700;
    p.setPen(QColor::fromRgba(ink));
    p.setFont(number.font());
    // Scaled by the same t as the arc, so number and ring rise together.
    const QString text = QString::number(std::lround(value * t));
    const double numberHeight = 0.34 * d * 1.1;
    QRectF numberBox(square.left(), square.center().y() - numberHeight / 2, d, numberHeight);
    // Moves the number up a little to make room; the caption is then placed from the bottom of the
    // moved box.
    if (caption) numberBox.translate(0, -0.06 * d);
    p.drawText(numberBox, Qt::AlignCenter, text);
    if (caption) {
        tokens::TvTextStyle small = tokens::tvMonoStyle();
        // The caption follows the diameter down to a size of 10, which it reaches at a diameter of
        // about 133.
        small.size = std::max(10.0, 0.075 * d);
        p.setFont(small.font());
        p.drawText(QRectF(square.left(), numberBox.bottom(), d, small.size * 1.5),
                   Qt::AlignHCenter | Qt::AlignTop, *caption);
    }
    p.restore();
}

void paintDebriefBadge(QPainter& p, const QRectF& box, DebriefGlyph glyph, QRgb color,
                       std::optional<QRgb> iconColor, double diameter, double t) {
    const double e = debriefEaseOut(clamp01(t));
    const QPointF c = box.center();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The halo grows from 1 to 1.5 diameters while its opacity falls from 0.08 to 0.032, so a box
    // needs 1.5 diameters to hold it.
    const double halo = (1 + 0.5 * e) * diameter;
    p.setBrush(withAlpha(color, (1 - 0.6 * e) * 0.08));
    p.drawEllipse(c, halo / 2, halo / 2);
    const double scale = 0.7 + 0.3 * debriefEaseOutBack(clamp01(t));
    // Set after the halo is drawn, so the scale applies to the disc and the icon alone. Both are
    // drawn around the origin and therefore grow from the centre.
    p.translate(c);
    p.scale(scale, scale);
    p.setBrush(withAlpha(color, 0.16));
    p.drawEllipse(QPointF(0, 0), diameter / 2, diameter / 2);
    const double icon = 0.48 * diameter;
    paintDebriefGlyph(p, glyph, QRectF(-icon / 2, -icon / 2, icon, icon),
                      QColor::fromRgba(iconColor.value_or(color)));
    p.restore();
}

// --- The views

void DebriefGraphicView::setProgress(double t) {
    t = clamp01(t);
    // The comparison comes after clamping, so repeated values, or values beyond either end, cause
    // no repaint.
    if (t == t_) return;
    t_ = t;
    update();
}

DebriefScoreRing::DebriefScoreRing(Config config, QWidget* parent)
    : DebriefGraphicView(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("debrief-score-ring"));
    setFixedSize(static_cast<int>(config_.diameter), static_cast<int>(config_.diameter));
    // Names the final value, so assistive technology does not read a number that is still
    // counting.
    setAccessibleName(QString::number(config_.value));
}

int DebriefScoreRing::shownNumber() const {
    // Same rounding as in paintDebriefScoreRing, so this reports the number that is painted.
    return static_cast<int>(std::lround(config_.value * t_));
}

void DebriefScoreRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintDebriefScoreRing(p, rect(), config_.value, config_.color, debriefMuted(this),
                          tokens::schemeOf(this).onSurface, t_, config_.caption);
}

DebriefTally::DebriefTally(Config config, QWidget* parent)
    : DebriefGraphicView(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("debrief-tally"));
    // counts() runs here while the labels are still empty; that is fine because only its numbers
    // go into the label texts. The accessible name below reads the labels, so it has to come after
    // this.
    if (config_.labels.isEmpty())
        config_.labels = debriefTallyLabels(AppLocalizations::of(parent ? parent : this), counts());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QStringList names;
    for (const auto& s : counts().legend()) names.append(s.label);
    setAccessibleName(l10n::amountList(AppLocalizations::of(parent ? parent : this).localeName(), names));
}

// Worked out from the config on each call, so there is no stored copy to keep in step with the
// labels.
DebriefTallyCounts DebriefTally::counts() const {
    return debriefTallyCounts(config_.passed, config_.close, config_.scored, config_.credited,
                              config_.labels);
}

namespace {
// Shared by the height calculation and the painting; a change here moves both.
constexpr int kTallyBar = 22, kTallyGap = 14, kTallyLine = 22, kTallyDot = 10;

QString debriefLegendText(const DebriefTallySegment& s) {
    return s.label;
}
}  // namespace

std::vector<std::vector<int>> DebriefTally::legendLines(int width) const {
    // Has to be the font paintEvent draws with, or the lines would break at other places than the
    // drawn text needs.
    const QFontMetrics fm(debriefFont(this, 13, 500));
    const auto legend = counts().legend();
    std::vector<std::vector<int>> lines;
    double used = 0;
    for (int i = 0; i < static_cast<int>(legend.size()); ++i) {
        const double item = kTallyDot + 6 + fm.horizontalAdvance(debriefLegendText(legend[i])) + 16;
        // An item counts dot, gap, text and the space after it. With 80 wide texts that is 112, so
        // a width of 360 holds three and the fourth starts a new line. An item wider than the
        // whole width still gets a line, so no line is ever empty.
        if (lines.empty() || used + item > width) {
            lines.push_back({});
            used = 0;
        }
        lines.back().push_back(i);
        used += item;
    }
    return lines;
}

QSize DebriefTally::sizeHint() const {
    return {360, heightForWidth(360)};
}

int DebriefTally::heightForWidth(int width) const {
    const auto lines = legendLines(width);
    // Two legend lines need 22 + 14 + 2 * 22 = 80; without a legend the gap goes too and the bar's
    // 22 remain.
    return kTallyBar + (lines.empty() ? 0 : kTallyGap + static_cast<int>(lines.size()) * kTallyLine);
}

void DebriefTally::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DebriefTallyCounts c = counts();
    const QRectF bar(0, 0, width(), kTallyBar);
    QPainterPath clip;
    clip.addRoundedRect(bar, kTallyBar / 2.0, kTallyBar / 2.0);
    p.save();
    // The rounded clip shapes both ends of the bar, so the segments can be plain rectangles
    // without seams between them.
    p.setClipPath(clip);
    p.fillRect(bar, withAlpha(debriefMuted(this), 0.45));
    double x = 0;
    for (const auto& s : c.segments) {
        if (s.count <= 0) continue;
        // The shares add up to the whole, so at full progress the segments fill the bar, and
        // before that they grow together from the left. 5 of 10 in a 360 wide bar end at 180.
        const double w = static_cast<double>(s.count) / c.whole * bar.width() * t_;
        p.fillRect(QRectF(x, 0, w, kTallyBar), QColor::fromRgba(s.color));
        x += w;
    }
    p.restore();
    const auto legend = c.legend();
    const QFont font = debriefFont(this, 13, 500);
    p.setFont(font);
    const QFontMetrics fm(font);
    double y = kTallyBar + kTallyGap;
    for (const auto& line : legendLines(width())) {
        double lineWidth = 0;
        for (int i : line)
            lineWidth += kTallyDot + 6 + fm.horizontalAdvance(debriefLegendText(legend[i])) + 16;
        // The last item's trailing space is not visible and would push the line off centre.
        lineWidth -= 16;
        double lx = (width() - lineWidth) / 2;
        for (int i : line) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(legend[i].color));
            p.drawEllipse(QRectF(lx, y + (kTallyLine - kTallyDot) / 2.0, kTallyDot, kTallyDot));
            lx += kTallyDot + 6;
            const QString text = debriefLegendText(legend[i]);
            p.setPen(QColor::fromRgba(tokens::schemeOf(this).onSurfaceVariant));
            p.drawText(QRectF(lx, y, fm.horizontalAdvance(text) + 2, kTallyLine),
                       Qt::AlignVCenter | Qt::AlignLeft, text);
            lx += fm.horizontalAdvance(text) + 16;
        }
        y += kTallyLine;
    }
}

DebriefXpBurst::DebriefXpBurst(Config config, QWidget* parent)
    : DebriefGraphicView(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("debrief-xp-burst"));
    // The badge takes 88 * 3 / 2 = 132 and the text row 4 + 40 below it, which fits into the
    // height of 180.
    setMinimumSize(280, 88 * 3 / 2 + 48);
    setAccessibleName(QStringLiteral("+%1 %2").arg(config_.points).arg(config_.unit));
}

QString DebriefXpBurst::shownText() const {
    return QStringLiteral("+") + QString::number(std::lround(config_.points * t_)) + QStringLiteral(" ") +
           config_.unit;
}

void DebriefXpBurst::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double badge = 88 * 1.5;
    // The scale goes from 0.6 to 1 and passes it on the way: at t_ = 0.2 it is 0.6 + 0.4 * 1.25 =
    // 1.1.
    const double scale = 0.6 + 0.4 * debriefElasticOut(t_);
    p.save();
    p.translate(width() / 2.0, badge / 2);
    p.scale(scale, scale);
    // The badge is painted at its final progress, so its own entrance does not add to the elastic
    // scale.
    paintDebriefBadge(p, QRectF(-badge / 2, -badge / 2, badge, badge), DebriefGlyph::bolt, 0xFFFFD166,
                      0xFFA06400, 88, 1);
    p.restore();
    const QFont font = debriefFont(this, 28, 700);
    const QFontMetrics fm(font);
    const QString text = shownText();
    const double textWidth = fm.horizontalAdvance(text);
    const QString crystals = QStringLiteral("+") + QString::number(config_.crystals);
    const QFont pillFont = debriefFont(this, 15, 600);
    const QFontMetrics pm(pillFont);
    // Icon 18, gap 6, text and 10 of padding on both sides. Zero stands for no pill and is what
    // the checks below test.
    const double pillWidth = config_.crystals > 0 ? 18 + 6 + pm.horizontalAdvance(crystals) + 20 : 0;
    const double total = textWidth + (pillWidth > 0 ? 12 + pillWidth : 0);
    // Text and pill are centred as one row, and the text is measured again for each frame, so the
    // row stays centred while the number gains digits.
    double x = (width() - total) / 2;
    const double y = badge + 4;
    p.setFont(font);
    p.setPen(QColor::fromRgba(tokens::schemeOf(this).onSurface));
    p.drawText(QRectF(x, y, textWidth + 2, 40), Qt::AlignVCenter | Qt::AlignLeft, text);
    if (pillWidth > 0) {
        x += textWidth + 12;
        const QRectF pill(x, y + 6, pillWidth, 28);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(0xFF65DCE8, 0.16));
        p.drawRoundedRect(pill, 14, 14);
        paintDebriefGlyph(p, DebriefGlyph::diamond, QRectF(pill.left() + 10, pill.top() + 5, 18, 18),
                          QColor::fromRgba(0xFF087B8C));
        p.setFont(pillFont);
        p.setPen(QColor::fromRgba(0xFF087B8C));
        // The text starts at 34: 10 of padding, the 18 icon and the gap of 6.
        p.drawText(QRectF(pill.left() + 34, pill.top(), pill.width() - 34, pill.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, crystals);
    }
}

DebriefSittingTrack::DebriefSittingTrack(Config config, QWidget* parent)
    : DebriefGraphicView(parent), config_(config) {
    setObjectName(QStringLiteral("debrief-sitting-track"));
    setMinimumHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("%1/%2").arg(config_.done).arg(config_.count));
}

// With three done, segments 0 and 1 are full, segment 2, the one just finished, fills with the
// progress, and the rest are empty. With none done, no index matches and all stay empty.
double DebriefSittingTrack::segmentFill(int i) const {
    if (i < config_.done - 1) return 1;
    if (i == config_.done - 1) return t_;
    return 0;
}

bool DebriefSittingTrack::flagLit() const {
    // The flag waits until the last segment is nearly full, and lights up only when no sitting is
    // left.
    return config_.done >= config_.count && t_ > 0.9;
}

void DebriefSittingTrack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int count = std::max(config_.count, 0);
    // Seven sittings or more get segments of half the width, so the row does not grow too wide.
    const double segment = count < 7 ? 56 : 28;
    const double flag = 24;
    // Segments, gaps of 8, then 10 and the flag: five sittings give 280 + 32 + 10 + 24 = 346.
    const double total = count * segment + std::max(count - 1, 0) * 8 + 10 + flag;
    double x = (width() - total) / 2;
    const double y = (height() - 16) / 2.0;
    const QColor track = withAlpha(debriefMuted(this), 0.6);
    for (int i = 0; i < count; ++i) {
        const QRectF r(x, y, segment, 16);
        QPainterPath clip;
        clip.addRoundedRect(r, 8, 8);
        p.save();
        p.setClipPath(clip);
        p.fillRect(r, track);
        p.fillRect(QRectF(r.left(), r.top(), r.width() * segmentFill(i), r.height()),
                   QColor::fromRgba(kDebriefGreen));
        p.restore();
        x += segment + 8;
    }
    // After the loop x already lies one gap of 8 past the last segment, so 2 more make the 10
    // counted in the total.
    paintDebriefGlyph(p, DebriefGlyph::flag, QRectF(x + 2, (height() - flag) / 2.0, flag, flag),
                      QColor::fromRgba(flagLit() ? kDebriefGreen : debriefMuted(this)));
}

DebriefStreakFlame::DebriefStreakFlame(int days, QWidget* parent) : DebriefGraphicView(parent), days_(days) {
    setObjectName(QStringLiteral("debrief-streak-flame"));
    setMinimumSize(140, 88 * 3 / 2 + 44);
    setAccessibleName(QString::number(days));
}

void DebriefStreakFlame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double badge = 88 * 1.5;
    // Here the badge gets the running progress, unlike in the XP burst, so its halo and scale form
    // the entrance.
    paintDebriefBadge(p, QRectF((width() - badge) / 2, 0, badge, badge), DebriefGlyph::fire, 0xFFEF476F,
                      std::nullopt, 88, t_);
    p.setFont(debriefFont(this, 30, 700));
    p.setPen(QColor::fromRgba(tokens::schemeOf(this).onSurface));
    p.drawText(QRectF(0, badge, width(), 40), Qt::AlignCenter, QString::number(shownNumber()));
}

DebriefBadge::DebriefBadge(Config config, QWidget* parent) : DebriefGraphicView(parent), config_(config) {
    setObjectName(QStringLiteral("debrief-badge"));
    // 1.5 diameters is the halo at its widest, so 88 gives a side of 132 and nothing is cut off.
    const int side = static_cast<int>(std::lround(config_.diameter * 1.5));
    setFixedSize(side, side);
}

void DebriefBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintDebriefBadge(p, rect(), config_.glyph, config_.color, config_.iconColor, config_.diameter, t_);
}

DebriefConfetti::DebriefConfetti(int seed, int count, QWidget* parent)
    : DebriefGraphicView(parent), seed_(seed), count_(count) {
    setObjectName(QStringLiteral("debrief-confetti"));
    // The confetti can lie over a page without taking its clicks, and without a system background
    // what is below shows through.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Starts before the first frame, where nothing is painted, so no pieces appear until the
    // progress is set.
    t_ = 0;
}

void DebriefConfetti::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintDebriefConfetti(p, size(), seed_, count_, t_);
}

}  // namespace tarvello::app
