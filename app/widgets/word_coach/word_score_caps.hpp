#pragma once

// Why a word's score was held down, as a row of pills (one per active cap of its breakdown), and
// the coached word itself drawn large with its stress strip.

#include <QAbstractButton>
#include <QWidget>

#include <optional>

#include "engine/scoring/word_pronunciation_score.hpp"
#include "engine/word_coach/word_coach_data.hpp"

namespace tarvello::app {

class CapChip final : public QWidget {
  public:
    CapChip(WordScoreCap cap, bool compareHint, QWidget* parent = nullptr);
    QString label() const { return label_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    WordScoreCap cap_;
    QString label_;
};

class WordScoreCapsRow final : public QWidget {
  public:
    struct Config {
        std::optional<WordPronunciationScoreBreakdown> breakdown;
        bool stacked = false;
        bool compareHint = false;
    };
    explicit WordScoreCapsRow(Config config, QWidget* parent = nullptr);
    QList<CapChip*> chips() const { return chips_; }

  private:
    QList<CapChip*> chips_;
};

// The word in the heavy display face, with its stress accent strip when the word has a stressed
// syllable to show (never for Mandarin).
class WordCoachHeaderWord final : public QWidget {
  public:
    WordCoachHeaderWord(WordCoachDataPtr data, double scale = 1.0, QWidget* parent = nullptr);
    // The accent strip, or none.
    QWidget* strip() const { return strip_; }

  private:
    QWidget* strip_ = nullptr;
};

}  // namespace tarvello::app
