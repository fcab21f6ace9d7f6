#pragma once

// The learner's waveform under the synthesised example's ("TARGET" over "YOU"), with a
// toolbar to hide or show the example, switch simple and detailed, show pitch and put the
// example's cursor on the learner's word; and the collapsible waveform strip at the bottom
// of practice and review screens.

#include "l10n/app_localizations.hpp"
#include "services/reference_audio/effective_voice.hpp"
#include "widgets/take_review/waveform_host.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QToolButton;
class QVBoxLayout;

namespace tarvello::app {

class SettingsStore;

enum class WaveformCompareMode { diff, example, overlay, userOnly };
// Only two are shown: the learner alone, or the example above the learner.
WaveformCompareMode effectiveCompareMode(WaveformCompareMode mode);

struct WaveformCompareConfig {
    // The learner's lane.
    std::vector<viz::PhoSeg> userSegments;
    viz::Micros userDuration{0};
    std::optional<QString> userWavPath;
    HistoryToWaveformPlayer* userPlayer = nullptr;
    bool userSegmentsInClipTime = false;
    std::optional<std::vector<std::optional<double>>> pitch;
    bool showPitch = false;
    std::function<void(bool)> onTogglePitch;
    // The example's lane.
    std::optional<QString> exampleWavPath;
    std::vector<viz::PhoSeg> exampleSegments;
    viz::Micros exampleDuration{0};
    HistoryToWaveformPlayer* examplePlayer = nullptr;
    bool exampleSegmentsInClipTime = false;
    EffectiveVoice exampleVoice;
    QString exampleLocale;
    QString exampleDetail;
    bool rendering = false;
    std::function<void()> onPlayExampleSlowly;
    bool slowExamplePreparing = false;

    WaveformCompareMode initialMode = WaveformCompareMode::example;
    viz::WaveformPresentation presentation = viz::WaveformPresentation::simple;
    std::function<void(WaveformCompareMode)> onModeChanged;
    // The chip of the example voice opens the engine settings panel through this.
    std::function<void()> onOpenEngineSettings;
    // Stores the detailed choice when given; both lanes follow its shortcut scheme.
    SettingsStore* settings = nullptr;
    std::shared_ptr<const AppLocalizations> texts;  // none: the widget's scope
    // Passed to both lanes.
    std::optional<viz::WaveformShortcutConfig> shortcuts;  // none: the learner's scheme
    viz::WaveformReviewLabels labels;
    double zoom = 1;
    std::function<void(double)> onZoomChanged;
};

// The word the learner's cursor is on: the segment containing the fraction, else the one
// whose midpoint is nearest (the first on a tie), counted in word starts.
std::optional<int> wordIndexAtCursor(const std::vector<viz::PhoSeg>& segments, viz::Micros position,
                                     viz::Micros duration);
// The start of word `index` among the segments; none when there are fewer words.
std::optional<double> wordStartFracForIndex(const std::vector<viz::PhoSeg>& segments, int index);

// One checked entry of the waveform view settings menu.
struct WaveformViewEntry {
    QString key;  // object name of the action
    QString text;
    bool checked = false;
    std::function<void()> onSelected;
};
// The view settings button: a tune glyph with the tooltip `tooltip`, opening `entries`.
QToolButton* makeWaveformViewSettingsButton(const QString& tooltip, QWidget* parent);
void setWaveformViewEntries(QToolButton* button, const std::vector<WaveformViewEntry>& entries);

// One switch of the waveform view menu: its current value (none counts as off) and what
// choosing it does, given the negated value.
struct WaveformViewSetting {
    std::optional<bool> value;
    std::function<void(bool)> onChanged;
};
// The switches a waveform offers; an absent one, or one without an action, has no entry.
struct WaveformViewSettings {
    std::optional<WaveformViewSetting> showExample;
    std::optional<WaveformViewSetting> pitchOnWaveform;
    std::optional<WaveformViewSetting> detailed;
};
// The menu's entries in their fixed order: "Target + your waveform", "Pitch on waveform",
// "Detailed"; texts from `texts` (none: the catalogue the root view published).
std::vector<WaveformViewEntry> waveformViewEntries(const WaveformViewSettings& settings,
                                                   const AppLocalizations* texts);
// The settings button over those entries ("View" as tooltip).
QToolButton* makeWaveformViewSettingsButton(const WaveformViewSettings& settings,
                                            const AppLocalizations* texts, QWidget* parent);

class WaveformCompare final : public QWidget {
  public:
    explicit WaveformCompare(WaveformCompareConfig config, QWidget* parent = nullptr);
    ~WaveformCompare() override;

    void setConfig(WaveformCompareConfig config);
    const WaveformCompareConfig& config() const { return config_; }
    WaveformCompareMode mode() const { return mode_; }
    viz::WaveformPresentation presentation() const { return presentation_; }
    WaveformReviewWithEnvelope* exampleLane() const { return exampleLane_; }
    WaveformReviewWithEnvelope* userLane() const { return userLane_; }
    QAbstractButton* syncButton() const;
    QMenu* viewMenu() const { return menu_; }

    void setMode(WaveformCompareMode mode);
    void setDetailed(bool detailed);
    void syncTargetToUserCursor();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void rebuild();
    void rebuildToolbar();
    void rebuildMenu();
    WaveformHostConfig userLaneConfig() const;
    WaveformHostConfig exampleLaneConfig();
    const AppLocalizations& texts() const;

    WaveformCompareConfig config_;
    WaveformCompareMode mode_;
    viz::WaveformPresentation presentation_;
    QWidget* toolbar_ = nullptr;
    QAbstractButton* sync_ = nullptr;
    QToolButton* viewButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QVBoxLayout* lanes_ = nullptr;
    WaveformReviewWithEnvelope* exampleLane_ = nullptr;
    WaveformReviewWithEnvelope* userLane_ = nullptr;
};

class WaveformDockToggleButton final : public QAbstractButton {
  public:
    WaveformDockToggleButton(std::function<void()> onPressed, bool collapsed, QWidget* parent = nullptr);
    bool collapsed() const { return collapsed_; }
    QSize sizeHint() const override { return {20, 20}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    bool collapsed_;
};

// The waveform panel folded to one line: the strip taking the free width, 4 apart, and the
// dock's toggle in its collapsed state, which calls `onExpand`.
class DockedWaveStrip final : public QWidget {
  public:
    DockedWaveStrip(QWidget* strip, std::function<void()> onExpand, QWidget* parent = nullptr);
};

struct WaveformDockConfig {
    QString title;
    QWidget* collapsedChild = nullptr;  // taken over
    QWidget* expandedChild = nullptr;   // taken over
    std::vector<QWidget*> actions;      // taken over
    bool expanded = false;
    std::function<void(bool)> onExpandedChanged;
    bool topBorder = false;
    QMargins padding;
};

class WaveformDock final : public QWidget {
  public:
    static constexpr int kAnimationMs = 160;

    explicit WaveformDock(WaveformDockConfig config, QWidget* parent = nullptr);
    bool expanded() const { return expanded_; }
    // A changed input replaces the state.
    void setExpanded(bool expanded);
    void toggle();
    WaveformDockToggleButton* toggleButton() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void apply();

    WaveformDockConfig config_;
    bool expanded_;
    QWidget* collapsedRow_ = nullptr;
    QWidget* expandedColumn_ = nullptr;
    WaveformDockToggleButton* collapsedToggle_ = nullptr;
    WaveformDockToggleButton* expandedToggle_ = nullptr;
};

}  // namespace tarvello::app
