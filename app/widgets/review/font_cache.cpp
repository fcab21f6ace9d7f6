#include "widgets/review/font_cache.hpp"

#include <QPainter>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace tarvello::app {

double CachedFont::width(const QString& text) const {
    if (const auto it = widths_.constFind(text); it != widths_.constEnd()) return *it;
    if (widths_.size() > 20000) widths_.clear();
    const double w = metrics.horizontalAdvance(text);
    widths_.insert(text, w);
    return w;
}

const QStaticText& CachedFont::staticText(const QString& text) const {
    if (const auto it = texts_.constFind(text); it != texts_.constEnd()) return *it;
    if (texts_.size() > 4000) texts_.clear();
    QStaticText t(text);
    t.setTextFormat(Qt::PlainText);
    t.prepare(QTransform(), font);
    return *texts_.insert(text, std::move(t));
}

std::shared_ptr<const QTextLayout> CachedFont::layout(const QString& text) const {
    if (const auto it = layouts_.constFind(text); it != layouts_.constEnd()) return *it;
    // A few long takes' worth of runs; emptied rather than aged, as the other caches here.
    if (layouts_.size() > 4000) layouts_.clear();
    auto made = std::make_shared<QTextLayout>(text, font);
    made->setCacheEnabled(true);
    made->beginLayout();
    made->createLine();
    made->endLayout();
    return *layouts_.insert(text, std::move(made));
}

double CachedFont::layoutWidth(const QString& text) const {
    const auto made = layout(text);
    return made->lineCount() > 0 ? made->lineAt(0).horizontalAdvance() : 0;
}

namespace {

// A character whose shaping depends on its neighbours only through pair kerning.
bool pairShaped(QChar c) {
    if (c == u' ') return true;  // the phonemes' separator
    if (c.isSurrogate() || c.isNonCharacter() || c.isSpace() || c.unicode() < 0x20) return false;
    switch (c.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format:
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
    }
    switch (c.script()) {
        case QChar::Script_Latin:
        case QChar::Script_Greek:
        case QChar::Script_Cyrillic:
        case QChar::Script_Common:
            return true;
        default:
            return false;
    }
}

}  // namespace

const CachedFont::Glyph& CachedFont::glyph(QChar c) const {
    // Latin, IPA and the spacing modifiers, the characters of nearly every word and line, in a
    // table: a long take's first paint looks up thousands of them.
    if (c.unicode() < kTableGlyphs) {
        if (lowGlyphs_.empty()) lowGlyphs_.resize(kTableGlyphs);
        std::optional<Glyph>& slot = lowGlyphs_[c.unicode()];
        if (!slot) slot = makeGlyph(c);
        return *slot;
    }
    if (const auto it = glyphs_.constFind(c.unicode()); it != glyphs_.constEnd()) return *it;
    if (glyphs_.size() > 4000) glyphs_.clear();
    return *glyphs_.insert(c.unicode(), makeGlyph(c));
}

CachedFont::Glyph CachedFont::makeGlyph(QChar c) const {
    QTextLayout made(QString(c), font);
    made.beginLayout();
    const QTextLine line = made.createLine();
    made.endLayout();
    Glyph g;
    if (line.isValid()) {
        g.advance = line.horizontalAdvance();
        g.ascent = line.ascent();
        const QList<QGlyphRun> runs = made.glyphRuns();
        if (runs.size() == 1 && runs[0].glyphIndexes().size() == 1 && runs[0].positions()[0].x() == 0) {
            g.single = true;
            g.index = runs[0].glyphIndexes()[0];
            g.font = runs[0].rawFont();
        }
    }
    return g;
}

std::optional<double> CachedFont::kerning(QChar a, QChar b) const {
    const quint32 key = (quint32(a.unicode()) << 16) | b.unicode();
    if (const auto it = pairKerning_.constFind(key); it != pairKerning_.constEnd()) return *it;
    if (pairKerning_.size() > 20000) pairKerning_.clear();
    const Glyph ga = glyph(a), gb = glyph(b);
    QTextLayout made(QString(a) + b, font);
    made.beginLayout();
    const QTextLine line = made.createLine();
    made.endLayout();
    std::optional<double> k;
    // A pair shaped into other glyphs than its two characters' own (a ligature) is not their sum.
    QList<std::pair<quint32, QRawFont>> shaped;
    for (const QGlyphRun& run : made.glyphRuns())
        for (const quint32 index : run.glyphIndexes()) shaped.append({index, run.rawFont()});
    // The runs come by font, not in the text's order.
    const auto is = [](const std::pair<quint32, QRawFont>& s, const Glyph& g) {
        return s.first == g.index && s.second == g.font;
    };
    const bool apart = ga.single && gb.single && shaped.size() == 2 &&
                       ((is(shaped[0], ga) && is(shaped[1], gb)) || (is(shaped[0], gb) && is(shaped[1], ga)));
    if (line.isValid() && apart) k = line.horizontalAdvance() - ga.advance - gb.advance;
    return *pairKerning_.insert(key, k);
}

double CachedFont::advance(const QString& text) const {
    if (text.isEmpty()) return 0;
    // A take repeats its words: each is summed once.
    if (advances_.size() > 20000 && !advances_.contains(text)) advances_.clear();
    if (advances_.capacity() < 20480) advances_.reserve(20480);
    // One look-up, found or made: nothing below adds to this table.
    const qsizetype had = advances_.size();
    double& slot = advances_[text];
    if (advances_.size() == had) return slot;
    // Summed without placing the glyphs: the flow measures every word, but few are drawn.
    std::optional<double> w;
    if (text.size() <= 64 && std::all_of(text.begin(), text.end(), pairShaped)) {
        w = 0.0;
        for (qsizetype i = 0; i < text.size() && w; ++i) {
            // The pair first: it may look glyphs up, which can move the one held below.
            const std::optional<double> k = i > 0 ? kerning(text[i - 1], text[i]) : 0.0;
            const Glyph& g = glyph(text[i]);
            if (!g.single || !k)
                w.reset();
            else
                *w += *k + g.advance;
        }
    }
    slot = w ? *w : layoutWidth(text);
    return slot;
}

std::shared_ptr<const CachedFont::Composed> CachedFont::composed(const QString& text) const {
    if (const auto it = composed_.constFind(text); it != composed_.constEnd()) return *it;
    // Sized once for all it holds, so a long take's first paint does not grow it step by step.
    if (composed_.size() > 4000) composed_.clear();
    if (composed_.capacity() < 4096) composed_.reserve(4096);
    std::shared_ptr<Composed> made;
    if (!text.isEmpty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), pairShaped)) {
        made = std::make_shared<Composed>();
        QList<quint32> indexes;
        QList<QPointF> positions;
        QRawFont raw;
        // A stretch of one font is one glyph run.
        auto close = [&] {
            if (indexes.isEmpty()) return;
            QGlyphRun run;
            run.setRawFont(raw);
            run.setGlyphIndexes(indexes);
            run.setPositions(positions);
            made->glyphs.append(std::move(run));
            indexes.clear();
            positions.clear();
        };
        made->edges.reserve(text.size() + 1);
        indexes.reserve(text.size());
        positions.reserve(text.size());
        double x = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            std::optional<double> k = 0.0;
            if (i > 0) k = kerning(text[i - 1], text[i]);
            const Glyph& g = glyph(text[i]);  // after the pair, as in `advance`
            if (!g.single || !k) {
                made.reset();
                break;
            }
            if (i > 0 && !(g.font == raw)) close();
            raw = g.font;
            indexes.append(g.index);
            positions.append(QPointF(x + *k, 0));
            made->edges.append(x + *k);
            made->ascent = std::max(made->ascent, g.ascent);
            // Summed as `advance` sums it, so the text's end is its advance to the last bit.
            x += *k + g.advance;
        }
        if (made) {
            close();
            made->edges.append(x);
        }
    }
    return *composed_.insert(text, std::move(made));
}

void CachedFont::draw(QPainter& painter, QPointF topLeft, const QString& text) const {
    draw(painter, topLeft, text, composed(text).get());
}

void CachedFont::draw(QPainter& painter, QPointF topLeft, const QString& text, const Composed* c) const {
    if (c) {
        for (const QGlyphRun& run : c->glyphs) painter.drawGlyphRun(topLeft + QPointF(0, c->ascent), run);
    } else {
        layout(text)->draw(&painter, topLeft);
    }
}

const CachedFont& cachedFont(const tokens::TvTextStyle& style) {
    // Few styles are ever in use at once; a short list searched in order is enough. Entries
    // live as long as the process: a painter holds one while it looks up the next.
    static std::vector<std::pair<tokens::TvTextStyle, std::unique_ptr<CachedFont>>> cache;
    for (const auto& [key, font] : cache)
        if (key == style) return *font;
    QFont font = style.font();
    cache.emplace_back(style, std::make_unique<CachedFont>(font));
    return *cache.back().second;
}

}  // namespace tarvello::app
