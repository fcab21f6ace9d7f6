#pragma once

// The rail beside a live take: the take's score with its status, the pronunciation and pace
// sub-scores, the input level with the microphone's quality, the errors caught so far, the
// button that drills them and the keys the screen binds. In the focus layout, which has no
// rail, the compact header button and the insights sheet carry the same numbers.

#include "data/prosody/records/live_result.hpp"
#include "engine/scoring/word_pronunciation_score.hpp"
#include "engine/takes/phoneme_diff.hpp"
#include "screens/capture/screen/capture_rail_logic.hpp"
#include "services/audio/live_mic_quality.hpp"
#include "util/core/notifier.hpp"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tarvello::app {

class ContextSheet;
class TvText;

// "SUB-SCORES": the pronunciation bar and the pace bar (the heading left out where a
// sheet's title already says it).
class CaptureSubScoreBars final : public QWidget {
  public:
    explicit CaptureSubScoreBars(SubScores scores, QWidget* parent = nullptr, bool withHeading = true);
    // "—" or "132 wpm", and "target 110–160".
    QString paceText() const;
    QString paceCaption() const;
};

// Four bars 7 to 19 high; the first ones lit in the quality's colour.
class MicQualityBars final : public QWidget {
  public:
    explicit MicQualityBars(QWidget* parent = nullptr);
    void setQuality(LiveMicQuality quality);
    LiveMicQuality quality() const { return quality_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    LiveMicQuality quality_ = LiveMicQuality::unknown;
};

// "INPUT LEVEL": the quality bars, the live level meter and the quality detail line.
class InputLevelCard final : public QWidget {
  public:
    InputLevelCard(Notifier<double>& inputLevel, Notifier<LiveMicQualitySnapshot>& micQuality,
                   QWidget* parent = nullptr);
    QString detailText() const;
    MicQualityBars* bars() const { return bars_; }

  private:
    void show(const LiveMicQualitySnapshot& snapshot);
    MicQualityBars* bars_;
    TvText* detail_;
    Subscription sub_;
};

// "ERRORS CAUGHT (n)": one card per caught error, each word|heard|expected once.
class ErrorsCaughtPanel final : public QWidget {
  public:
    struct Config {
        QList<AccentMarker> markers;
        bool listening = false;
        QString languageCode;
        NearEquivalence nearEquivalent;
        std::function<void(const AccentMarker&)> onOpenWord;
    };
    explicit ErrorsCaughtPanel(Config config, QWidget* parent = nullptr);
    const QList<AccentMarker>& shown() const { return shown_; }
    QString headingText() const;

  private:
    QList<AccentMarker> shown_;
    TvText* heading_;
};

// "Train these {n} →": green while there is something to drill.
class DrillCaughtButton final : public QAbstractButton {
  public:
    DrillCaughtButton(int count, std::function<void()> onPressed, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
};

class CaptureRail final : public QWidget {
  public:
    struct Inputs {
        PronunciationScoreThresholds thresholds;
        QString languageCode;
        std::optional<int> utteranceScore;
        int stableWordCount = 0;
        QList<AccentMarker> accentMarkers;
        bool isRecording = false;
        SubScores subScores;
        bool operator==(const Inputs&) const = default;
    };
    struct Config {
        Notifier<double>* inputLevel = nullptr;                  // none: a level fixed at 0
        Notifier<LiveMicQualitySnapshot>* micQuality = nullptr;  // none: the process's one
        std::function<void()> onDrillCaughtErrors;
        std::function<void(const AccentMarker&)> onOpenCaughtWord;
        std::function<void()> onCollapse;
    };
    explicit CaptureRail(Config config, QWidget* parent = nullptr);
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return in_; }
    TakeScoreStatus status() const { return status_; }
    ErrorsCaughtPanel* errorsPanel() const { return panel_; }
    QSize sizeHint() const override { return {280, 600}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void rebuildScore();
    void rebuildScores();
    void rebuildErrors();
    Config config_;
    Inputs in_;
    bool built_ = false;
    TakeScoreStatus status_;
    Notifier<double> silentLevel_{0.0};
    QVBoxLayout* scoreSlot_;
    QVBoxLayout* subScoreSlot_;
    QVBoxLayout* errorsSlot_;
    QWidget* scoreRow_ = nullptr;
    QWidget* subScores_ = nullptr;
    ErrorsCaughtPanel* panel_ = nullptr;
    DrillCaughtButton* drill_ = nullptr;
};

// The focus layout's header button: pronunciation, pace and the error count.
class CaptureCompactInsightsButton final : public QAbstractButton {
  public:
    CaptureCompactInsightsButton(SubScores scores, int errorCount, std::function<void()> onPressed,
                                 QWidget* parent = nullptr);
    void setValues(SubScores scores, int errorCount);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    // The tooltip is the interface language's, read once the button is in its window.
    void showEvent(QShowEvent*) override;

  private:
    SubScores scores_;
    int errors_ = 0;
    TvText *pronunciation_, *pace_, *count_;
    PaceScale* scale_;
};

// The bottom sheet the compact button opens: the sub-scores and the caught errors.
struct CaptureInsightsSheetConfig {
    SubScores subScores;
    QList<AccentMarker> markers;
    bool listening = false;
    QString languageCode;
    std::function<void(const AccentMarker&)> onOpenWord;  // called after the sheet closed
};
// Over the window of `opener`, the capture screen, with which it closes.
ContextSheet* showCaptureInsightsSheet(QWidget* opener, CaptureInsightsSheetConfig config);

}  // namespace tarvello::app
