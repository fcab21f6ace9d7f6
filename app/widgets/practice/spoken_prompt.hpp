#pragma once

// A prompt text at the largest font size that fits: up to 64 (52 below 840 of window
// width), stepping down by 2 to at least 22, within a box of a third of the window's
// height (160 to 340). Also the toggle of "Autoplay my take".

#include <QAbstractButton>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "util/core/subscription.hpp"

class QVBoxLayout;

namespace tarvello::app {

class SettingsStore;

using PromptStyleFor = std::function<QFont(double fontSize)>;

// The first of `largest`, largest − 2, … above 22 at which `text`, laid out centred at
// `availableWidth`, is no taller than `largestTextHeight`; else 22. The largest size for
// a blank text or an unusable width. `textScale` multiplies the font size as laid out.
double fittedFontSize(const PromptStyleFor& styleFor, const QString& text, double textScale, double largest,
                      double largestTextHeight, double availableWidth);

class SpokenPrompt final : public QWidget {
  public:
    static constexpr double kMinFontSize = 22;
    struct Metrics {
        double minHeight = 160;
        double largestFontSize = 52;
        double largestTextHeight = 104;
        bool operator==(const Metrics&) const = default;
    };
    struct Config {
        QString text;
        PromptStyleFor styleFor;
        // The view that shows the text at a font size (a label by default).
        std::function<QWidget*(QWidget* parent, double fontSize)> builder;
        double minFontSize = kMinFontSize;
        double textScale = 1;
    };
    // For a window of `windowSize`: compact below 600, medium below 840, else expanded.
    static Metrics metricsFor(QSizeF windowSize);
    static Metrics metricsFor(const QWidget* widget);

    explicit SpokenPrompt(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    double fontSize() const { return fontSize_; }
    QWidget* content() const { return content_; }

  protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

  private:
    void refit(bool force);
    Config config_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    double fontSize_ = -1;
};

// The "Autoplay my take" toggle of `settings.practiceAutoplayMine`; takes no space
// without a settings store.
class AutoplayMineToggle final : public QAbstractButton {
  public:
    explicit AutoplayMineToggle(SettingsStore* settings, QWidget* parent = nullptr);
    bool value() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {}
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;

  private:
    void refresh();
    SettingsStore* settings_;
    Subscription valueSub_;
};

}  // namespace tarvello::app
