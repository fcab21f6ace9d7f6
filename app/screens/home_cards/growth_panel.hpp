/*
 * Declares the growth panel and the four small widgets it is made of, each given its data once
 * through its constructor. LearningGrowthPanel takes everything in one Config, keeps a clarity
 * estimate and a reward summary beside it, and holds pointers to the parts it exposes through
 * const accessors. None of these classes has a setter for its data, so new figures call for a new
 * widget. Taps travel the other way, through the std::function members of the two Config structs.
 */
#pragma once
// The learning growth panel: the clarity dial with its change against last week and the weekly
// line, and the path XP and crystal metrics that open their sheets.

#include <QDateTime>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/workout/learning_growth.hpp"
#include "widgets/tv_icons.hpp"

class QBoxLayout;

namespace tarvello::app {

class TvText;

// The panel's colours, from the theme's brightness.
struct GrowthInk {
    // Plain values, so a GrowthInk is a snapshot: one kept across a theme change still holds the
    // old colours, and of() has to be called again.
    QRgb background, border, eyebrow, text, muted, metricFill, metricBorder, track, positive, attention;
    static GrowthInk of(const QWidget* widget);
};

class ClarityDial final : public QWidget {
  public:
    explicit ClarityDial(const ClarityEstimate& estimate, QWidget* parent = nullptr);
    // The value shown: this week's clarity, else the latest week's.
    std::optional<int> shownValue() const;
    QString centreText() const;
    double fraction() const { return fraction_; }
    void finishEntry();
    QSize sizeHint() const override { return {76, 76}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    ClarityEstimate estimate_;
    double fraction_ = 0;
    // Held by value, so it is destroyed with the dial's own members, before the QWidget base.
    QVariantAnimation entry_;
};

class ClaritySparkline final : public QWidget {
  public:
    // A week without a mean is an empty optional and keeps its place in the vector, so the
    // vector's length alone does not tell how many weeks have a mean.
    explicit ClaritySparkline(std::vector<std::optional<int>> weeks, QWidget* parent = nullptr);
    // More than one week has a mean.
    static bool hasEnoughEvidence(const std::vector<std::optional<int>>& weeks);
    QSize sizeHint() const override { return {120, 22}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::vector<std::optional<int>> weeks_;
};

class DeltaChip final : public QWidget {
  public:
    explicit DeltaChip(int delta, QWidget* parent = nullptr);
    // Strictly below zero: -3 is falling, while an unchanged week with a delta of 0 is not.
    bool falling() const { return delta_ < 0; }
    QString text() const;
    QRgb color() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int delta_;
};

class RewardMetric final : public QWidget {
  public:
    struct Config {
        QString tooltipKey;
        TvIcon icon = TvIcon::bolt;
        QRgb color = 0;
        std::int64_t value = 0;
        QString label, detail, tooltip;
        // Empty differs from 0: the first gives no progress at all, the second a progress that has
        // not begun.
        std::optional<double> progress;
        std::function<void()> onTap;
    };
    explicit RewardMetric(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    QWidget* bar() const { return bar_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    Config config_;
    // Starts null and bar() returns it unchecked, so callers test it before use.
    QWidget* bar_ = nullptr;
};

class LearningGrowthPanel final : public QWidget {
  public:
    struct Config {
        // An absent ledger and a ledger without entries are distinct values; keep them apart when
        // filling the Config.
        std::optional<std::map<std::string, std::int64_t>> ledgerBalances;
        QString workspaceId;
        QString languageCode;
        std::optional<CurriculumPath> path;
        std::vector<Capture> recentCaptures;
        std::map<std::string, std::vector<Capture>> capturesByDay;
        // The takes' quarter-hour slots, read in place of `capturesByDay` when that is empty.
        std::vector<CaptureSlotsRow> takeSlots;
        std::optional<double> averageScore;
        QDateTime now;  // the current time when empty
        std::function<void()> onOpenXp;
        std::function<void()> onOpenCrystals;
    };
    explicit LearningGrowthPanel(Config config, QWidget* parent = nullptr);

    const ClarityEstimate& estimate() const { return estimate_; }
    const PathRewardSummary& summary() const { return summary_; }
    bool sideBySide() const { return sideBySide_; }
    bool readoutStacked() const { return readoutStacked_; }
    ClarityDial* dial() const { return dial_; }
    TvText* clarityTitle() const { return title_; }
    TvText* evidence() const { return evidence_; }
    DeltaChip* deltaChip() const { return chip_; }
    ClaritySparkline* sparkline() const { return sparkline_; }
    TvText* journey() const { return journey_; }
    RewardMetric* xpMetric() const { return xp_; }
    RewardMetric* crystalsMetric() const { return crystals_; }
    void finishEntry();

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    void build();
    void arrange(int contentWidth, bool force = false);

    // Members are initialised in this order, so the estimate and the summary may be worked out
    // from config_ in the constructor's initialiser list. Moving config_ below them would make
    // that read an unconstructed object.
    Config config_;
    ClarityEstimate estimate_;
    PathRewardSummary summary_;
    bool sideBySide_ = false;
    bool readoutStacked_ = false;
    // These raw pointers start null and the class declares no destructor, so freeing the widgets
    // rests on Qt's parent ownership.
    QWidget* content_ = nullptr;
    QBoxLayout* body_ = nullptr;
    QBoxLayout* readout_ = nullptr;
    QWidget* divider_ = nullptr;
    ClarityDial* dial_ = nullptr;
    TvText* title_ = nullptr;
    TvText* evidence_ = nullptr;
    DeltaChip* chip_ = nullptr;
    ClaritySparkline* sparkline_ = nullptr;
    TvText* journey_ = nullptr;
    RewardMetric* xp_ = nullptr;
    RewardMetric* crystals_ = nullptr;
};

}  // namespace tarvello::app
