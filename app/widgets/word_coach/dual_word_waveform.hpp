#pragma once

// One word as two waveform lanes: a synthesised target of the word, rendered on demand in the
// reading voice, over the learner's own word cut out of the take. Both lanes carry the word's
// phoneme segments (the target's spread by sound-class weight over its voiced span, the
// learner's from the take's alignments) so the learner sees where each sound falls in both, and
// either can be played; the target also slowly. Renders are kept per reading voice while the
// word stays, so switching the voice away and back shows the first render without synthesis.
// Every late answer (a newer render, the 20 s time-out, a destroyed view) is dropped.

#include "engine/scoring/feedback_profile.hpp"
#include "engine/word_coach/word_coach_data.hpp"
#include "services/reference_audio/effective_voice.hpp"
#include "services/reference_audio/reading_speech_service.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/clock.hpp"
#include "widgets/take_review/native_example_panel.hpp"
#include "widgets/take_review/waveform_host.hpp"

#include <QHash>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarvello::app {

class SettingsStore;

struct DualWordWaveformConfig {
    WordCoachDataPtr data;
    // Lent by the host; kept while the lanes play on them.
    std::shared_ptr<HistoryAudioPlayer> userPlayer;
    std::shared_ptr<HistoryAudioPlayer> targetPlayer;
    bool comparisonLabels = true;
    bool showPadding = true;
    bool showTarget = true;
    FeedbackDisplayProfile profile = FeedbackDisplayProfile::forLanguage("en", FeedbackTolerance::balanced);
    std::shared_ptr<NativeSynthesizer> synthesizer;
    std::function<void(const EffectiveVoice&)> onTargetVoice;
    std::chrono::microseconds targetRenderTimeout = std::chrono::seconds(20);  // quoted in the message
    std::optional<viz::WaveformPresentation> presentation;                     // none: follows the settings
    SettingsStore* settings = nullptr;                                         // the nearest settings
    std::shared_ptr<AudioStretcher> stretcher;  // slow play; none: half-pace synthesis
    Clock* clock = nullptr;                     // null: the system clock
    CaptureLog* log = nullptr;                  // null: the process's log
};

// The target clip: its WAV, its length and the parts before and after its voiced span.
struct WordTargetRender {
    QString path;
    int durationMs = 0;
    double leadFraction = 0;
    double tailFraction = 0;
    bool usable() const { return !path.isEmpty() && durationMs > 0; }
};

// The target's segments: the expected phonemes over the voiced span in learner notation, the
// expected stress marked; one muted segment with the word when it has no phonemes.
std::vector<viz::PhoSeg> dualWordTargetSegs(const WordCoachData& data, double leadFraction,
                                            double tailFraction);
// The learner's segments in learner notation, else one muted segment of the heard IPA or the word.
std::vector<viz::PhoSeg> dualWordUserSegs(const WordCoachData& data, bool comparisonLabels,
                                          const FeedbackDisplayProfile& profile);
// The span of the learner's labelled segments; none when it covers the whole clip.
std::optional<viz::FractionRange> dualWordSpokenSpan(const std::vector<viz::PhoSeg>& segs);

class DualWordWaveform final : public QWidget {
  public:
    explicit DualWordWaveform(DualWordWaveformConfig config, QWidget* parent = nullptr);
    ~DualWordWaveform() override;

    // The host's update: the target is reset only when the word, voice or synthesizer changed.
    void setConfig(DualWordWaveformConfig config);
    const DualWordWaveformConfig& config() const { return config_; }

    bool rendering() const { return rendering_; }
    const std::optional<WordTargetRender>& targetRender() const { return targetRender_; }
    const std::optional<QString>& targetError() const { return targetError_; }
    // "TARGET · <status>" while the target lane is unavailable; empty when it shows.
    QString targetStatusText() const;
    WaveformReviewWithEnvelope* targetLane() const { return targetLane_; }
    WaveformReviewWithEnvelope* userLane() const { return userLane_; }
    HistoryToWaveformPlayer* userAdapter() const { return userAdapter_.get(); }
    HistoryToWaveformPlayer* targetAdapter() const { return targetAdapter_.get(); }
    void playSlowly();

  private:
    std::optional<ReadingRequest> targetRequest(ReadingPace pace = ReadingPace::normal) const;
    QString voiceKey() const;
    void resetTargetRender();
    void onTargetRendered(const SynthesizeResponse& response, const QString& key, int generation);
    void bindSettings();
    void makeUserAdapter();
    viz::WaveformPresentation wavePresentation() const;
    viz::WaveformReviewLabels laneLabels(const QString& slowTooltip) const;
    void rebuild();
    QWidget* unavailableBox(QWidget* parent);

    DualWordWaveformConfig config_;
    Clock* clock_;
    CaptureLog* log_;
    SettingsStore* boundSettings_ = nullptr;
    std::vector<Subscription> settingsSubs_;
    std::unique_ptr<HistoryToWaveformPlayer> userAdapter_;
    std::unique_ptr<HistoryToWaveformPlayer> targetAdapter_;
    std::optional<WordTargetRender> targetRender_;
    bool rendering_ = false;
    std::optional<QString> targetError_;
    Subscription renderTimer_;
    bool renderStarted_ = false;
    int renderGeneration_ = 0;
    QHash<QString, WordTargetRender> renderCache_;
    QHash<QString, EffectiveVoice> voiceCache_;
    std::unique_ptr<SlowClipPlayback> slow_;
    QWidget* content_ = nullptr;
    WaveformReviewWithEnvelope* targetLane_ = nullptr;
    WaveformReviewWithEnvelope* userLane_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
