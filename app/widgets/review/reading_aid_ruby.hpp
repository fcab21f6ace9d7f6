#pragma once

// Text with its pronunciation printed above it (pinyin over Chinese characters, furigana
// over kanji), and the stress marks over a written word's letters.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "reading_aid/reading_aid.hpp"
#include "tv_design_tokens/tv_theme.hpp"

class QPainter;

namespace tarvello::app {

tokens::TvTextStyle readingAidStyle(double size);

// Reading size = base size (14 when none) × scale, clamped to 9..maximum; its row is 1.35 × as high.
struct RubyMetrics {
    double readingSize = 0;
    double readingRowHeight = 0;
};
RubyMetrics rubyMetrics(double baseSize, double readingScale = 0.55, double maxReadingSize = 13);

// CJK, Hangul and kana: such a token is set 1.3 × larger and padded 2 on each side.
bool usesDenseSymbolScript(const QString& text);

bool hasGloss(const ReadingAidTokens& tokens);
QString sourceOf(const ReadingAidTokens& tokens);

// The tokens cut to the first `core.size()` UTF-16 units; a token that straddles the end
// keeps only its part inside and loses its reading. None for no tokens or an empty core.
std::optional<ReadingAidTokens> lexicalReadingAid(const ReadingAidTokens& tokens, const QString& core);

// The columns of a ruby text: each token's box with its reading above it.
struct RubyColumn {
    QString text;
    QString reading;
    double x = 0;
    double width = 0;
    bool dense = false;
    bool inlineText = false;  // whitespace, set inline in the base style
};
struct RubyLayout {
    QList<RubyColumn> columns;
    double width = 0;
    double height = 0;  // reading row + text line
    double readingRow = 0;
    QFont baseFont;
    QFont denseFont;
    QFont readingFont;
    double textLineHeight = 0;
};
RubyLayout layoutRuby(const ReadingAidTokens& tokens, const tokens::TvTextStyle& base,
                      double readingScale = 0.55, double maxReadingSize = 13);
void paintRuby(QPainter& painter, const QPointF& topLeft, const RubyLayout& layout, const QColor& textColor,
               const QColor& readingColor);

class ReadingAidRuby final : public QWidget {
  public:
    struct Config {
        ReadingAidTokens tokens;
        tokens::TvTextStyle style;
        std::optional<QRgb> readingColor;  // default: the text colour at 70 %
        std::optional<QRgb> textColor;     // default: the theme's on-surface
        QString accessibleLabel;
        double readingScale = 0.55;
        double maxReadingSize = 13;
    };
    explicit ReadingAidRuby(Config config, QWidget* parent = nullptr);
    const RubyLayout& rubyLayout() const { return layout_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
    RubyLayout layout_;
};

// The "ˈ" mark over a letter: the style's size (16 when none) × 0.65, weight 900.
tokens::TvTextStyle stressMarkStyle(const tokens::TvTextStyle& wordStyle);
// The middle of letter i of `text` laid out in `font`, or none outside the text.
std::optional<double> letterCentre(const QString& text, const QFont& font, int index);

class StressAccentOverlay final : public QWidget {
  public:
    struct Config {
        QString text;
        tokens::TvTextStyle style;
        std::optional<int> targetIndex;
        std::optional<int> heardIndex;
        bool reserve = false;
        std::optional<QRgb> targetColor;  // default green
        double height = 14;
    };
    explicit StressAccentOverlay(Config config, QWidget* parent = nullptr);
    // No mark and no reserve: the overlay takes no space.
    QSize sizeHint() const override;
    // The marks it paints: (x of the mark's left edge, colour), heard first.
    QList<std::pair<double, QRgb>> marks() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
};

// The left edge and colour of each mark over a word centred in a strip `stripWidth` wide,
// the heard mark first so that the target mark covers it.
QList<std::pair<double, QRgb>> stressMarkPositions(const QString& text, const tokens::TvTextStyle& style,
                                                   double stripWidth, std::optional<int> targetIndex,
                                                   std::optional<int> heardIndex, QRgb targetColor);
void paintStressMarkList(QPainter& painter, const QRectF& strip, const tokens::TvTextStyle& style,
                         const QList<std::pair<double, QRgb>>& marks);
// Paints the stress marks of a word centred in a strip.
void paintStressMarks(QPainter& painter, const QRectF& strip, const QString& text,
                      const tokens::TvTextStyle& style, std::optional<int> targetIndex,
                      std::optional<int> heardIndex, QRgb targetColor);

}  // namespace tarvello::app
