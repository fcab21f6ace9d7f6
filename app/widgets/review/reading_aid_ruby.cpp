#include "widgets/review/reading_aid_ruby.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>

#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/review/font_cache.hpp"

namespace tarvello::app {

using tokens::TvTextStyle;

TvTextStyle readingAidStyle(double size) {
    return TvTextStyle{tokens::kFamilyMono, size, 600, 0, 1.3, {}};
}

RubyMetrics rubyMetrics(double baseSize, double readingScale, double maxReadingSize) {
    const double base = baseSize > 0 ? baseSize : 14;
    const double size = std::clamp(base * readingScale, 9.0, std::max(9.0, maxReadingSize));
    return {size, size * 1.35};
}

bool usesDenseSymbolScript(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        if ((c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F) ||
            (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0xAC00 && c <= 0xD7AF))
            return true;
    }
    return false;
}

bool hasGloss(const ReadingAidTokens& tokens) {
    return std::any_of(tokens.begin(), tokens.end(),
                       [](const ReadingAidToken& t) { return !t.reading.isEmpty(); });
}

QString sourceOf(const ReadingAidTokens& tokens) {
    QString s;
    for (const ReadingAidToken& t : tokens) s += t.text;
    return s;
}

std::optional<ReadingAidTokens> lexicalReadingAid(const ReadingAidTokens& tokens, const QString& core) {
    if (tokens.isEmpty() || core.isEmpty()) return std::nullopt;
    qsizetype left = core.size();
    ReadingAidTokens out;
    for (const ReadingAidToken& t : tokens) {
        if (left <= 0) break;
        if (t.text.size() <= left) {
            out.append(t);
            left -= t.text.size();
            continue;
        }
        out.append(ReadingAidToken{t.text.left(left), QString(), false, {}});
        break;
    }
    return out;
}

RubyLayout layoutRuby(const ReadingAidTokens& tokens, const TvTextStyle& base, double readingScale,
                      double maxReadingSize) {
    RubyLayout l;
    const RubyMetrics m = rubyMetrics(base.size, readingScale, maxReadingSize);
    l.readingRow = m.readingRowHeight;
    l.baseFont = base.font();
    l.denseFont = base.withSize((base.size > 0 ? base.size : 14) * 1.3).font();
    l.readingFont = readingAidStyle(m.readingSize).font();
    const QFontMetricsF baseFm(l.baseFont), denseFm(l.denseFont), readingFm(l.readingFont);
    bool anyDense = false;
    double x = 0;
    for (const ReadingAidToken& t : tokens) {
        RubyColumn c;
        c.text = t.text;
        c.x = x;
        if (t.text.trimmed().isEmpty()) {
            c.inlineText = true;
            c.width = baseFm.horizontalAdvance(t.text);
        } else {
            c.reading = t.reading;
            c.dense = usesDenseSymbolScript(t.text);
            anyDense = anyDense || c.dense;
            const double textWidth =
                (c.dense ? denseFm : baseFm).horizontalAdvance(t.text) + (c.dense ? 4 : 0);
            c.width = std::max(textWidth, t.reading.isEmpty() ? 0.0 : readingFm.horizontalAdvance(t.reading));
        }
        x += c.width;
        l.columns.append(c);
    }
    l.width = x;
    l.textLineHeight = (anyDense ? base.size * 1.3 : base.size) * base.height;
    l.height = l.readingRow + l.textLineHeight;
    return l;
}

void paintRuby(QPainter& painter, const QPointF& topLeft, const RubyLayout& l, const QColor& textColor,
               const QColor& readingColor) {
    const QFontMetricsF baseFm(l.baseFont), denseFm(l.denseFont);
    // One baseline for every column, as tall as the tallest text.
    const double ascent = std::max(baseFm.ascent(), denseFm.ascent());
    const double baseline =
        topLeft.y() + l.readingRow + (l.textLineHeight - (ascent + baseFm.descent())) / 2 + ascent;
    for (const RubyColumn& c : l.columns) {
        const QFontMetricsF& fm = c.dense ? denseFm : baseFm;
        const double textWidth = fm.horizontalAdvance(c.text);
        painter.setPen(textColor);
        painter.setFont(c.dense ? l.denseFont : l.baseFont);
        painter.drawText(QPointF(topLeft.x() + c.x + (c.width - textWidth) / 2, baseline), c.text);
        if (c.reading.isEmpty()) continue;
        painter.setFont(l.readingFont);
        painter.setPen(readingColor);
        const QRectF row(topLeft.x() + c.x, topLeft.y(), c.width, l.readingRow);
        painter.drawText(row, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, c.reading);
    }
}

ReadingAidRuby::ReadingAidRuby(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    layout_ = layoutRuby(config_.tokens, config_.style, config_.readingScale, config_.maxReadingSize);
    setAccessibleName(config_.accessibleLabel.isEmpty() ? sourceOf(config_.tokens) : config_.accessibleLabel);
}

QSize ReadingAidRuby::sizeHint() const {
    return QSize(int(std::ceil(layout_.width)), int(std::ceil(layout_.height)));
}

void ReadingAidRuby::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const tokens::TvColorScheme& s = tokens::schemeOf(this);
    const QColor text = QColor::fromRgba(config_.textColor.value_or(s.onSurface));
    QColor reading = config_.readingColor ? QColor::fromRgba(*config_.readingColor) : text;
    if (!config_.readingColor) reading.setAlphaF(0.7f);
    if (!hasGloss(config_.tokens)) {
        p.setFont(layout_.baseFont);
        p.setPen(text);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignBottom, sourceOf(config_.tokens));
        return;
    }
    paintRuby(p, QPointF(0, 0), layout_, text, reading);
}

TvTextStyle stressMarkStyle(const TvTextStyle& wordStyle) {
    TvTextStyle s = wordStyle;
    s.size = (wordStyle.size > 0 ? wordStyle.size : 16) * 0.65;
    s.weight = 900;
    s.height = 1.0;
    s.letterSpacing = 0;
    return s;
}

namespace {
double lineLetterCentre(const QTextLine& line, int index) {
    return (line.cursorToX(index) + line.cursorToX(index + 1)) / 2;
}
}  // namespace

std::optional<double> letterCentre(const QString& text, const QFont& font, int index) {
    if (index < 0 || index >= text.size()) return std::nullopt;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return std::nullopt;
    return lineLetterCentre(line, index);
}

QList<std::pair<double, QRgb>> stressMarkPositions(const QString& text, const TvTextStyle& style,
                                                   double stripWidth, std::optional<int> target,
                                                   std::optional<int> heard, QRgb targetColor) {
    QList<std::pair<double, QRgb>> out;
    const auto inside = [&](std::optional<int> i) { return i && *i >= 0 && *i < text.size(); };
    if (text.isEmpty() || (!inside(target) && !inside(heard))) return out;
    const CachedFont& word = cachedFont(style);
    const double markWidth = cachedFont(stressMarkStyle(style)).width(QStringLiteral("ˈ"));
    // The word's glyphs as it is measured and drawn serve both marks; a word of another script
    // is shaped.
    std::function<double(int)> centre;
    double width = 0;
    std::shared_ptr<const QTextLayout> layout;
    if (const auto composed = word.composed(text)) {
        width = composed->edges.back();
        centre = [composed](int i) { return (composed->edges[i] + composed->edges[i + 1]) / 2; };
    } else {
        layout = word.layout(text);
        if (layout->lineCount() == 0) return out;
        width = layout->lineAt(0).horizontalAdvance();
        centre = [&layout](int i) { return lineLetterCentre(layout->lineAt(0), i); };
    }
    const double offset = (stripWidth - width) / 2;
    auto at = [&](std::optional<int> i, QRgb color) {
        if (inside(i)) out.append({offset + centre(*i) - markWidth / 2, color});
    };
    at(heard, 0xFFFF5B5B);
    at(target, targetColor);
    return out;
}

void paintStressMarks(QPainter& painter, const QRectF& strip, const QString& text, const TvTextStyle& style,
                      std::optional<int> targetIndex, std::optional<int> heardIndex, QRgb targetColor) {
    paintStressMarkList(
        painter, strip, style,
        stressMarkPositions(text, style, strip.width(), targetIndex, heardIndex, targetColor));
}

void paintStressMarkList(QPainter& painter, const QRectF& strip, const TvTextStyle& style,
                         const QList<std::pair<double, QRgb>>& marks) {
    if (marks.isEmpty()) return;
    const CachedFont& mark = cachedFont(stressMarkStyle(style));
    const QString glyph = QStringLiteral("ˈ");
    for (const auto& [x, color] : marks) {
        painter.setPen(QColor::fromRgba(color));
        // Placed by its top edge, so the baseline sits at bottom − height + ascent; drawn from
        // the cached glyph (a static text costs several times as much to draw).
        mark.draw(painter, QPointF(strip.left() + x, strip.bottom() - mark.height), glyph);
    }
}

StressAccentOverlay::StressAccentOverlay(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {}

QSize StressAccentOverlay::sizeHint() const {
    if (!config_.targetIndex && !config_.heardIndex && !config_.reserve) return QSize(0, 0);
    const double w =
        config_.text.isEmpty() ? 0 : QFontMetricsF(config_.style.font()).horizontalAdvance(config_.text);
    return QSize(int(std::ceil(w)), int(std::ceil(config_.height)));
}

QList<std::pair<double, QRgb>> StressAccentOverlay::marks() const {
    return stressMarkPositions(config_.text, config_.style, sizeHint().width(), config_.targetIndex,
                               config_.heardIndex, config_.targetColor.value_or(0xFF16D488));
}

void StressAccentOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintStressMarks(p, rect(), config_.text, config_.style, config_.targetIndex, config_.heardIndex,
                     config_.targetColor.value_or(0xFF16D488));
}

}  // namespace tarvello::app
