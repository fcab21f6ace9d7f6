#pragma once

// The practised word or phrase in large type with its stress line above it, the target and heard
// IPA under it, and a notice when the take was silent, too loud or too quiet. A short phrase on a
// narrow window is shrunk onto one line; anything else wraps (4 lines for a phrase, 2 for a word).

#include <QWidget>

#include <optional>

#include "engine/scoring/recording_quality.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "widgets/context/mic_picker.hpp"

class QVBoxLayout;

namespace tarvello::app {

class PracticeIpaLines;
class SettingsStore;
class StressAccentOverlay;
class WindowWidthWatcher;

// Centred text that either shrinks onto one line or wraps to a line limit with an ellipsis.
class PracticeWordText final : public QWidget {
  public:
    struct Config {
        QString text;
        tokens::TvTextStyle style;
        bool scaleToOneLine = false;
        int maxLines = 0;  // 0: any number, no ellipsis
    };
    explicit PracticeWordText(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    // The lines the text takes at `width` (1 when it shrinks onto one line).
    int lineCountAt(int width) const;
    // The factor the font is shrunk by at `width` (1 when it fits or wraps).
    double scaleAt(int width) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    struct Laid {
        QStringList lines;
        double scale = 1;
    };
    Laid layoutAt(int width) const;
    Config config_;
    QFont font_;
};

class PracticeWordHeader final : public QWidget {
  public:
    struct Config {
        QString word;
        QString targetIpa;
        std::optional<QString> heardIpa;
        std::optional<QString> locale;  // given: heard IPA as decoder evidence, compared in it
        RecordingQuality recordingQuality = RecordingQuality::ok;
        QString contentKey;
        bool showStress = false;
        bool dense = false;
        std::optional<double> fontSize;  // fixed: no automatic size and no line limit
        // The silent notice's microphone picker.
        SettingsStore* settings = nullptr;
        MicDevicesEnv devices;
    };
    // The display face of practised words: Geist, weight 800, line height 1.05.
    static tokens::TvTextStyle wordStyleFor(double fontSize);
    // 40 expanded; a word 34 otherwise; a phrase 22 (18 dense) otherwise, 28 when dense and expanded.
    static double fontSizeFor(const QString& word, bool expanded, bool dense);

    explicit PracticeWordHeader(Config config, QWidget* parent = nullptr);
    ~PracticeWordHeader() override;
    const Config& config() const { return config_; }
    double fontSize() const { return fontSize_; }
    QString shownHeardIpa() const { return shownHeard_; }
    PracticeWordText* wordText() const { return word_; }
    StressAccentOverlay* stressLine() const { return stress_; }
    PracticeIpaLines* ipaLines() const { return ipa_; }

  private:
    void build();
    Config config_;
    QVBoxLayout* column_;
    WindowWidthWatcher* watcher_ = nullptr;
    bool expanded_ = true;
    double fontSize_ = 40;
    QString shownHeard_;
    PracticeWordText* word_ = nullptr;
    StressAccentOverlay* stress_ = nullptr;
    PracticeIpaLines* ipa_ = nullptr;
};

}  // namespace tarvello::app
