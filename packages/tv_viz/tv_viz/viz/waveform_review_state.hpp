#pragma once

// The state of one waveform review: the view window and zoom, the selection and
// loop, the two row switches and the key bindings, and every learner action turned
// into calls on the player. The review's chrome and body only show this state and
// report input back through these operations. UI thread only.

#include "tv_viz/viz/waveform_player.hpp"
#include "tv_viz/viz/waveform_source.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvello::viz {

inline constexpr std::array<double, 5> kZoomLevels{1, 2, 4, 8, 16};
inline constexpr std::array<double, 4> kSpeedLadder{0.5, 0.75, 1.0, 1.25};

// The review's parameters as its host gives them.
struct WaveformReviewConfig {
    std::shared_ptr<const PhonemesSource> source = std::make_shared<PhonemesSource>();
    WaveformPlayer* player = nullptr;  // absent: the review makes a FakeWaveformPlayer
    ChromeDensity density = ChromeDensity::automatic;
    bool autofocus = false;
    WaveformShortcutConfig shortcuts = WaveformShortcutConfig::defaults();
    WaveformReviewLabels labels;
    std::function<void(double)> onZoomChanged;
    std::optional<DurationRange> initialSelection;
    std::optional<FractionRange> initialView;
    double initialZoom = 1;
    bool lanesInMicro = false;
    Micros timeOffset{0};
    std::optional<double> bandHeight;
    std::optional<FractionRange> highlightRange;
    WaveformPresentation presentation = WaveformPresentation::detailed;
    bool fullTransport = false;
    bool accentEnvelope = false;
    std::optional<bool> showSpeedChips;
    std::function<void()> onPlaySlowly;
    bool slowPlayBusy = false;
};

// What a bound key does: the action of its slot.
using ReviewAction = ShortcutSlot;

struct KeyBinding {
    KeyActivator activator;
    ReviewAction action;
};

// `automatic` resolved from the available width; other densities unchanged.
ChromeDensity resolveDensity(ChromeDensity density, double width);
// The bindings a density and presentation allow; a later slot with the same
// activator replaces an earlier one.
std::vector<KeyBinding> reviewBindings(const WaveformShortcutConfig& shortcuts, ChromeDensity density,
                                       WaveformPresentation presentation);
// The zoom level nearest to `factor` (a tie keeps the lower level; not finite gives 1).
double normaliseZoom(double factor);

class WaveformReviewState {
  public:
    // `clock` drives the player the state makes when the config has none.
    explicit WaveformReviewState(WaveformReviewConfig config, app::Clock& clock = app::Clock::system());
    ~WaveformReviewState();
    WaveformReviewState(const WaveformReviewState&) = delete;
    WaveformReviewState& operator=(const WaveformReviewState&) = delete;

    // The host rebuilt the review with new parameters.
    void updateConfig(WaveformReviewConfig config);

    const WaveformReviewConfig& config() const { return config_; }
    const PhonemesSource& source() const { return *config_.source; }
    WaveformPlayer& player() { return *player_; }
    bool ownsPlayer() const { return static_cast<bool>(owned_); }

    // Called after every state change (one call per change), and on every position
    // change of the player.
    std::function<void()> onChanged;
    std::function<void()> onPositionChanged;

    double viewStart = 0;
    double viewEnd = 1;
    double zoom = 1;
    bool showPhonemes = true;
    bool showWords = true;
    std::optional<double> selStart;
    std::optional<double> selEnd;
    bool dragging = false;
    bool looping = false;

    bool hasSelection() const { return selStart && selEnd; }

    void togglePlay();
    void restartPlayback();
    void toggleCyclePlayback();
    void clearSelection();
    void setZoom(double zoom, std::optional<double> around = std::nullopt);
    void zoomIn();
    void zoomOut();
    void zoomMax();
    void zoomFit();
    void setSpeed(int step);
    void stepBy(int step, bool word = false);
    void seekSimple(double fraction);
    void ensureVisible(double fraction);
    void clearSelectionIfOutside(double fraction);
    void bodyDown(double fraction);
    void bodyMove(double fraction);
    void bodyUp();
    void scrubberSeek(double fraction);
    void speedChip(double speed);
    void toggleWords();
    void togglePhonemes();
    // Runs the action of a bound key.
    void perform(ReviewAction action);

    // Position ↔ fraction of the take.
    Micros positionOf(double fraction) const;
    double playheadFraction() const;

  private:
    void applyInitial();
    void attachPlayer(WaveformPlayer* given);
    void changed();
    void onPosition();
    Micros nonLoopPlaybackStart() const;
    bool atOrNearEnd(Micros p, Micros end) const;
    double durationForDivision() const;

    WaveformReviewConfig config_;
    app::Clock& clock_;
    std::unique_ptr<FakeWaveformPlayer> owned_;
    WaveformPlayer* player_ = nullptr;
    app::Subscription positionSub_;
};

}  // namespace tarvello::viz
