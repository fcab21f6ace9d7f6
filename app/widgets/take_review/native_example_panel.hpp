#pragma once

// The learner's take beside a synthesised example of the same expected text: the example is
// rendered through the reading speech service (neural renders are reused from the example
// render cache), its segments come from the engine's timeline or a weighted estimate over
// the expected words, and both are shown in the waveform compare. While the example is
// missing the learner's lane shows alone with a status line. Also the half-pace playback of
// any clip: stretched by the engine, else re-synthesised at half pace, made once per source.

#include "services/reference_audio/example_render_cache.hpp"
#include "services/reference_audio/reading_speech_service.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/take_review/waveform_compare.hpp"

#include <QHash>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarvello::app {

class SettingsStore;

// Segments for an example without a timeline: per word its IPA (given, else from a small
// table of common words), spans weighted by phoneme count, each split evenly per phoneme.
std::vector<viz::PhoSeg> buildExpectedPronunciationSegs(const QStringList& expectedIpa,
                                                        const QStringList& words);

// The render cache key of an example: the expected text, the locale, the reading voice
// key, the reading persona and the artefact version, each encoded whole (free texts may
// hold any character, so a separator alone could make two inputs meet).
QString exampleRenderCacheKey(const QString& text, const QString& locale, const QString& readingVoiceKey,
                              const QString& personaId, const QString& artifactVersion);

// "0:00:20.000000": hours, minutes, seconds with six decimals.
QString formatRenderTimeout(std::chrono::microseconds timeout);

class SlowClipPlayback {
  public:
    SlowClipPlayback(std::function<void()> onChange, std::shared_ptr<AudioStretcher> stretcher,
                     CaptureLog& log);
    ~SlowClipPlayback();

    // Plays the half-pace copy of `sourcePath` on `player` (making it first); never fails.
    QFuture<void> play(const std::function<std::optional<ReadingRequest>()>& halfPaceRequest,
                       HistoryAudioPlayer& player, const SettingsStore* store,
                       std::shared_ptr<NativeSynthesizer> synthesizer, const QString& source);
    void invalidate();
    void dispose();
    bool preparing() const { return preparing_; }

  private:
    void setPreparing(bool value);

    std::function<void()> onChange_;
    std::shared_ptr<AudioStretcher> stretcher_;
    CaptureLog* log_;
    QHash<QString, QString> slowed_;
    int generation_ = 0;
    bool preparing_ = false;
    bool disposed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

struct NativeExamplePanelConfig {
    QStringList words;
    QStringList expectedIpa;
    std::vector<StressDisplay> stressDisplays;
    QString locale;
    // The learner's lane.
    std::vector<viz::PhoSeg> userSegments;
    viz::Micros userDuration{0};
    std::optional<QString> userWavPath;
    HistoryToWaveformPlayer* userPlayer = nullptr;
    bool userSegmentsInClipTime = false;
    std::optional<std::vector<std::optional<double>>> pitch;
    bool showPitch = false;
    std::function<void(bool)> onTogglePitch;
    // Labels.
    bool showSounds = true;
    TranscriptPhoneticType phoneticType = TranscriptPhoneticType::ipa;
    bool showExpected = false;
    QString learnerLanguage;
    QString targetLanguage;
    // Passed through.
    viz::WaveformPresentation presentation = viz::WaveformPresentation::simple;
    std::optional<viz::WaveformShortcutConfig> shortcuts;  // none: the learner's scheme
    viz::WaveformReviewLabels labels;
    double zoom = 1;
    std::function<void(double)> onZoomChanged;
    std::chrono::microseconds renderTimeout = std::chrono::seconds(20);
};

// What the panel works with; the caller's composition root supplies them.
struct NativeExampleServices {
    SettingsStore* store = nullptr;
    std::shared_ptr<NativeSynthesizer> synthesizer;  // required
    std::shared_ptr<AudioStretcher> stretcher;
    ExampleRenderCache* cache = nullptr;  // null: the shared cache
    CaptureLog* log = nullptr;            // null: the process's log
    Clock* clock = nullptr;               // null: the system clock
    // The example clip's player; null: a Tapedeck player on the platform output.
    std::function<std::unique_ptr<HistoryAudioPlayer>()> makeTargetHost;
    // The downloaded artefact's content version for a model and locale (may throw); empty
    // without a speech model manager.
    std::function<std::optional<QString>(const QString& modelId, const QString& locale)> artifactVersion;
    ReadingVoiceRouteForLocale routes;
    std::shared_ptr<const AppLocalizations> texts;
    std::function<void()> onOpenEngineSettings;
};

class NativeExampleWaveformPanel final : public QWidget {
  public:
    enum class Shown { learnerOnly, rendering, unavailable, compare };

    NativeExampleWaveformPanel(NativeExamplePanelConfig config, NativeExampleServices services,
                               QWidget* parent = nullptr);
    ~NativeExampleWaveformPanel() override;

    void setConfig(NativeExamplePanelConfig config);
    Shown shown() const { return shown_; }
    QString statusText() const;
    const std::optional<SynthesizeResponse>& response() const { return response_; }
    const QString& renderKey() const { return renderKey_; }
    WaveformCompare* compare() const { return compare_; }
    SlowClipPlayback& slowPlayback() { return *slow_; }
    HistoryAudioPlayer& targetHost() { return *targetHost_; }
    QString expectedText() const;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    ReadingRequest readingRequest() const;
    std::optional<ReadingRequest> halfPaceRequest() const;
    QString resolvedModelId() const;
    bool wantsNeural() const;
    void ensureRender();
    bool serveFromCache(int epoch);
    void startRender(int epoch);
    void onRenderDone(int epoch, const SynthesizeResponse& response);
    void onRenderError(int epoch, const QString& error);
    void onWatchdog(int epoch);
    void handleRoutingChanged();
    HistoryToWaveformPlayer* playerFor(const QString& path, viz::Micros duration);
    void rebuild();
    void log(const QString& event, const CaptureLogData& data);
    const AppLocalizations& texts() const;

    NativeExamplePanelConfig config_;
    NativeExampleServices services_;
    ExampleRenderCache* cache_;
    CaptureLog* log_;
    Clock* clock_;
    std::unique_ptr<HistoryAudioPlayer> targetHost_;
    std::unique_ptr<SlowClipPlayback> slow_;
    std::unique_ptr<HistoryToWaveformPlayer> examplePlayer_;
    QString examplePlayerPath_;
    QString renderKey_;
    int renderEpoch_ = 0;
    Subscription renderTimer_;
    std::optional<SynthesizeResponse> response_;
    bool active_ = false;
    bool settled_ = false;
    bool renderingNeural_ = false;
    std::optional<QString> renderError_;
    std::vector<Subscription> voiceSubs_;
    Shown shown_ = Shown::learnerOnly;
    QWidget* content_ = nullptr;
    WaveformCompare* compare_ = nullptr;
    bool disposed_ = false;
};

}  // namespace tarvello::app
