#pragma once

// Where a pattern or a word's errors are heading: the rule that reads a trend from daily error
// counts, the arrow that shows it, and the pill-shaped word chip of the training review.

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

#include "engine/takes/pattern_terms.hpp"
#include "tv_design_tokens/tv_theme.hpp"

namespace tarvello::app {

// "TrendDirection.improving", ...
QString toString(TrendDirection direction);

// Counts oldest first: the mean of the later half against the earlier half, 0.5 either way flat.
TrendDirection trendFromErrorCounts(const QList<int>& counts);

// A rising, level or wavy glyph in a box of `size`.
class TrendGlyph final : public QWidget {
  public:
    TrendGlyph(TrendDirection direction, QRgb color, int size, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    TrendDirection direction_;
    QRgb color_;
};

class PatternTrendArrow final : public QWidget {
  public:
    PatternTrendArrow(TrendDirection direction, bool showLabel, QWidget* parent = nullptr);
    static QRgb colorFor(TrendDirection direction, const tokens::TvColorScheme& scheme);
    // "good", "average" or "slipping" (fixed English words).
    static QString wordFor(TrendDirection direction);
};

// A word in a fully rounded pill that reacts to taps.
class WordPillChip final : public QAbstractButton {
  public:
    WordPillChip(const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace tarvello::app
