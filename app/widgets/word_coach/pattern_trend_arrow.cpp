/*
 * Reduces a run of error counts to one of three directions and shows that direction as a small
 * painted glyph with an optional word beside it. The arrow widget settles colour and word once, in
 * its constructor, and hands the colour to the glyph, which only paints. The pill chip is a
 * separate button that reads its colours from the theme at each paint.
 */
#include "widgets/word_coach/pattern_trend_arrow.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <numeric>

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/word_coach_phoneme_presentation.hpp"

namespace tarvello::app {

QString toString(TrendDirection direction) {
    switch (direction) {
        case TrendDirection::improving:
            return QStringLiteral("TrendDirection.improving");
        case TrendDirection::flat:
            return QStringLiteral("TrendDirection.flat");
        case TrendDirection::worsening:
            return QStringLiteral("TrendDirection.worsening");
    }
    return {};
}

// Compares the mean of the later half with that of the earlier half, so counts must run oldest
// first. Means allow for unequal halves, as the middle value of an odd run falls in the later one:
// {2, 1, 1} compares 2 with 1 and is improving. The early return also keeps half from being 0 as a
// divisor.
TrendDirection trendFromErrorCounts(const QList<int>& counts) {
    if (counts.size() < 2) return TrendDirection::flat;
    const qsizetype half = counts.size() / 2;
    const double first = std::accumulate(counts.begin(), counts.begin() + half, 0.0) / double(half);
    const double second =
        std::accumulate(counts.begin() + half, counts.end(), 0.0) / double(counts.size() - half);
    // The margin is strict: {1, 1, 1, 0} gives 1 against 0.5, a change of exactly 0.5, and stays
    // flat.
    if (second < first - 0.5) return TrendDirection::improving;
    if (second > first + 0.5) return TrendDirection::worsening;
    return TrendDirection::flat;
}

TrendGlyph::TrendGlyph(TrendDirection direction, QRgb color, int size, QWidget* parent)
    : QWidget(parent), direction_(direction), color_(color) {
    // Worsening is a drawn character rather than an icon, and carries its own key.
    setObjectName(direction == TrendDirection::worsening ? QStringLiteral("trend-zigzag")
                                                         : QStringLiteral("trend-glyph"));
    setFixedSize(size, size);
}

void TrendGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = width();
    // Pen width and the line shapes below are fractions of the widget's width, so they scale
    // together; at 16 px the stroke is 2 px.
    p.setPen(QPen(QColor::fromRgba(color_), s / 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (direction_ == TrendDirection::worsening) {
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(16);
        font.setWeight(QFont::ExtraBold);
        p.setFont(font);
        p.setPen(QColor::fromRgba(color_));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("~"));
        return;
    }
    if (direction_ == TrendDirection::improving) {
        // y grows downwards, so the falling y values draw a line that climbs to the right: fewer
        // errors point up. The second polyline is the arrow head, with its corner on the line's
        // end.
        p.drawPolyline(QPolygonF({QPointF(s * 0.1, s * 0.75), QPointF(s * 0.4, s * 0.45),
                                  QPointF(s * 0.55, s * 0.6), QPointF(s * 0.88, s * 0.28)}));
        p.drawPolyline(QPolygonF(
            {QPointF(s * 0.62, s * 0.28), QPointF(s * 0.88, s * 0.28), QPointF(s * 0.88, s * 0.54)}));
        return;
    }
    p.drawLine(QPointF(s * 0.12, s * 0.5), QPointF(s * 0.86, s * 0.5));
    p.drawPolyline(
        QPolygonF({QPointF(s * 0.66, s * 0.3), QPointF(s * 0.86, s * 0.5), QPointF(s * 0.66, s * 0.7)}));
}

QRgb PatternTrendArrow::colorFor(TrendDirection direction, const tokens::TvColorScheme& scheme) {
    switch (direction) {
        case TrendDirection::improving:
            return wordCoachVisualColor(PhonemeVisual::good);
        case TrendDirection::worsening:
            return wordCoachVisualColor(PhonemeVisual::off);
        case TrendDirection::flat:
            break;
    }
    // Flat leaves the switch for this neutral colour. A colour of 0 counts as unset and falls back
    // to onSurface.
    return scheme.onSurfaceVariant ? scheme.onSurfaceVariant : scheme.onSurface;
}

QString PatternTrendArrow::wordFor(TrendDirection direction) {
    switch (direction) {
        case TrendDirection::improving:
            return QStringLiteral("good");
        case TrendDirection::flat:
            return QStringLiteral("average");
        case TrendDirection::worsening:
            return QStringLiteral("slipping");
    }
    return {};
}

PatternTrendArrow::PatternTrendArrow(TrendDirection direction, bool showLabel, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pattern-trend-arrow"));
    const QRgb color = colorFor(direction, tokens::schemeOf(parent ? parent : this));
    // Set whether or not the label is shown, so assistive tools can still tell the direction from
    // the glyph alone.
    setAccessibleName(AppLocalizations::of(this).patternTrendSemantics(wordFor(direction)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new TrendGlyph(direction, color, 16, this));
    if (showLabel) {
        auto* word = new TvText({.text = wordFor(direction),
                                 .style = {tokens::kFamilyInter, 13, 600},
                                 .color = fixedColor(color)},
                                this);
        word->setObjectName(QStringLiteral("pattern-trend-word"));
        row->addWidget(word);
    }
}

WordPillChip::WordPillChip(const QString& label, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("word-pill-chip"));
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // An empty callback is not connected, since calling an empty std::function throws.
    if (onTap) connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
}

QSize WordPillChip::sizeHint() const {
    // Must be the font paintEvent draws with, or the measured width no longer fits the text. The
    // 28 px leave 14 px on each side of the centred label.
    const QFontMetrics fm(tokens::TvTextStyle{tokens::kFamilyInter, 14, 600}.font());
    return {fm.horizontalAdvance(text()) + 28, 32};
}

void WordPillChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const tokens::TvColorScheme& s = tokens::schemeOf(this);
    // The half-pixel inset keeps the 1 px border, centred on the path, inside the widget. A 32 px
    // high chip gets a 31 px outline and a radius of 15.5, which makes the ends full half circles.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = QColor::fromRgba(s.surfaceContainerHighest ? s.surfaceContainerHighest : s.surface);
    if (isDown()) fill = fill.darker(108);
    p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(QColor::fromRgba(s.onSurface));
    p.setFont(tokens::TvTextStyle{tokens::kFamilyInter, 14, 600}.font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace tarvello::app
