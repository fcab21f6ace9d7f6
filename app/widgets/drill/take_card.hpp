#pragma once

// The learner's side of the sound drill: the take card by take state (the invitation to record,
// the live view with its transcript, level wave and countdown, the analysis, the failure, the
// scored take), the score banner and the per-phoneme scoreboard. Stateless: the drill screen
// rebuilds them on every change, and while recording on every level sample and tick, so the live
// view only formats numbers and lays out the sentence's words.

#include "data/content/drill_content.hpp"
#include "engine/review/drill_scoring.hpp"
#include "engine/scoring/pronunciation_score_band.hpp"
#include "widgets/review/feedback_display_policy.hpp"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLocale;

namespace tarvello::app {

class AppLocalizations;
class DrillWordLine;
class TvButton;

enum class YourTakeState { idle, recording, analyzing, scored, failed };

// "mm:ss.s": the seconds rounded to tenths first, then split into minutes and seconds, so 59.96 s
// reads "01:00.0".
QString drillClockText(std::chrono::milliseconds duration);
// The countdown's seconds, target − elapsed clamped to 0..600 s, with one decimal in the
// interface language's own decimal mark.
QString drillAutoStopSeconds(const QLocale& locale, std::chrono::milliseconds elapsed,
                             std::chrono::milliseconds target);

// A score row's verdict in the interface language: "landed cleanly", "close on /θ/", "s for /θ/", ...
QString drillNoteText(const AppLocalizations& t, const DrillScoreRow& row);

enum class LiveWordPhase { current, passed, ahead };
struct LiveWord {
    QString text;
    bool holdsTarget = false;
    LiveWordPhase phase = LiveWordPhase::ahead;
    bool operator==(const LiveWord&) const = default;
};
// The transcript's words as the cursor walks them at the target's pace.
QList<LiveWord> liveTranscriptWords(const DrillSentence& sentence, const QString& targetPhoneme,
                                    std::chrono::milliseconds elapsed, std::chrono::milliseconds target);

// The bars of the level wave: at most `maxBars` newest levels, the newest at the right edge.
std::vector<QRectF> liveAmplitudeBars(const QList<double>& levels, double width, double height,
                                      int maxBars = 96);

class LiveAmplitudeWave final : public QWidget {
  public:
    struct Config {
        QList<double> levels;  // 0..1, oldest first
        QColor color = QColor::fromRgba(0xFF16D488);
        double height = 132;
        int maxBars = 96;
    };
    explicit LiveAmplitudeWave(Config config, QWidget* parent = nullptr);
    // Repaints only for another list (not merely equal values) or another colour.
    void setConfig(Config config);
    QSize sizeHint() const override { return {400, static_cast<int>(config_.height)}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
};

struct ScoreBannerColors {
    QColor panel, text;
    bool operator==(const ScoreBannerColors&) const = default;
};
ScoreBannerColors scoreBannerColors(PronunciationScoreBand band);
// How many rows score in the good band.
int drillGoodHits(const QList<DrillScoreRow>& rows, const PronunciationScoreThresholds& thresholds);

class ScoreBanner final : public QWidget {
  public:
    struct Config {
        std::optional<int> score;
        QString phoneme;
        int hits = 0;
        int total = 0;
        PronunciationScoreThresholds thresholds;
    };
    explicit ScoreBanner(Config config, QWidget* parent = nullptr);
    PronunciationScoreBand band() const { return band_; }
    QString text() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
    PronunciationScoreBand band_;
    QLabel* label_;
};

class PerPhonemeScoreboard final : public QWidget {
  public:
    struct Config {
        QList<DrillScoreRow> rows;
        FeedbackDisplayPolicy policy;
        std::function<void(const DrillScoreRow&)> onTapRow;  // none: rows are not tappable
    };
    explicit PerPhonemeScoreboard(Config config, QWidget* parent = nullptr);
    QAbstractButton* row(int index) const { return rows_.value(index); }
    int rowCount() const { return static_cast<int>(rows_.size()); }

  private:
    QList<QAbstractButton*> rows_;
};

class YourTakeCard final : public QWidget {
  public:
    struct Config {
        YourTakeState state = YourTakeState::idle;
        std::function<void()> onRecord;
        std::function<void()> onRestart;
        DrillSentence sentence;
        QString targetPhoneme;
        std::optional<DrillScoreModel> scoreModel;
        std::optional<QString> errorMessage;
        QList<double> levels;
        std::chrono::milliseconds elapsed{0};
        std::chrono::milliseconds targetDuration{0};
    };
    explicit YourTakeCard(Config config, QWidget* parent = nullptr);
    // A new sample or tick while recording updates the live view in place; any other change
    // builds the card afresh.
    void setConfig(Config config);
    const Config& config() const { return config_; }

    enum class View { waiting, live, scored };
    View view() const { return view_; }
    QString headingText() const;

  private:
    void rebuild();
    void updateLive();
    View viewFor(const Config& c) const;

    Config config_;
    View view_ = View::waiting;
    QWidget* body_ = nullptr;
    // The live view's moving parts.
    QLabel* elapsed_ = nullptr;
    DrillWordLine* transcript_ = nullptr;
    LiveAmplitudeWave* wave_ = nullptr;
    QLabel* countdown_ = nullptr;
    QLabel* heading_ = nullptr;
};

}  // namespace tarvello::app
