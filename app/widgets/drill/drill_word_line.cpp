/*
 * Lays a sentence out as boxes, one per word, and paints from those boxes. place() is the shared
 * source: heightForWidth() takes the total height from it, wordBoxes() the rectangles and
 * paintEvent() the places to draw at, so the space reserved and the words drawn rest on the same
 * measuring. The painter takes the colours and text of word i for box i.
 */
#include "widgets/drill/drill_word_line.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tarvello::app {

namespace {
const QString kQuote = QStringLiteral("\"");
constexpr double kPadX = 4;
}  // namespace

DrillWordLine::DrillWordLine(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DrillWordLine::setConfig(Config config) {
    if (config == config_) return;
    const bool sameShape =
        config.words.size() == config_.words.size() && config.pixelSize == config_.pixelSize;
    config_ = std::move(config);
    if (!sameShape) updateGeometry();
    update();
}

QFont DrillWordLine::fontFor(int weight) const {
    QFont f(config_.family.isEmpty() ? font().family() : config_.family);
    f.setPixelSize(qRound(config_.pixelSize));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QList<DrillWordLine::Placed> DrillWordLine::place(int width, double* height) const {
    if (width == cachedWidth_) {
        if (height) *height = cachedHeight_;
        return cached_;
    }
    // Line height, spaces and quotes come from weight 700 whatever the words weigh, so lines stay
    // evenly spaced beside a word of 800.
    const QFontMetricsF base(fontFor(700));
    const double lineHeight = base.height() * 1.3;
    const double space = base.horizontalAdvance(QLatin1Char(' '));
    const double quote = base.horizontalAdvance(kQuote);
    QList<Placed> placed;
    double x = 0, y = 0;
    const int n = static_cast<int>(config_.words.size());
    for (int i = 0; i < n; ++i) {
        const DrillWordRun& run = config_.words[i];
        const double w = QFontMetricsF(fontFor(run.weight)).horizontalAdvance(run.text) + 2 * kPadX;
        // The quotes count towards the wrap: the opening one is reserved before the first word and
        // the closing one after the last, so neither ends up on a line of its own.
        const double before = i == 0 ? quote : 0;
        const double after = i == n - 1 ? quote : 0;
        // x > 0 keeps a word wider than the line from leaving an empty line above it; such a word
        // runs past the width. At width 200, a box of 60 at x = 150 would need 210, so it moves to
        // x = 0 of the next line.
        if (x > 0 && x + before + w + after > width) {
            x = 0;
            y += lineHeight;
        }
        placed.append({QRectF(x + before, y, w, lineHeight), before});
        x += before + w + space - 2 * kPadX + kPadX;
    }
    // No words still make one line, high enough for the lone quote painted then.
    cachedHeight_ = n == 0 ? lineHeight : y + lineHeight;
    cachedWidth_ = width;
    cached_ = placed;
    if (height) *height = cachedHeight_;
    return placed;
}

QList<QRectF> DrillWordLine::wordBoxes(int width) const {
    QList<QRectF> boxes;
    for (const Placed& p : place(width, nullptr)) boxes.append(p.box);
    return boxes;
}

int DrillWordLine::heightForWidth(int width) const {
    double h = 0;
    place(width, &h);
    return static_cast<int>(std::ceil(h)) + 4;
}

QSize DrillWordLine::sizeHint() const {
    const int w = qMax(200, width());
    return {w, heightForWidth(w)};
}

void DrillWordLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    double h = 0;
    const QList<Placed> placed = place(width(), &h);
    const QFont quoteFont = fontFor(700);
    const QFontMetricsF qm(quoteFont);
    if (config_.words.isEmpty()) {
        p.setFont(quoteFont);
        p.setPen(config_.quoteColor);
        // 0.15 of the font height is half the slack of a 1.3 line, (1.3 − 1) / 2, which puts the
        // quote on the baseline a word of weight 700 would have.
        p.drawText(QPointF(0, qm.ascent() + (qm.height() * 0.15)), kQuote);
        return;
    }
    for (int i = 0; i < placed.size(); ++i) {
        const DrillWordRun& run = config_.words[i];
        const QRectF box = placed[i].box;
        const QFont f = fontFor(run.weight);
        const QFontMetricsF fm(f);
        const double baseline = box.top() + (box.height() - fm.height()) / 2 + fm.ascent();
        if (run.tint) {
            QPainterPath path;
            // The tint follows the height of the font with 1 to spare above and below, not the
            // taller line box.
            const QRectF chip(box.left(), baseline - fm.ascent() - 1, box.width(), fm.height() + 2);
            path.addRoundedRect(chip, 6, 6);
            p.fillPath(path, *run.tint);
        }
        if (placed[i].quoteBefore > 0) {
            p.setFont(quoteFont);
            p.setPen(config_.quoteColor);
            p.drawText(QPointF(box.left() - placed[i].quoteBefore, baseline), kQuote);
        }
        p.setFont(f);
        p.setPen(run.color);
        p.drawText(QPointF(box.left() + kPadX, baseline), run.text);
        if (run.underline) {
            const double y = baseline + fm.descent() * 0.6 + run.underlineWidth / 2;
            p.fillRect(QRectF(box.left() + kPadX, y, box.width() - 2 * kPadX, run.underlineWidth),
                       *run.underline);
        }
        if (i == placed.size() - 1) {
            p.setFont(quoteFont);
            p.setPen(config_.quoteColor);
            p.drawText(QPointF(box.right(), baseline), kQuote);
        }
    }
}

}  // namespace tarvello::app
