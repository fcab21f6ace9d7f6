#pragma once

// The small shared pieces every practice screen records with: the record and stop
// buttons, the row of buttons a take's phase calls for, and the delayed "Preparing
// microphone…" line. They keep no take state; callers pass callbacks, labels and a key
// prefix ("practice" on the practice screens, "repair" in the word coach's panel).

#include "util/core/clock.hpp"
#include "util/core/subscription.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace tarvello::app {

// The phase of one take.
enum class PracticeRecordPhase { prompt, starting, recording, analyzing, result, error };

// A take is on its way: the microphone opening, recording, or the analysis running.
constexpr bool isPracticeTakeBusy(PracticeRecordPhase p) {
    return p == PracticeRecordPhase::starting || p == PracticeRecordPhase::recording ||
           p == PracticeRecordPhase::analyzing;
}
const char* practiceRecordPhaseName(PracticeRecordPhase phase);

enum class PracticeGlyph { mic, stop, headphones };
void paintPracticeGlyph(QPainter& painter, PracticeGlyph glyph, const QRectF& box, const QColor& color);

// A filled pill with a glyph and a one-line label (cut with an ellipsis).
class PracticeTakeButton : public QAbstractButton {
  public:
    struct Config {
        std::function<void()> onPressed;  // none: disabled
        QString label;
        bool compact = false;  // at least 48 high and narrow; else 52 high and full width
    };
    PracticeTakeButton(PracticeGlyph glyph, Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    const Config& config() const { return config_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    virtual QRgb fill() const = 0;
    virtual QRgb ink() const = 0;
    void paintEvent(QPaintEvent*) override;

  private:
    PracticeGlyph glyph_;
    Config config_;
};

// Brand green with the theme's on-primary text and a microphone.
class PracticeRecordButton final : public PracticeTakeButton {
  public:
    explicit PracticeRecordButton(Config config, QWidget* parent = nullptr)
        : PracticeTakeButton(PracticeGlyph::mic, std::move(config), parent) {}

  protected:
    QRgb fill() const override;
    QRgb ink() const override;
};

// The failing red with white text and a stop square.
class PracticeStopButton final : public PracticeTakeButton {
  public:
    explicit PracticeStopButton(Config config, QWidget* parent = nullptr)
        : PracticeTakeButton(PracticeGlyph::stop, std::move(config), parent) {}

  protected:
    QRgb fill() const override;
    QRgb ink() const override;
};

// Nothing for 300 ms, then a small ring and "Preparing microphone…": a microphone that
// opens within 300 ms never shows the line.
class MicStartingControl final : public QWidget {
  public:
    static constexpr std::int64_t kDelayMs = 300;
    explicit MicStartingControl(Clock& clock = Clock::system(), QWidget* parent = nullptr);
    bool lineVisible() const { return visible_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Clock* clock_;
    bool visible_ = false;
    int spin_ = 0;
    Subscription delay_, ticker_;
};

class PracticeRecordControls final : public QWidget {
  public:
    struct Config {
        PracticeRecordPhase phase = PracticeRecordPhase::prompt;
        std::function<void()> onRecord;  // starts a take (in result: records again)
        std::function<void()> onStop;
        std::function<void()> onNext;   // none hides the next and skip buttons
        std::function<void()> onRetry;  // the error row's retry; onRecord when none
        std::optional<QString> nextLabel;
        bool isLast = false;
        bool showRetry = false;
        std::optional<QString> recordLabel;
        std::optional<QString> stopLabel;
        QString keyPrefix = QStringLiteral("practice");
        QString semanticsPrefix;
    };
    explicit PracticeRecordControls(Config config, Clock& clock = Clock::system(), QWidget* parent = nullptr);
    // Rebuilds the row only when what it shows changed; new callbacks apply at once.
    void setConfig(Config config);
    const Config& config() const { return config_; }

  protected:
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;

  private:
    void rebuild();
    bool sameShape(const Config& other) const;
    QString nextText() const;
    Config config_;
    Clock* clock_;
    QHBoxLayout* row_;
    bool pending_ = false;
};

}  // namespace tarvello::app
