#pragma once

// The IPA under a practised word: the target line labelled TARGET over the heard line labelled
// YOU, the differing phones marked; and the plain two-line comparison a practice session shows
// when it has no phoneme analysis.

#include <QWidget>

#include "widgets/review/phonetic_lines.hpp"

namespace tarvello::app {

class TvText;

// A practice IPA line: monospace 16, extra-bold, tokens between "/" (or "/—/" without tokens),
// centred lines that break between phonemes to fit, in the display rules of `languageCode`.
PhoneticDiffLineConfig practiceIpaLine(std::vector<PhonemeToken> tokens, const QString& languageCode,
                                       const PhoneticColorRow& tones, QRgb stressMark);

// A label as wide as its text, then the line; the row carries the tooltip, which a tap dismisses.
class PracticeLabeledIpaRow final : public QWidget {
  public:
    PracticeLabeledIpaRow(const QString& label, const QString& tooltip, PhoneticDiffLineConfig line,
                          const QString& key, QWidget* parent = nullptr);
    PhoneticDiffLine* line() const { return line_; }
    // The label's column at least `width` wide, so rows stacked together start their lines at one x.
    void alignLabel(int width);
    int labelWidth() const;

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    TvText* label_;
    PhoneticDiffLine* line_;
};

class PracticeIpaLines final : public QWidget {
  public:
    struct Config {
        QString expectedIpa;
        QString heardIpa;
        QString languageCode;
        bool operator==(const Config&) const = default;
    };
    explicit PracticeIpaLines(Config config, QWidget* parent = nullptr);
    PhoneticDiffLine* expectedLine() const { return expected_; }
    PhoneticDiffLine* heardLine() const { return heard_; }  // null without heard IPA

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void build();
    Config config_;
    PhoneticDiffLine* expected_ = nullptr;
    PhoneticDiffLine* heard_ = nullptr;
};

// TARGET /…/ over YOU /…/ (the heard side in the off band's colour), "—" for a blank side.
class PracticeIpaCompare final : public QWidget {
  public:
    struct Config {
        QString expectedIpa;
        QString heardIpa;
        QString languageCode;
    };
    explicit PracticeIpaCompare(Config config, QWidget* parent = nullptr);
    QString expectedText() const;
    QString heardText() const;

  private:
    QString expected_, heard_;
};

}  // namespace tarvello::app
