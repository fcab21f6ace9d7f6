#pragma once

// One take as an interactive waveform: its envelope loaded from the WAV, the view cut down
// to the speech window, segments, pitch and selection rescaled into that window, and a
// player whose timeline matches it. Also the phoneme labels for the chosen phonetic
// display, and the small bar waveforms of list rows.

#include "data/display_modes/display_modes.hpp"
#include "data/prosody/stress/stress_display.hpp"
#include "tv_viz/viz/waveform_review.hpp"
#include "util/core/subscription.hpp"
#include "widgets/take_review/wav_envelope.hpp"
#include "widgets/take_review/waveform_player_adapters.hpp"

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvello::viz {
class CompactWaveformLane;
}

namespace tarvello::app {

class SettingsStore;
class ShortcutScheme;

using AudioInfoLoader = std::function<QFuture<WavAudioInfo>(const QString& path)>;

struct WaveformHostConfig {
    std::vector<viz::PhoSeg> segments;
    viz::Micros duration{0};  // used when the file yields none
    std::optional<QString> wavPath;
    HistoryToWaveformPlayer* player = nullptr;  // the caller's
    AudioInfoLoader audioInfoLoader;            // empty: 4096 buckets of loadWavAudioInfo
    std::optional<QString> laneLabel;           // given: the one-line compact lane
    QWidget* laneTrailing = nullptr;            // taken over by the lane
    std::optional<viz::FractionRange> selection;
    std::vector<std::optional<double>> pitch;
    bool showPitch = true;
    bool trimToSpeech = true;
    std::optional<viz::FractionRange> speechWindow;
    bool preferEnvelopeWindow = false;
    bool segmentsInClipTime = false;
    double speechThreshold = 0.05;
    // Passed to the review unchanged.
    viz::ChromeDensity density = viz::ChromeDensity::automatic;
    bool autofocus = false;
    // Given: these keys as they are; none: the review's keys of the learner's scheme.
    std::optional<viz::WaveformShortcutConfig> shortcuts;
    // Texts left at the review's own defaults are shown in the interface language, those that
    // name a key with the learner's chords.
    viz::WaveformReviewLabels labels;
    // The learner's shortcut scheme is read from it and followed while the review is shown;
    // none: the default scheme.
    SettingsStore* settings = nullptr;
    viz::WaveformPresentation presentation = viz::WaveformPresentation::detailed;
    double zoom = 1;
    std::function<void(double)> onZoomChanged;
    std::optional<double> bandHeight;
    std::function<void()> onPlaySlowly;
    bool slowPlayBusy = false;
};

// What the host shows for its inputs and the loaded info (none while pending or failed).
struct WaveformHostView {
    std::vector<viz::PhoSeg> segments;
    viz::Micros duration{0};
    viz::Micros fullDuration{0};
    std::vector<double> envelope;
    std::vector<std::optional<double>> pitch;
    std::optional<viz::FractionRange> selection;
    viz::FractionRange window;
    bool trimmed = false;
};
WaveformHostView computeWaveformHostView(const WaveformHostConfig& config,
                                         const std::optional<WavAudioInfo>& info);

// Items floor(start·n) .. ceil(end·n) of a per-frame series, at least one; empty for an empty
// series or an improper range.
std::vector<std::optional<double>> sliceNullableSeries(const std::vector<std::optional<double>>& series,
                                                       double start, double end);
// The range mapped into the window; none when nothing of it lies inside.
std::optional<viz::FractionRange> rescaleRangeToWindow(const std::optional<viz::FractionRange>& range,
                                                       double start, double end);

class WaveformReviewWithEnvelope final : public QWidget {
  public:
    explicit WaveformReviewWithEnvelope(WaveformHostConfig config, QWidget* parent = nullptr);
    ~WaveformReviewWithEnvelope() override;

    void setConfig(WaveformHostConfig config);
    const WaveformHostConfig& config() const { return config_; }
    const WaveformHostView& view() const { return view_; }
    // The player handed to the review: the caller's, a trimmed one over it, or none.
    viz::WaveformPlayer* effectivePlayer() const { return effective_; }
    TrimmedWaveformPlayer* trimmedPlayer() const { return trimmed_.get(); }
    viz::WaveformReview* review() const;
    bool infoPending() const { return infoPending_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void startLoad();
    void rebuild();
    // The labels the caller gave, with those it left at the review's own defaults in the
    // interface language and naming the learner's keys.
    viz::WaveformReviewLabels shownLabels() const;
    void followScheme();
    ShortcutScheme scheme() const;
    viz::WaveformPlayer* resolvePlayer();
    void releaseTrimmed(bool now);

    WaveformHostConfig config_;
    WaveformHostView view_;
    std::optional<QString> loadPath_;
    std::optional<WavAudioInfo> info_;
    bool infoPending_ = false;
    int loadGeneration_ = 0;
    bool customLoader_ = false;
    std::unique_ptr<TrimmedWaveformPlayer> trimmed_;
    HistoryToWaveformPlayer* trimmedFor_ = nullptr;
    viz::Micros trimmedFull_{0};
    viz::FractionRange trimmedWindow_;
    viz::WaveformPlayer* effective_ = nullptr;
    QWidget* shown_ = nullptr;
    std::optional<QString> shownLane_;
    SettingsStore* schemeOf_ = nullptr;
    Subscription schemeSub_;
};

// Labels for the phonetic display: stress marks placed from the words' stress displays, then
// the learner's notation (IPA) or transcription letters, or no labels with sounds hidden.
std::vector<viz::PhoSeg> waveformSegsForPhoneticMode(const std::vector<viz::PhoSeg>& segments,
                                                     bool showExpected, const QString& learnerLanguage,
                                                     const QString& targetLanguage, bool showSounds,
                                                     const std::vector<StressDisplay>& stressDisplays,
                                                     TranscriptPhoneticType phoneticType);

// Bars 24 high, one per 3 pixels (at least 8), from a stored envelope.
class WaveformBars final : public QWidget {
  public:
    static constexpr int kHeight = 24;
    static constexpr double kPitch = 3;
    static constexpr double kBarWidth = 1.5;

    explicit WaveformBars(std::vector<double> envelope = {}, QColor colour = {}, QWidget* parent = nullptr);
    void setEnvelope(std::vector<double> envelope);
    void setColour(QColor colour);
    static int barCountFor(int width);
    // The envelope resampled to `count` bars (RMS per range, scaled to the largest).
    static std::vector<double> resample(const std::vector<double>& envelope, int count);
    QSize sizeHint() const override { return {320, kHeight}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<double> envelope_;
    QColor colour_;
};

// The bars of a WAV file's 512-bucket envelope: at once when loaded before, else when loaded.
class AudioWaveform final : public QWidget {
  public:
    AudioWaveform(const QString& path, QColor colour, QWidget* parent = nullptr);
    WaveformBars* bars() const { return bars_; }

  private:
    WaveformBars* bars_;
};

}  // namespace tarvello::app
