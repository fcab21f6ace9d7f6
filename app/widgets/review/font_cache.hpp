#pragma once

// Fonts and their metrics by text style, made once per process: a long transcript measures
// and draws thousands of small texts in a handful of styles, and resolving a font from its
// families is what such a text costs most. UI thread only.

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QStaticText>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <vector>

#include "tv_design_tokens/tv_theme.hpp"

class QPainter;

namespace tarvello::app {

struct CachedFont {
    explicit CachedFont(const QFont& f)
        : font(f), metrics(f), height(metrics.height()), ascent(metrics.ascent()) {}
    QFont font;
    QFontMetricsF metrics;
    // The metrics' line height and ascent, asked for by every word and line painted.
    double height;
    double ascent;
    // The advance of a text, remembered: scores, punctuation and the words a take repeats.
    double width(const QString& text) const;
    // The text shaped once for drawing in this font: scores, punctuation and marks repeat.
    const QStaticText& staticText(const QString& text) const;

    // The text shaped once as one line in this font, its glyphs kept: a take's phonetic runs
    // are shaped again each time its transcript is rebuilt (a new width, the take reopened).
    // Shared, so a caller keeps its layouts while the cache is emptied.
    std::shared_ptr<const QTextLayout> layout(const QString& text) const;
    // The advance of the text as `layout` shapes it: a word measured for the flow and then
    // painted (and its stress marks placed) is shaped once.
    double layoutWidth(const QString& text) const;
    // The advance `layoutWidth` gives, without shaping the whole text where that can be
    // helped: a word of a script shaped by pair kerning alone (Latin, Greek, Cyrillic) is the
    // sum of its characters' shaped advances and of its neighbour pairs' kerning, each shaped
    // once per font; a take's words share few pairs. Other text is shaped whole. A long
    // transcript measures every word for its flow but paints only the few on screen.
    double advance(const QString& text) const;

    // The text's glyphs placed as `layout` places them, put together from each character's
    // glyph and each neighbour pair's kerning (as `advance` sums them), without shaping the
    // text: a long take's first paint draws dozens of words and phonetic runs never shaped
    // before. `edges` are the characters' left edges and the text's end (as the shaped line's
    // cursor positions). None where the text is not of such a script or a pair forms another
    // glyph than its characters' own: draw `layout` then.
    struct Composed {
        // One run per font (IPA falls back from a line's font), placed from the baseline's start.
        QList<QGlyphRun> glyphs;
        QList<double> edges;
        double ascent = 0;  // the shaped line's
    };
    std::shared_ptr<const Composed> composed(const QString& text) const;
    // Draws the text with its top-left corner at `topLeft`, as `layout(text)->draw` does.
    void draw(QPainter& painter, QPointF topLeft, const QString& text) const;
    // The same with the text's `composed` glyphs already at hand (none: shaped).
    void draw(QPainter& painter, QPointF topLeft, const QString& text, const Composed* composed) const;

  private:
    struct Glyph {
        quint32 index = 0;
        double advance = 0;
        double ascent = 0;
        QRawFont font;
        bool single = false;  // one glyph of one font
    };
    // Valid until the next look-up of a glyph.
    const Glyph& glyph(QChar c) const;
    Glyph makeGlyph(QChar c) const;
    static constexpr char16_t kTableGlyphs = 0x300;
    mutable std::vector<std::optional<Glyph>> lowGlyphs_;
    // The pair's kerning; none where the pair is not the two glyphs drawn apart.
    std::optional<double> kerning(QChar a, QChar b) const;
    mutable QHash<QString, double> advances_;
    mutable QHash<char16_t, Glyph> glyphs_;
    mutable QHash<quint32, std::optional<double>> pairKerning_;
    mutable QHash<QString, std::shared_ptr<const Composed>> composed_;
    mutable QHash<QString, double> widths_;
    mutable QHash<QString, QStaticText> texts_;
    mutable QHash<QString, std::shared_ptr<const QTextLayout>> layouts_;
};

const CachedFont& cachedFont(const tokens::TvTextStyle& style);

}  // namespace tarvello::app
