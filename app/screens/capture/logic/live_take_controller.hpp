#pragma once

// One live take at a time: the microphone's PCM is copied, metered and fed in 30 ms frames
// to the engine's stream session, whose stitched answers grow the take's result; a stop
// flushes the session and hands the finished take to a finish hook (by default: store it
// and re-analyse it whole). Everything runs on the UI thread. Overlapping work is settled
// by an operation slot per kind, a request epoch compared after every wait, and an engine
// generation compared when an engine open completes; nothing that completes after
// disposal touches the controller.

#include "common/audio_bounds.hpp"
#include "data/prosody/records/live_result.hpp"
#include "data/prosody/scripts/script.hpp"
#include "engine/client/async.hpp"
#include "engine/client/sidecar_client.hpp"
#include "engine/live/stream_session.hpp"
#include "engine/takes/take_records.hpp"
#include "screens/home/shell_env.hpp"
#include "services/audio/audio_stage.hpp"
#include "services/audio/live_mic_quality.hpp"
#include "services/audio/native_audio_stream.hpp"
#include "state/app_health.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/clock.hpp"
#include "util/core/notifier.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tarvello::app {

class AppLocalizations;
class CaptureRefiner;
class CaptureWriter;
class SettingsStore;

enum class LiveTakeStage { ready, recording, paused, analyzing, result, failed };
QString liveTakeStageName(LiveTakeStage stage);

// The longest file a drop or an upload may hold: what the engine decodes.
inline constexpr int kMaxUploadSeconds = common::kMaxAudioSeconds;
// The shortest: less than this holds no sound to analyse (an empty data chunk among them).
inline constexpr int kMinUploadMs = 100;

// The texts the take shows itself (the controller's and its capture session's). The failure
// texts hold "%1" where the error's own text goes.
struct LiveTakeCopy {
    QString micDenied;
    QString micStartTimeout;
    QString micNoData;
    QString noAudio;
    QString defaultTitle;
    QString noSpeech;  // a take in which no voice was heard
    QString openingEngine;
    QString finishFailed;
    QString saveFailed;
    QString
        wavNotAnalyzed;  // the engine could not analyse a dropped or uploaded file; its words go to the log
    QString ceilingSaved;
    QString ceilingSaving;
    QString uploadCeiling;
    QString dropWavOnly;
    QString audioStreamFailed;
    QString engineStartFailed;
    QString engineNotBuilt;  // the banner of a missing engine program
    QString engineFailed;    // the banner of any other engine failure
    QString wavTooLong;      // a dropped or uploaded file longer than the engine decodes
    QString wavUnreadable;   // a dropped or uploaded file that is no WAV the App reads
    QString wavTooShort;     // a dropped or uploaded file too short to hold a sound
    QString micLost;         // the microphone went away during the take
    QString diskFull;        // a take that could not be stored for want of disk space

    static LiveTakeCopy of(const AppLocalizations& l10n);
    // In the interface language the root view published, for a session not yet on a screen.
    static LiveTakeCopy published();
    bool operator==(const LiveTakeCopy&) const = default;
};

// Fixed when a fresh take starts, kept across pause and resume.
struct TakeConfiguration {
    std::optional<Script> script;
    LauncherWorkspace workspace;
    int denoiseLevel = 0;
};

// What the finish hook receives; the chunks are its own from then on.
struct FinishedTake {
    StitchedResult result;
    QList<QByteArray> chunks;
    QDateTime startedAt;
    std::int64_t durationMs = 0;
    std::optional<Script> script;
    LauncherWorkspace workspace;
    int denoiseLevel = 0;
    int epoch = 0;
};

enum class TakeMicWarningKind { noFrames, streamStalled, lowSpeechLevel };

struct TakeMicWarning {
    TakeMicWarningKind kind = TakeMicWarningKind::noFrames;
    std::int64_t durationMs = 0;
    bool voiceDetected = false;
    bool operator==(const TakeMicWarning&) const = default;
};

// The microphone-recording facility: permission, the device listing and the PCM stream.
class TakeMicrophone {
  public:
    virtual ~TakeMicrophone() = default;
    virtual QFuture<bool> hasPermission() = 0;
    virtual QFuture<QList<AudioInputDevice>> listInputDevices() = 0;
    virtual QFuture<AudioStreamHandle> open(const std::optional<AudioInputDevice>& device) = 0;

    // The platform recorder behind the host's native stream (the recorder's own stream
    // where the host has none).
    static std::unique_ptr<TakeMicrophone> production(channels::BinaryMessenger* host);
};

// How the controller reaches the engine: the shared transport, the stream open on it and
// the analyzer of an open session.
struct TakeEngineLink {
    std::function<std::shared_ptr<StreamTransport>()> acquire;
    std::function<QFuture<void>(const std::shared_ptr<StreamTransport>&)> release;
    std::function<QFuture<std::shared_ptr<SidecarStreamSession>>(const std::shared_ptr<StreamTransport>&)>
        openStream;
    std::function<ChunkAnalyzer(const std::shared_ptr<SidecarStreamSession>&)> analyzer;
    std::function<QFuture<void>()> warmupAtBoot;

    static TakeEngineLink of(TransportCache& cache, SidecarClient& client);
};

class LiveTakeController : public QObject {
  public:
    using FinishHook = std::function<QFuture<std::optional<Capture>>(const FinishedTake&)>;
    using EngineFailure = std::function<void(const QString& error)>;
    using TakeScored = std::function<void(const std::optional<Capture>&, const StitchedResult&)>;

    static constexpr int kFrameBytes = 960;
    static constexpr double kVoiceThreshold = 60.0 / 32768.0;
    static constexpr std::int64_t kMicStartTimeoutMs = 8000;
    static constexpr std::int64_t kMicStopTimeoutMs = 3000;
    static constexpr std::int64_t kEngineOpenTimeoutMs = 20000;
    static constexpr std::int64_t kPauseFlushTimeoutMs = 8000;
    static constexpr std::int64_t kFinalFlushTimeoutMs = 35000;
    static constexpr std::int64_t kNoDataAfterMs = 5000;
    static constexpr std::int64_t kStallAfterMs = 5000;
    static constexpr std::int64_t kLowSpeechAfterMs = 6000;

    struct Services {
        Clock* clock = &Clock::system();
        CaptureLog* log = &CaptureLog::instance();
        // Told when the engine session opens ("Opening engine session…") and is ready.
        AppHealthNotifier* health = &AppHealthNotifier::instance();
        std::unique_ptr<TakeMicrophone> microphone;
        TakeEngineLink engine;
        // The whole-take re-analysis of the default finish hook and of uploads.
        SidecarClient* client = nullptr;
        // Stores a finished take (the default finish hook's writer); none: nothing is stored.
        std::function<QFuture<std::optional<Capture>>(const FinishedTake&, const QString& title)> store;
        // The default finish hook's re-analysis of a stored take; none: no re-analysis.
        std::function<QFuture<std::optional<Capture>>(const Capture&, int denoiseLevel)> refine;
        // The recognition code of a target language; none when the language is unknown.
        std::function<QString(const QString& languageCode)> asrCodeFor;
        // The maximum take length; the model configuration's when none.
        std::optional<std::int64_t> maxTakeMs;
        // Held while the microphone is open, so no player sounds over the take; none: the
        // process's stage.
        AudioStage* audioStage = nullptr;
    };

    LiveTakeController(LiveTakeCopy copy, std::optional<Script> script, SettingsStore* settings,
                       Services services, FinishHook finish = {}, EngineFailure onEngineFailure = {},
                       TakeScored onTakeScored = {});
    ~LiveTakeController() override;

    // Operations: none of them fails; each future completes when the operation is over.
    QFuture<void> start();
    QFuture<void> pause();
    QFuture<void> resume();
    QFuture<void> stop();
    QFuture<void> retryFinish();
    void retake();
    QFuture<void> abandon();
    QFuture<void> cancel();
    QFuture<void> prewarm();
    // Fails with the open's error.
    QFuture<void> ensureEngineSession();
    void updateSettings(SettingsStore* settings);
    void setScript(std::optional<Script> script);
    void setCopy(LiveTakeCopy copy) { copy_ = std::move(copy); }
    const LiveTakeCopy& copy() const { return copy_; }
    QList<QByteArray> audioChunks() const { return chunks_; }
    void dispose();

    // Observable state; every change is followed by changed() unless disposed.
    [[nodiscard]] Subscription listen(std::function<void()> listener);
    LiveTakeStage stage() const { return stage_; }
    const StitchedResult& stitched() const { return stitched_; }
    const std::optional<Capture>& savedCapture() const { return savedCapture_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::optional<TakeMicWarning>& micWarning() const { return micWarning_; }
    Notifier<double>& level() { return level_; }
    Notifier<LiveMicQualitySnapshot>& micQuality() { return micQuality_; }
    bool voiceDetected() const { return voiceDetected_; }
    const std::optional<QDateTime>& startedAt() const { return startedAt_; }
    bool isStarting() const { return isStarting_; }
    bool isPausing() const { return isPausing_; }
    bool isStopping() const { return isStopping_; }
    const std::optional<FinishedTake>& pendingTake() const { return pendingTake_; }
    int epoch() const { return epoch_; }
    int takeGeneration() const { return takeGeneration_; }
    const std::optional<Script>& script() const { return script_; }
    bool canRetryFinish() const { return pendingTake_ && stage_ == LiveTakeStage::failed && !isStopping_; }
    std::int64_t elapsedMs() const { return elapsedMs_; }
    int effectiveDenoiseLevel() const;
    SidecarClient* sidecarClient() const { return services_.client; }
    EventStream<QString>& audioDrops() { return audioDrops_; }
    EventStream<LanguageMismatchVerdict>& languageMismatch() { return languageMismatch_; }
    // Whole 960-byte frames handed to stream sessions in this take, and the tail waiting.
    int fedFrameCount() const { return fedFrames_; }
    qsizetype engineRemainderBytes() const { return engineRemainder_.size(); }
    bool isDisposed() const { return disposed_; }

  private:
    struct Slot {
        std::shared_ptr<int> token;
        std::optional<SharedOutcome<void>> outcome;
        bool busy() const { return static_cast<bool>(token); }
        QFuture<void> join() const { return outcome->future(); }
        void clear() {
            token.reset();
            outcome.reset();
        }
    };
    QFuture<void> runInSlot(Slot& slot, std::function<QFuture<void>()> body, bool* flag);
    // Runs `body` once the operation in `other` is over (at once when none runs).
    QFuture<void> afterSlot(const Slot& other, std::function<QFuture<void>()> body);

    QFuture<void> record(bool resuming);
    void failStart(const QString& message, int runEpoch);
    void failActiveStream(const QString& message, int runEpoch);
    QFuture<void> closeMic();
    // The audio stage from the microphone's opening to its closing.
    void holdAudioStage();
    void releaseAudioStage();
    bool holdsAudioStage_ = false;
    int openingRun_ = -1;
    QFuture<void> openStream(int generation);
    void releaseTransport();
    void closeEngineSession();
    void closeStreamSession();
    void stopWatch();
    void recordAfterPermission(int run, bool resuming, Completer<void> done);
    void recordOpenMic(int run, bool resuming, Completer<void> done);
    void recordAfterOpen(int run, bool resuming, Completer<void> done, const AudioStreamHandle& handle);
    void recordOpenFailed(int run, const std::exception_ptr& error, Completer<void> done);
    QFuture<void> pauseBody();
    QFuture<void> stopBody();
    QFuture<void> finishPendingTake(FinishedTake take);
    QFuture<std::optional<Capture>> persistAndRefine(const FinishedTake& take);
    FinishedTake buildFinishedTake() const;
    TakeConfiguration buildConfiguration() const;
    LauncherWorkspace workspaceNow() const;
    void resetTakeState();
    void resetLevel();
    void buildStreamSession(bool resuming);

    // Metering, warnings and the take's clock.
    void onBytes(const QByteArray& bytes);
    void feedEngine(const QByteArray& bytes);
    void meter(const QByteArray& chunk);
    void armTimers();
    void cancelTimers();
    void onWatchdog();
    void onHeartbeat();
    void tick();
    void maybeAutoCompleteAfterQuiet();
    void refreshElapsed();
    std::int64_t takeNowMs() const;  // recorded time, on the take's own stopwatch
    std::int64_t maxTakeMs() const;
    bool autoStopOnSilence() const;

    void setStage(LiveTakeStage stage) { stage_ = stage; }
    void notify();
    bool current(int runEpoch) const { return !disposed_ && epoch_ == runEpoch; }

    LiveTakeCopy copy_;
    std::optional<Script> script_;
    SettingsStore* settings_;
    Services services_;
    Clock& clock_;
    CaptureLog& log_;
    FinishHook finish_;
    EngineFailure onEngineFailure_;
    TakeScored onTakeScored_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    LiveTakeStage stage_ = LiveTakeStage::ready;
    StitchedResult stitched_;
    std::optional<Capture> savedCapture_;
    std::optional<QString> errorMessage_;
    std::optional<TakeMicWarning> micWarning_;
    Notifier<double> level_{0.0};
    Notifier<LiveMicQualitySnapshot> micQuality_;
    Notifier<int> changes_{0};
    bool voiceDetected_ = false;
    std::optional<QDateTime> startedAt_;
    bool isStarting_ = false, isPausing_ = false, isStopping_ = false;
    std::optional<FinishedTake> pendingTake_;
    int epoch_ = 0;
    int takeGeneration_ = 0;
    bool disposed_ = false;

    QList<QByteArray> chunks_;
    QByteArray pendingPcm_;
    QByteArray engineRemainder_;
    int fedFrames_ = 0;
    // The take's stopwatch: recorded time before the current run, plus the run's own.
    std::int64_t recordedBeforeRunMs_ = 0;
    std::optional<std::int64_t> runStartedMonoMs_;
    std::int64_t elapsedMs_ = 0;
    std::int64_t micOpenStartedMs_ = 0;
    int cursorHighWater_ = 0;
    std::optional<std::int64_t> cursorAdvancedAtTakeMs_;
    std::optional<TakeConfiguration> configuration_;

    std::optional<AudioInputDevice> device_;
    std::optional<AudioStreamHandle> mic_;
    Subscription micSubscription_;

    std::shared_ptr<StreamTransport> transport_;
    bool transportFromCache_ = false;
    std::shared_ptr<SidecarStreamSession> engineSession_;
    std::optional<SharedOutcome<void>> engineOpen_;
    int engineGeneration_ = 0;
    std::shared_ptr<StreamSession> streamSession_;
    Subscription resultsSubscription_, dropsSubscription_, mismatchSubscription_;

    // Metering state; voice times are on the take's stopwatch so a pause is not quiet time.
    double levelEma_ = 0;
    std::optional<std::int64_t> lastLevelPublishMonoMs_;
    LiveMicQualityEstimator estimator_;
    LiveMicQualitySmoother smoother_;
    int frameCount_ = 0;
    std::optional<std::int64_t> lastFrameMonoMs_;
    std::optional<std::int64_t> lastVoiceTakeMs_;
    Subscription tickTimer_, watchdogTimer_, heartbeatTimer_;

    Slot startSlot_, pauseSlot_, stopSlot_;
    EventStream<QString> audioDrops_;
    EventStream<LanguageMismatchVerdict> languageMismatch_;
};

// What a take records besides its audio and analysis: its language pair and, with a script,
// the script read.
PersistedCaptureContext persistedContextFor(const LauncherWorkspace& workspace,
                                            const std::optional<Script>& script);

// The default finish hook's store: the take through the capture writer, which must outlive it.
std::function<QFuture<std::optional<Capture>>(const FinishedTake&, const QString& title)> storeWith(
    const CaptureWriter& writer);

// The default finish hook's whole-take re-analysis through the capture refiner, which must
// outlive it; `analyze` is the engine's one-shot analysis. With `settings`, the refined take
// keeps the number its review shows under the learner's tolerance.
std::function<QFuture<std::optional<Capture>>(const Capture&, int denoiseLevel)> refineWith(
    const CaptureRefiner& refiner,
    std::function<QFuture<AnalyzeResponse>(const QString&, const AnalyzeOptions&)> analyze,
    SettingsStore* settings = nullptr);

}  // namespace tarvello::app
