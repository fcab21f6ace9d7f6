/*
 * Takes a live recording from the microphone permission through to a stored capture, with pause,
 * resume, retry and abandon on the way. Microphone bytes are kept whole for storage and also cut
 * into frames for the engine, whose stitched results flow back and are published to listeners.
 * Starting, pausing and stopping are asynchronous and each has a slot: a repeated call joins the
 * running one, a pause waits for a start, a stop waits for a pause. An epoch number marks the run
 * that counts, and continuations compare it before they touch state, while a separate engine
 * generation does the same for session opening. Failures end in the failed stage, and a take that
 * can still be stored waits there for a retry.
 */
#include "screens/capture/logic/live_take_controller.hpp"

#include "data/language_registry.hpp"
#include "engine/capture/capture_refiner.hpp"
#include "engine/capture/capture_writer.hpp"
#include "engine/client/engine_errors.hpp"
#include "engine/client/model_pack_environment.hpp"
#include "engine/db/sql_value.hpp"
#include "engine/live/script_tracking.hpp"
#include "l10n/app_localizations.hpp"
#include "l10n/localization.hpp"
#include "screens/capture/logic/take_async.hpp"
#include "services/audio/mic_input_status.hpp"
#include "services/audio/mic_selection.hpp"
#include "services/settings/settings_store.hpp"
#include "widgets/context/mic_picker.hpp"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tarvello::app {

using take_detail::onDone;
using take_detail::settleFrom;
using take_detail::withTimeout;

namespace {

// Fixed notation with five decimals keeps quiet levels readable in the log: 0.00123 is written as
// 0.00123 and not in exponent form.
QString fixed5(double value) {
    return QString::number(value, 'f', 5);
}

// Drops a session on the next turn of the event loop, so that none of its own
// continuations is running when it goes.
void releaseLater(std::shared_ptr<StreamSession> session) {
    if (!session) return;
    onNextTurn([session = std::move(session)]() mutable { session.reset(); });
}

// The unknown case leaves the switch and shares the last return, so a value outside the enum also
// gives "unknown".
QString qualityName(LiveMicQuality quality) {
    switch (quality) {
        case LiveMicQuality::poor:
            return QStringLiteral("poor");
        case LiveMicQuality::fair:
            return QStringLiteral("fair");
        case LiveMicQuality::good:
            return QStringLiteral("good");
        case LiveMicQuality::unknown:
            break;
    }
    return QStringLiteral("unknown");
}

// Gives an empty code when the registry is not loaded yet or has no entry for the language, so a
// take can start before the registry is there.
QString defaultAsrCode(const QString& languageCode) {
    if (!LanguageRegistry::isLoaded()) return {};
    const std::optional<LanguageEntry> entry = LanguageRegistry::instance().lookup(languageCode);
    return entry ? entry->asr : QString();
}

// Owns one recorder for its whole life and lends it to a provider made afresh for each open. The
// recorder is disposed in the destructor, so an open stream has to be stopped before the
// microphone object is released.
class RecorderMicrophone final : public TakeMicrophone {
  public:
    explicit RecorderMicrophone(channels::BinaryMessenger* host)
        : host_(host), recorder_(AudioRecorder::create()) {}
    ~RecorderMicrophone() override { (void)recorder_->dispose(); }
    QFuture<bool> hasPermission() override { return recorder_->hasPermission(); }
    QFuture<QList<AudioInputDevice>> listInputDevices() override { return recorder_->listInputDevices(); }
    QFuture<AudioStreamHandle> open(const std::optional<AudioInputDevice>& device) override {
        return ProductionAudioStreamProvider(host_).start(device, *recorder_);
    }

  private:
    channels::BinaryMessenger* host_;
    std::unique_ptr<AudioRecorder> recorder_;
};

}  // namespace

// Without a default label the compiler can warn when a new stage has no name here; a value outside
// the enum gives a null string.
QString liveTakeStageName(LiveTakeStage stage) {
    switch (stage) {
        case LiveTakeStage::ready:
            return QStringLiteral("ready");
        case LiveTakeStage::recording:
            return QStringLiteral("recording");
        case LiveTakeStage::paused:
            return QStringLiteral("paused");
        case LiveTakeStage::analyzing:
            return QStringLiteral("analyzing");
        case LiveTakeStage::result:
            return QStringLiteral("result");
        case LiveTakeStage::failed:
            return QStringLiteral("failed");
    }
    return {};
}

// The texts are matched to the fields by position and are plain strings, so a swapped pair
// compiles and shows the wrong message. Insert a new text at the same place in both lists.
LiveTakeCopy LiveTakeCopy::of(const AppLocalizations& l10n) {
    // The placeholder is passed as the error itself, so it survives into the finished text and a
    // later arg() call can fill in the real message, as the stream and engine failures do.
    const QString error = QStringLiteral("%1");
    return {l10n.onboardingMicDeniedTitle(),
            l10n.captureMicStartTimeoutError(8),
            l10n.captureMicNoDataBanner(5),
            l10n.captureNoAudioError(),
            l10n.captureFreeSpeechTitle(),
            l10n.noSoundTitle(),
            l10n.captureOpeningEngine(),
            l10n.captureFinishFailed(),
            l10n.captureSaveFailed(),
            l10n.captureWavNotAnalyzed(),
            l10n.captureCeilingSaved(),
            l10n.captureCeilingSaving(),
            l10n.captureUploadCeiling(45),
            l10n.captureDropWavOnly(),
            l10n.captureAudioStreamFailed(error),
            l10n.captureEngineStartFailed(error),
            l10n.captureEngineNotBuiltBanner(),
            l10n.captureEngineFailedBanner(),
            l10n.captureWavTooLong(kMaxUploadSeconds / 60),
            l10n.captureWavUnreadable(),
            l10n.captureWavTooShort(),
            l10n.micLostDuringTake(),
            l10n.captureDiskFull()};
}

LiveTakeCopy LiveTakeCopy::published() {
    return of(*publishedAppLocalizations());
}

// The presence of a script decides both the mode and the source: with one, the source is the
// script's id and its text becomes the expected text; without one, the source is "free_speech" and
// no expected text is set.
PersistedCaptureContext persistedContextFor(const LauncherWorkspace& workspace,
                                            const std::optional<Script>& script) {
    PersistedCaptureContext context;
    context.workspaceId = workspace.key.toStdString();
    context.l1Code = workspace.nativeLanguage.toStdString();
    context.l2Code = workspace.targetLanguage.toStdString();
    context.captureMode = script ? CaptureMode::scriptReading : CaptureMode::freeSpeech;
    context.sourceMode = script ? script->id.toStdString() : std::string("free_speech");
    if (script) {
        context.expectedText = script->text.toStdString();
        if (script->intonationIntent) context.intonationIntent = script->intonationIntent->toStdString();
    }
    return context;
}

std::function<QFuture<std::optional<Capture>>(const FinishedTake&, const QString& title)> storeWith(
    const CaptureWriter& writer) {
    // The writer is held by reference, so it must outlive the returned function. The context is
    // built from the workspace and script frozen in the take, not from what is selected when the
    // storing runs.
    return [&writer](const FinishedTake& take, const QString& title) {
        return writer.persist(take.chunks, persistedContextFor(take.workspace, take.script),
                              std::chrono::milliseconds(take.durationMs), take.result, take.startedAt, title);
    };
}

std::function<QFuture<std::optional<Capture>>(const Capture&, int denoiseLevel)> refineWith(
    const CaptureRefiner& refiner,
    std::function<QFuture<AnalyzeResponse>(const QString&, const AnalyzeOptions&)> analyze,
    SettingsStore* settings) {
    // The refiner is held by reference and must outlive the function. The settings are held by a
    // QPointer, because the refinement may run after they are gone; the tolerance then keeps the
    // default of RefineOptions.
    return [&refiner, analyze = std::move(analyze), settings = QPointer<SettingsStore>(settings)](
               const Capture& capture, int denoiseLevel) {
        RefineOptions options;
        options.client = analyze;
        options.denoiseLevel = denoiseLevel;
        // The refined take keeps the number its review shows, as it was stored with.
        if (settings) options.reviewTolerance = settings->feedbackTolerance.value();
        return refiner.refine(capture, options);
    };
}

std::unique_ptr<TakeMicrophone> TakeMicrophone::production(channels::BinaryMessenger* host) {
    return std::make_unique<RecorderMicrophone>(host);
}

TakeEngineLink TakeEngineLink::of(TransportCache& cache, SidecarClient& client) {
    // A screen torn down with the window ends its take after the App let the cache go: the
    // transport it held then goes with it, into no cache.
    const TransportCacheRef ref(cache);
    // Throws instead of returning null, so acquiring and warming up without a cache become
    // ordinary failures: openStream and prewarm call these inside a try block and turn the
    // exception into a failed outcome.
    const auto installed = [ref]() -> TransportCache& {
        if (TransportCache* c = ref.get()) return *c;
        throw StateError(QStringLiteral("The engine transport cache is gone."));
    };
    TakeEngineLink link;
    link.acquire = [installed] { return installed().acquire(); };
    link.release = [ref](const std::shared_ptr<StreamTransport>& t) {
        TransportCache* c = ref.get();
        return c ? c->release(t) : doneFuture();
    };
    // The client is captured by reference and must outlive the link, unlike the cache, whose
    // disappearance the reference object can tell.
    link.openStream = [&client](const std::shared_ptr<StreamTransport>& t) { return client.openStream(t); };
    link.analyzer = [](const std::shared_ptr<SidecarStreamSession>& s) { return analyzerOf(s); };
    link.warmupAtBoot = [installed] { return installed().warmupAtBoot(); };
    return link;
}

// The clock and the log are dereferenced here and so must not be null. They are read through
// services_, since the parameter has been moved from, which requires services_ to be declared
// before them in the class.
LiveTakeController::LiveTakeController(LiveTakeCopy copy, std::optional<Script> script,
                                       SettingsStore* settings, Services services, FinishHook finish,
                                       EngineFailure onEngineFailure, TakeScored onTakeScored)
    : copy_(std::move(copy)),
      script_(std::move(script)),
      settings_(settings),
      services_(std::move(services)),
      clock_(*services_.clock),
      log_(*services_.log),
      finish_(std::move(finish)),
      onEngineFailure_(std::move(onEngineFailure)),
      onTakeScored_(std::move(onTakeScored)) {
    // Fills in the two functions that buildStreamSession calls without a check; a caller such as a
    // test can supply its own instead.
    if (!services_.asrCodeFor) services_.asrCodeFor = defaultAsrCode;
    if (!services_.engine.analyzer)
        services_.engine.analyzer = [](const std::shared_ptr<SidecarStreamSession>& s) {
            return analyzerOf(s);
        };
}

// An explicit dispose may have come earlier, so the work is done here just when it is still due.
// The microphone callbacks hold a weak pointer to alive_, which expires with this object and turns
// late bytes away.
LiveTakeController::~LiveTakeController() {
    if (!disposed_) dispose();
    *alive_ = false;
}

// The notified number carries no meaning, so it is dropped: a listener reads the new state from
// the controller itself.
Subscription LiveTakeController::listen(std::function<void()> listener) {
    return changes_.listen([listener = std::move(listener)](const int&) { listener(); });
}

void LiveTakeController::notify() {
    if (!disposed_) changes_.notify();
}

// A stored level outside 0 to 2 is pulled to the nearest end, so 5 becomes 2 and -1 becomes 0.
// Without settings the level is 0.
int LiveTakeController::effectiveDenoiseLevel() const {
    return settings_ ? std::clamp(settings_->denoiseLevel.value(), 0, 2) : 0;
}

LauncherWorkspace LiveTakeController::workspaceNow() const {
    return LauncherWorkspace::fromSettings(settings_);
}

// Freezes script, workspace and denoise level together. A take keeps this copy from its start to
// its storing, so a settings change in between cannot mix two configurations in one capture.
TakeConfiguration LiveTakeController::buildConfiguration() const {
    return {script_, workspaceNow(), effectiveDenoiseLevel()};
}

// An injected limit wins, then the active model configuration, then the built-in default. The
// value is asked for on each tick, so a catalogue that loads during a take applies from then on.
std::int64_t LiveTakeController::maxTakeMs() const {
    if (services_.maxTakeMs) return *services_.maxTakeMs;
    try {
        return ModelConfig::active().review.maxTakeMs;
    } catch (const std::exception&) {
        return ModelConfig::Review{}.maxTakeMs;  // the catalogue is not loaded yet
    }
}

bool LiveTakeController::autoStopOnSilence() const {
    return settings_ ? settings_->autoStopOnSilence.value() : true;
}

// Ignored without a sign once a take records, is paused, is analysed or shows its result; the
// caller has to hand the settings over again when the controller is ready.
void LiveTakeController::updateSettings(SettingsStore* settings) {
    if (stage_ == LiveTakeStage::ready || stage_ == LiveTakeStage::failed) settings_ = settings;
}

void LiveTakeController::setScript(std::optional<Script> script) {
    // A take that is still opening its microphone has the stage it started from, so a new script
    // is accepted then, but that take keeps the script its configuration copied in record.
    if (stage_ == LiveTakeStage::ready || stage_ == LiveTakeStage::failed) script_ = std::move(script);
}

// Marks the slot busy before the body runs, so a call made from inside the body already joins it.
// The returned future succeeds even when the body's future fails; failures show in the stage and
// error text instead. The body must report failure through its future, because an exception would
// leave the slot busy.
QFuture<void> LiveTakeController::runInSlot(Slot& slot, std::function<QFuture<void>()> body, bool* flag) {
    auto token = std::make_shared<int>(0);
    SharedOutcome<void> outcome;
    slot.token = token;
    slot.outcome = outcome;
    QFuture<void> running = body();
    onDone(running, this, [this, &slot, token, outcome, flag](const QFuture<void>&) {
        // The token tells whether the slot still belongs to this body. A stop or an abandon may
        // have cleared the slot and a new start may have filled it; the old body then frees
        // neither the slot nor the flag, but still completes its own waiters.
        if (slot.token == token) {
            slot.clear();
            if (flag) *flag = false;
            notify();
        }
        outcome.complete();
    });
    return outcome.future();
}

// Runs the body at once when the other slot is free, otherwise after its work has ended, well or
// badly. The state may have changed during the wait, so pauseBody and stopBody repeat the checks
// their callers made.
QFuture<void> LiveTakeController::afterSlot(const Slot& other, std::function<QFuture<void>()> body) {
    if (!other.busy()) return body();
    Completer<void> done;
    onDone(other.join(), this, [this, done, body = std::move(body)](const QFuture<void>&) {
        onDone(body(), this, [done](const QFuture<void>&) { done.complete(); });
    });
    return done.future();
}

// --- Take clock

std::int64_t LiveTakeController::takeNowMs() const {
    // Time in the take is the finished runs plus the current one, so pauses do not count. With
    // 4000 ms recorded before a pause, a resume at monotonic 10000 and a reading at 12500, the
    // result is 6500.
    return recordedBeforeRunMs_ + (runStartedMonoMs_ ? clock_.monotonicMs() - *runStartedMonoMs_ : 0);
}

void LiveTakeController::refreshElapsed() {
    elapsedMs_ = takeNowMs();
}

void LiveTakeController::stopWatch() {
    // The running part must be added before the run's start is forgotten, or it would be lost. A
    // second call adds nothing, which lets a stop follow a pause without counting time twice.
    recordedBeforeRunMs_ = takeNowMs();
    runStartedMonoMs_.reset();
    elapsedMs_ = recordedBeforeRunMs_;
}

// --- Start and resume

QFuture<void> LiveTakeController::start() {
    // A second press during opening gets the future of the first instead of a second microphone.
    if (startSlot_.busy()) return startSlot_.join();
    // A pending take blocks a new start, because record would clear its audio; it has to be stored
    // by a retry or dropped by a retake or an abandon first.
    if (disposed_ || isPausing_ || isStopping_ || pendingTake_ ||
        (stage_ != LiveTakeStage::ready && stage_ != LiveTakeStage::failed))
        return doneFuture();
    return runInSlot(
        startSlot_, [this] { return record(false); }, nullptr);
}

QFuture<void> LiveTakeController::resume() {
    if (startSlot_.busy()) return startSlot_.join();
    if (disposed_ || isPausing_ || isStopping_ || stage_ != LiveTakeStage::paused) return doneFuture();
    // No flag is given to the slot here or in start: isStarting_ is set in record and cleared by
    // whichever step ends the start, which may be a stop long before the slot is free.
    return runInSlot(
        startSlot_, [this] { return record(true); }, nullptr);
}

QFuture<void> LiveTakeController::record(bool resuming) {
    // Makes continuations of earlier runs stale. This run's number travels through the permission,
    // device and microphone steps, and each compares it before going on.
    const int run = ++epoch_;
    errorMessage_.reset();
    isStarting_ = true;
    // A fresh take clears the audio, results and clock. A resume keeps them, including the part of
    // a frame left in engineRemainder_, so the audio sent to the engine continues without a gap in
    // its bytes.
    if (!resuming) {
        pendingTake_.reset();
        configuration_ = buildConfiguration();
        chunks_.clear();
        engineRemainder_.clear();
        pendingPcm_.clear();
        fedFrames_ = 0;
        stitched_ = StitchedResult{};
        recordedBeforeRunMs_ = 0;
        runStartedMonoMs_.reset();
        elapsedMs_ = 0;
        startedAt_.reset();
        voiceDetected_ = false;
        lastVoiceTakeMs_.reset();
        cursorHighWater_ = 0;
        cursorAdvancedAtTakeMs_.reset();
    } else {
        // The cursor counts as having just moved when the take resumes. The time it has stood
        // still then starts from zero, so what passed before the pause cannot help to end the
        // take.
        cursorHighWater_ = stitched_.scriptCursor.value_or(0);
        cursorAdvancedAtTakeMs_ = takeNowMs();
    }
    resetLevel();
    // Counted anew for each run, so the first-frame log and the missing-data check also work after
    // a resume.
    frameCount_ = 0;
    lastFrameMonoMs_.reset();
    micWarning_.reset();
    notify();

    Completer<void> done;
    QFuture<bool> permission;
    // An exception thrown by the call itself is turned into a failed future, so both kinds of
    // failure take the same path below.
    try {
        permission = services_.microphone->hasPermission();
    } catch (...) {
        permission = failedFuture<bool>(std::current_exception());
    }
    onDone(permission, this, [this, run, resuming, done](const QFuture<bool>& answered) {
        if (!current(run)) return done.complete();
        if (std::exception_ptr failure = failureOf(answered)) return recordOpenFailed(run, failure, done);
        const bool granted = QFuture<bool>(answered).result();
        log_.log(QStringLiteral("mic.hasPermission"), {{QStringLiteral("ok"), granted}});
        // A refusal is not a failed take: the stage goes back to ready with an explanation, and
        // the start can be pressed again once access is granted.
        if (!granted) {
            setMicInputPermissionDenied();
            isStarting_ = false;
            setStage(LiveTakeStage::ready);
            errorMessage_ = copy_.micDenied;
            notify();
            return done.complete();
        }
        recordAfterPermission(run, resuming, done);
    });
    return done.future();
}

void LiveTakeController::recordAfterPermission(int run, bool resuming, Completer<void> done) {
    // Without settings there is no choice of microphone; an empty device stands for the system
    // default.
    if (!settings_) {
        device_.reset();
        return recordOpenMic(run, resuming, done);
    }
    onDone(micForTake(
               micSelectionOf(*settings_), [this] { return services_.microphone->listInputDevices(); }, log_),
           this, [this, run, resuming, done](const QFuture<std::optional<AudioInputDevice>>& chosen) {
               if (!current(run)) return done.complete();
               device_ = QFuture<std::optional<AudioInputDevice>>(chosen).result();
               recordOpenMic(run, resuming, done);
           });
}

void LiveTakeController::holdAudioStage() {
    // The flag pairs one beginRecording with one endRecording, however often the microphone is
    // opened or closed in between. Several paths close it, and an unmatched end could release the
    // stage for someone else.
    if (holdsAudioStage_) return;
    holdsAudioStage_ = true;
    AudioStage& stage = services_.audioStage ? *services_.audioStage : AudioStage::instance();
    // A review or preview that plays now is stopped; none starts until the microphone closes.
    (void)stage.beginRecording();
}

void LiveTakeController::releaseAudioStage() {
    if (!holdsAudioStage_) return;
    holdsAudioStage_ = false;
    (services_.audioStage ? *services_.audioStage : AudioStage::instance()).endRecording();
}

void LiveTakeController::recordOpenMic(int run, bool resuming, Completer<void> done) {
    micOpenStartedMs_ = clock_.monotonicMs();
    // Taken before the microphone opens, so that playback is stopped before the first sample can
    // pick it up.
    holdAudioStage();
    // Remembers which run asked for the microphone last; an overtaken run checks it below before
    // it gives up the audio stage that a newer run may be using.
    openingRun_ = run;
    CaptureLogData data{
        {QStringLiteral("sample_rate"), 16000},
        {QStringLiteral("device_id"), device_ ? device_->id : QStringLiteral("(system default)")}};
    if (device_) data.append({QStringLiteral("device_label"), device_->label});
    log_.log(QStringLiteral("mic.startStream"), data);
    QFuture<AudioStreamHandle> opening;
    try {
        opening = services_.microphone->open(device_);
    } catch (...) {
        opening = failedFuture<AudioStreamHandle>(std::current_exception());
    }
    // A handle that arrives after the limit is stopped at once.
    auto late = [this](QFuture<AudioStreamHandle> arrived) {
        if (failureOf(arrived)) return;
        AudioStreamHandle handle = arrived.result();
        if (handle.stop)
            (void)withTimeout(handle.stop(), clock_, kMicStopTimeoutMs, QStringLiteral("mic stop"),
                              processContext());
    };
    // After the limit the waiting side gets a timeout, while the real answer, if it still comes,
    // goes to the function above. Without that a slow device would stay open with nobody holding
    // its handle.
    QFuture<AudioStreamHandle> limited =
        withTimeout(opening, clock_, kMicStartTimeoutMs, QStringLiteral("microphone start"), this,
                    std::function<void(QFuture<AudioStreamHandle>)>(late));
    onDone(limited, this, [this, run, resuming, done](const QFuture<AudioStreamHandle>& opened) {
        // The microphone opened in time but the run was stopped or replaced meanwhile. Its handle
        // was not stored in mic_, so closeMic cannot reach it and it has to be stopped here.
        if (disposed_ || epoch_ != run) {
            if (!failureOf(opened)) {
                AudioStreamHandle handle = QFuture<AudioStreamHandle>(opened).result();
                if (handle.stop) (void)handle.stop();
            }
            // Unless a later run opens the microphone by now.
            if (!mic_ && openingRun_ == run) releaseAudioStage();
            return done.complete();
        }
        if (std::exception_ptr failure = failureOf(opened)) return recordOpenFailed(run, failure, done);
        if (device_) {
            setMicInputOk(device_->label);
        } else {
            setMicInputSystemDefault();
        }
        recordAfterOpen(run, resuming, done, QFuture<AudioStreamHandle>(opened).result());
    });
}

// Also receives a failed permission check. A timeout is given its own text; other errors are shown
// as they are. The future completes normally, which frees the start slot for another attempt.
void LiveTakeController::recordOpenFailed(int run, const std::exception_ptr& error, Completer<void> done) {
    if (!current(run)) return done.complete();
    const QString text = errorText(error);
    log_.log(QStringLiteral("mic.startStream.failed"), {{QStringLiteral("err"), text}});
    setMicInputOpenFailed(text);
    failStart(isTimeout(error) ? copy_.micStartTimeout : text, run);
    done.complete();
}

void LiveTakeController::recordAfterOpen(int run, bool resuming, Completer<void> done,
                                         const AudioStreamHandle& handle) {
    mic_ = handle;
    std::weak_ptr<bool> alive = alive_;
    // Bytes may arrive before the engine session is open; onBytes then holds them back in
    // pendingPcm_. The run number goes with the error handler, so an error from an earlier run
    // cannot fail a later one.
    micSubscription_ = handle.stream.listen(
        {[this, alive](const QByteArray& bytes) {
             if (alive.lock()) onBytes(bytes);
         },
         [this, alive, run](const QString& error) {
             if (!alive.lock()) return;
             // The audio until then is kept for Retry; the learner reads why it ended.
             failActiveStream(isMicLost(error) ? copy_.micLost : copy_.audioStreamFailed.arg(error), run);
         }});
    // Set on the first run and kept on a resume, so a capture carries the time its recording
    // began.
    if (!startedAt_) startedAt_ = clock_.now();
    // The take's clock and the recording stage begin as soon as the microphone is open, not when
    // the engine answers, so words spoken during a slow engine start are recorded and timed.
    runStartedMonoMs_ = clock_.monotonicMs();
    armTimers();
    setStage(LiveTakeStage::recording);
    notify();

    onDone(ensureEngineSession(), this, [this, run, resuming, done](const QFuture<void>& opened) {
        if (std::exception_ptr failure = failureOf(opened)) {
            if (current(run)) {
                const QString text = errorText(failure);
                // The state is settled first and the engine callback is told afterwards, so a
                // callback that looks at the controller finds it failed and not halfway through a
                // start.
                failStart(copy_.engineStartFailed.arg(text), run);
                if (onEngineFailure_) onEngineFailure_(text);
            }
            return done.complete();
        }
        // The engine may answer after the take has ended or failed. Building a stream session then
        // would attach it to a take that no longer records.
        if (!current(run) || stage_ != LiveTakeStage::recording) return done.complete();
        // The session must exist before the held audio is fed, because feedEngine leaves bytes in
        // the remainder without one. Emptying the buffer in the same step keeps the audio in order
        // and sends none of it twice.
        buildStreamSession(resuming);
        if (!pendingPcm_.isEmpty()) feedEngine(std::exchange(pendingPcm_, QByteArray()));
        isStarting_ = false;
        notify();
        done.complete();
    });
}

void LiveTakeController::buildStreamSession(bool resuming) {
    if (!configuration_) configuration_ = buildConfiguration();
    const QString language = configuration_->workspace.targetLanguage;
    TakeStreamOptions options;
    options.targetAsrCode = services_.asrCodeFor(language);
    // The previous stream session ended with the pause, so the new one is given the words, script
    // cursor and tracking state reached so far. Without these seeds its first result would replace
    // everything recognised before the pause.
    if (resuming) {
        options.seedStitched = stitched_;
        options.seedScriptCursor = stitched_.scriptCursor.value_or(0);
        options.seedScriptTrackingLost = stitched_.scriptTrackingLost;
    }
    std::weak_ptr<bool> alive = alive_;
    // The session asks for the take time through this function, which reads the value of the last
    // refresh and gives 0 once the controller is gone.
    std::shared_ptr<StreamSession> session = buildTakeStreamSession(
        configuration_->denoiseLevel,
        [this, alive]() -> std::int64_t { return alive.lock() ? elapsedMs_ : 0; }, language,
        configuration_->script, services_.engine.analyzer(engineSession_), options, clock_, log_);
    streamSession_ = session;
    resultsSubscription_ = session->results().listen([this](const StitchedResult& result) {
        if (disposed_) return;
        // Progress counts when it passes the highest cursor so far. If the cursor goes from 7 back
        // to 5 and again to 7, the time of the last advance stays that of the first 7, so wavering
        // does not delay the automatic stop.
        if (result.scriptCursor && *result.scriptCursor > cursorHighWater_) {
            cursorHighWater_ = *result.scriptCursor;
            cursorAdvancedAtTakeMs_ = takeNowMs();
        }
        stitched_ = result;
        notify();
    });
    dropsSubscription_ = session->audioDrops().listen([this](const QString& notice) {
        log_.log(QStringLiteral("engine.audio.dropped"), {{QStringLiteral("msg"), notice}});
        audioDrops_.add(notice);
    });
    mismatchSubscription_ =
        session->languageMismatch().listen([this](const LanguageMismatchVerdict& verdict) {
            log_.log(QStringLiteral("engine.language.mismatch"),
                     {{QStringLiteral("detected"), verdict.language},
                      {QStringLiteral("confidence"), verdict.share},
                      {QStringLiteral("samples"), verdict.observations}});
            languageMismatch_.add(verdict);
        });
}

// Ends a run whose start did not succeed. No pending take is made, so retryFinish does nothing
// afterwards and a new start is allowed at once.
void LiveTakeController::failStart(const QString& message, int runEpoch) {
    if (!current(runEpoch)) return;
    cancelTimers();
    (void)closeMic();
    pendingPcm_.clear();
    engineRemainder_.clear();
    stopWatch();
    resetLevel();
    isStarting_ = false;
    setStage(LiveTakeStage::failed);
    errorMessage_ = message;
    notify();
}

void LiveTakeController::failActiveStream(const QString& message, int runEpoch) {
    // A pause or stop under way is closing the microphone itself and finishes the take in its own
    // way; an error arriving then must not turn it into a failed one.
    if (disposed_ || epoch_ != runEpoch || isStopping_ || isPausing_ || stage_ != LiveTakeStage::recording)
        return;
    // Raised before the pending take is built, so the take carries the new number. A retry then
    // still counts as current, while an engine opening left over from the broken run does not.
    ++epoch_;
    isStarting_ = false;
    cancelTimers();
    stopWatch();
    (void)closeMic();
    // The audio captured so far is kept as a pending take: the learner may store it with
    // Retry instead of losing the recording to an unplugged microphone.
    if (streamSession_) stitched_ = streamSession_->stitched();
    // Drops the stream session, so the words recognised so far have to be read from it beforehand.
    // The engine gets no final flush on this path.
    closeEngineSession();
    resetLevel();
    if (!chunks_.isEmpty()) pendingTake_ = buildFinishedTake();
    setStage(LiveTakeStage::failed);
    errorMessage_ = message;
    notify();
}

// Gives up the audio stage and the subscription before stopping, so no more bytes are added to the
// take. A second call finds no handle and finishes at once. The returned future succeeds even when
// the device fails to stop or takes too long; that is only logged.
QFuture<void> LiveTakeController::closeMic() {
    releaseAudioStage();
    micSubscription_.reset();
    if (!mic_) return doneFuture();
    AudioStreamHandle handle = std::move(*mic_);
    mic_.reset();
    if (!handle.stop) return doneFuture();
    QFuture<void> stopping;
    try {
        stopping = handle.stop();
    } catch (...) {
        stopping = failedFuture<void>(std::current_exception());
    }
    Completer<void> done;
    CaptureLog* log = &log_;
    // Runs in the process context and captures the log instead of this object, so a slow device is
    // still waited for after the controller has been destroyed.
    onDone(
        withTimeout(stopping, clock_, kMicStopTimeoutMs, QStringLiteral("microphone stop"), processContext()),
        processContext(), [done, log](const QFuture<void>& stopped) {
            if (std::exception_ptr failure = failureOf(stopped))
                log->log(QStringLiteral("mic.stop.slow-or-failed"),
                         {{QStringLiteral("err"), errorText(failure)}});
            done.complete();
        });
    return done.future();
}

// --- Engine session

QFuture<void> LiveTakeController::ensureEngineSession() {
    // A session outlives a pause and is reused on resume, but only while its engine runs. A
    // session whose engine has stopped is dropped below and opened again.
    if (engineSession_ && transport_ && transport_->isRunning()) {
        services_.health->setAppHealth(readyAppHealth());
        return doneFuture();
    }
    if (engineSession_) {
        log_.log(QStringLiteral("engine.openStream.stale-session"));
        engineSession_.reset();
        engineOpen_.reset();
    }
    // An opening already under way is shared, so one engine session serves all who wait for it.
    if (engineOpen_) return engineOpen_->future();
    SharedOutcome<void> outcome;
    // Must be set before openStream is called, which reads it straight away.
    engineOpen_ = outcome;
    (void)openStream(engineGeneration_);
    return outcome.future();
}

QFuture<void> LiveTakeController::openStream(int generation) {
    // Keeps its own handle on the outcome, because closeEngineSession may clear the member while
    // the opening runs and the waiters must be answered all the same.
    SharedOutcome<void> outcome = *engineOpen_;
    // The transport of an earlier take is still held here: ending a take closes the session but
    // not the transport. It is given back after a failed opening or on dispose.
    if (!transport_) {
        try {
            transport_ = services_.engine.acquire();
            transportFromCache_ = true;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            log_.log(QStringLiteral("engine.openStream.failed"),
                     {{QStringLiteral("err"), errorText(failure)}});
            // Cleared before the failure is announced, so a waiter that tries again at once starts
            // a new opening and does not join the failed one.
            engineOpen_.reset();
            outcome.fail(failure);
            return outcome.future();
        }
    }
    log_.log(QStringLiteral("engine.openStream.start"),
             {{QStringLiteral("transport"), QStringLiteral("host engine channel")},
              {QStringLiteral("shared_transport"), transportFromCache_},
              {QStringLiteral("already_running"), transport_ && transport_->isRunning()}});
    // A session on a running engine opens in moments: the app is not warming then, and the
    // shell shows no warm-up banner over the count-in.
    if (!transport_ || !transport_->isRunning())
        services_.health->setAppHealth(makeAppHealth(AppHealth::warming, copy_.openingEngine));
    QFuture<std::shared_ptr<SidecarStreamSession>> opening;
    try {
        opening = services_.engine.openStream(transport_);
    } catch (...) {
        opening = failedFuture<std::shared_ptr<SidecarStreamSession>>(std::current_exception());
    }
    CaptureLog* log = &log_;
    // Closing a late session needs nothing beyond leaving it unused.
    auto late = [log](QFuture<std::shared_ptr<SidecarStreamSession>>) {
        log->log(QStringLiteral("engine.openStream.late-closed"));
    };
    onDone(withTimeout(opening, clock_, kEngineOpenTimeoutMs, QStringLiteral("Opening the engine session"),
                       this, std::function<void(QFuture<std::shared_ptr<SidecarStreamSession>>)>(late)),
           this, [this, generation, outcome](const QFuture<std::shared_ptr<SidecarStreamSession>>& opened) {
               if (std::exception_ptr failure = failureOf(opened)) {
                   log_.log(QStringLiteral("engine.openStream.failed"),
                            {{QStringLiteral("err"), errorText(failure)}});
                   // The transport goes back, so the next attempt acquires one anew. If the
                   // generation has moved on, the member state belongs to a later opening and is
                   // left alone.
                   if (!disposed_ && generation == engineGeneration_) {
                       releaseTransport();
                       engineOpen_.reset();
                   }
                   outcome.fail(failure);
                   return;
               }
               log_.log(QStringLiteral("engine.openStream.done"));
               // A session opened for an older generation is not kept. The outcome completes even
               // so, and the waiting run finds out from its own epoch that it no longer counts.
               // For a current one the session is stored first, because the waiter builds on it
               // immediately.
               if (!disposed_ && generation == engineGeneration_) {
                   engineSession_ = QFuture<std::shared_ptr<SidecarStreamSession>>(opened).result();
                   engineOpen_.reset();
                   services_.health->setAppHealth(readyAppHealth());
               }
               outcome.complete();
           });
    return outcome.future();
}

void LiveTakeController::releaseTransport() {
    // Taken out of the member first, so a second call finds nothing to release. An exception from
    // the release is swallowed, since dispose has further steps to run after this one.
    std::shared_ptr<StreamTransport> transport = std::exchange(transport_, nullptr);
    if (transport && transportFromCache_ && services_.engine.release) {
        transportFromCache_ = false;
        try {
            (void)services_.engine.release(transport);
        } catch (...) {
        }
    }
    transportFromCache_ = false;
}

// The subscriptions go before the close, so a result sent while closing no longer reaches the
// controller. The call is harmless when no session exists, and closeEngineSession relies on that
// after cancel.
void LiveTakeController::closeStreamSession() {
    resultsSubscription_.reset();
    dropsSubscription_.reset();
    mismatchSubscription_.reset();
    if (std::shared_ptr<StreamSession> session = std::exchange(streamSession_, nullptr)) {
        (void)session->close();
        releaseLater(std::move(session));
    }
}

void LiveTakeController::closeEngineSession() {
    // Makes an opening in flight stale, so its session is not installed after the take has ended.
    // The transport is kept for the next take.
    ++engineGeneration_;
    closeStreamSession();
    engineSession_.reset();
    engineOpen_.reset();
}

// --- Pause

QFuture<void> LiveTakeController::pause() {
    if (pauseSlot_.busy()) return pauseSlot_.join();
    if (disposed_ || isStopping_ || stage_ != LiveTakeStage::recording) return doneFuture();
    // Set before the wait for a running start, so the interface shows the pause at once and resume
    // and start are refused. The microphone keeps recording until the start has built its session
    // and fed the held audio; pauseBody then closes it.
    isPausing_ = true;
    notify();
    return runInSlot(
        pauseSlot_, [this] { return afterSlot(startSlot_, [this] { return pauseBody(); }); }, &isPausing_);
}

QFuture<void> LiveTakeController::pauseBody() {
    if (disposed_ || isStopping_ || stage_ != LiveTakeStage::recording) return doneFuture();
    // A pause does not raise the epoch, so results of the flush still belong to this run as long
    // as nothing else has begun.
    const int run = epoch_;
    cancelTimers();
    stopWatch();
    (void)closeMic();
    resetLevel();
    setStage(LiveTakeStage::paused);
    micWarning_.reset();
    notify();
    dropsSubscription_.reset();
    mismatchSubscription_.reset();
    // The session leaves the member but stays alive in the continuation below until its flush is
    // over. The results subscription is kept meanwhile, so words that arrive during the flush are
    // still shown.
    std::shared_ptr<StreamSession> session = std::exchange(streamSession_, nullptr);
    if (!session) {
        resultsSubscription_.reset();
        return doneFuture();
    }
    log_.log(QStringLiteral("pause.flush.start"));
    Completer<void> done;
    onDone(
        withTimeout(session->stop(), clock_, kPauseFlushTimeoutMs, QStringLiteral("pause flush"), this), this,
        [this, run, done, session](const QFuture<StitchedResult>& flushed) {
            // If the flush fails or times out, the pause stands and stitched_ keeps the last
            // result received, which then also seeds the resumed session.
            if (std::exception_ptr failure = failureOf(flushed)) {
                log_.log(QStringLiteral("pause.flush.failed"), {{QStringLiteral("err"), errorText(failure)}});
            } else {
                const StitchedResult result = QFuture<StitchedResult>(flushed).result();
                // The final words are taken over while the same run is still paused; after an
                // abandon or a retake they would otherwise appear in an empty take.
                if (current(run) && stage_ == LiveTakeStage::paused) {
                    stitched_ = result;
                    notify();
                }
                log_.log(QStringLiteral("pause.flush.done"),
                         {{QStringLiteral("words"), result.words.size()},
                          {QStringLiteral("markers"), result.accentMarkers.size()}});
            }
            // With a new stream session in place the subscription is that session's, and dropping
            // it would silence its results.
            if (!streamSession_) resultsSubscription_.reset();
            (void)session->close();
            releaseLater(session);
            done.complete();
        });
    return done.future();
}

// --- Stop and finish

QFuture<void> LiveTakeController::stop() {
    if (stopSlot_.busy()) return stopSlot_.join();
    // A take whose microphone is still opening can be stopped too, although its stage does not say
    // recording yet.
    if (disposed_ || !(isStarting_ || stage_ == LiveTakeStage::recording || stage_ == LiveTakeStage::paused))
        return doneFuture();
    isStopping_ = true;
    notify();
    return runInSlot(
        stopSlot_, [this] { return afterSlot(pauseSlot_, [this] { return stopBody(); }); }, &isStopping_);
}

QFuture<void> LiveTakeController::stopBody() {
    if (disposed_) return doneFuture();
    if (!isStarting_ && stage_ != LiveTakeStage::recording && stage_ != LiveTakeStage::paused)
        return doneFuture();
    if (isStarting_) {
        ++epoch_;  // the start in flight ends silently at its next check
        isStarting_ = false;
        // Frees the slot now, without waiting for the engine to open, so the next start does not
        // join the one given up here. The old start notices through its token that the slot is no
        // longer its own.
        startSlot_.clear();
    }
    const int run = epoch_;
    cancelTimers();
    stopWatch();
    (void)closeMic();
    resetLevel();
    // Nothing was received, as when the stop came before the microphone opened. There is nothing
    // to store, so no pending take is made and a new start is possible.
    if (chunks_.isEmpty()) {
        closeEngineSession();
        setStage(LiveTakeStage::failed);
        errorMessage_ = copy_.noAudio;
        notify();
        return doneFuture();
    }
    // Audio, but the voice detection never heard a voice in it: the take is neither scored nor
    // stored, and the learner is told so and may record again.
    if (!voiceDetected_) {
        log_.log(QStringLiteral("capture.no_speech"),
                 {{QStringLiteral("duration_ms"), qlonglong(elapsedMs_)}});
        closeEngineSession();
        chunks_.clear();
        setStage(LiveTakeStage::failed);
        errorMessage_ = copy_.noSpeech;
        notify();
        return doneFuture();
    }
    setStage(LiveTakeStage::analyzing);
    notify();
    dropsSubscription_.reset();
    mismatchSubscription_.reset();
    std::shared_ptr<StreamSession> session = std::exchange(streamSession_, nullptr);
    Completer<void> done;
    // The common end of a stop with no session, with a failed flush and with a final result.
    // Without a final result the last one received is used, so a slow engine costs the latest
    // words but not the recording.
    auto conclude = [this, run, done, session](std::optional<StitchedResult> final) {
        resultsSubscription_.reset();
        if (session) {
            (void)session->close();
            releaseLater(session);
        }
        if (disposed_) return done.complete();
        if (final) stitched_ = *final;
        notify();
        // The order matters: the final result is in stitched_ before buildFinishedTake copies it
        // below, and the engine session is closed before the storing begins, which may take long.
        closeEngineSession();
        // A retake during the flush raises the epoch, and the old recording is then neither built
        // nor stored.
        if (!current(run)) return done.complete();
        pendingTake_ = buildFinishedTake();
        onDone(finishPendingTake(*pendingTake_), this, [done](const QFuture<void>&) { done.complete(); });
    };
    // There is no session when the take was paused, since the pause has flushed it already, or
    // when the stop came before the engine opened. In the second case the audio is stored with the
    // result as it stands.
    if (!session) {
        conclude(std::nullopt);
        return done.future();
    }
    // A timeout and an error are logged under different names, but both go on to store the take.
    onDone(withTimeout(session->stop(), clock_, kFinalFlushTimeoutMs, QStringLiteral("final flush"), this),
           this, [this, conclude](const QFuture<StitchedResult>& flushed) {
               if (std::exception_ptr failure = failureOf(flushed)) {
                   if (isTimeout(failure)) {
                       log_.log(QStringLiteral("capture.finish.flush-timeout"));
                   } else {
                       log_.log(QStringLiteral("capture.finish.flush.failed"),
                                {{QStringLiteral("err"), errorText(failure)}});
                   }
                   return conclude(std::nullopt);
               }
               const StitchedResult result = QFuture<StitchedResult>(flushed).result();
               log_.log(QStringLiteral("capture.finish.flush.done"),
                        {{QStringLiteral("words"), result.words.size()},
                         {QStringLiteral("markers"), result.accentMarkers.size()}});
               conclude(result);
           });
    return done.future();
}

// Prefers the configuration frozen at the start over the current script and settings. It copies
// the elapsed time and the epoch as they are, so the clock must be stopped and the epoch raised
// before the call.
FinishedTake LiveTakeController::buildFinishedTake() const {
    FinishedTake take;
    take.result = stitched_;
    take.chunks = chunks_;
    take.startedAt = startedAt_.value_or(clock_.now());
    take.durationMs = elapsedMs_;
    take.script = configuration_ ? configuration_->script : script_;
    take.workspace = configuration_ ? configuration_->workspace : workspaceNow();
    take.denoiseLevel = configuration_ ? configuration_->denoiseLevel : effectiveDenoiseLevel();
    take.epoch = epoch_;
    return take;
}

QFuture<void> LiveTakeController::finishPendingTake(FinishedTake take) {
    QFuture<std::optional<Capture>> finishing;
    try {
        // A finish hook replaces the built-in storing completely; store and refine are then not
        // called from here.
        finishing = finish_ ? finish_(take) : persistAndRefine(take);
    } catch (...) {
        finishing = failedFuture<std::optional<Capture>>(std::current_exception());
    }
    Completer<void> done;
    const int takeEpoch = take.epoch;
    const StitchedResult result = take.result;
    onDone(finishing, this, [this, done, takeEpoch, result](const QFuture<std::optional<Capture>>& finished) {
        if (std::exception_ptr failure = failureOf(finished)) {
            const QString text = errorText(failure);
            log_.log(QStringLiteral("capture.finish.failed"),
                     {{QStringLiteral("err"), text}, {QStringLiteral("stack"), QString()}});
            // The audio and the pending take are left in place on failure, and that is what
            // retryFinish works from. A full disk gets its own text, because the learner can do
            // something about it.
            if (current(takeEpoch)) {
                setStage(LiveTakeStage::failed);
                errorMessage_ = isDiskFullFailure(failure) ? copy_.diskFull : copy_.finishFailed;
                notify();
            }
            return done.complete();
        }
        if (!current(takeEpoch)) return done.complete();
        const std::optional<Capture> saved = QFuture<std::optional<Capture>>(finished).result();
        // The audio is let go after the storing has succeeded, not before. A finish that stored
        // nothing also counts as success and leads to the result stage with an empty saved
        // capture.
        chunks_.clear();
        pendingTake_.reset();
        savedCapture_ = saved;
        setStage(LiveTakeStage::result);
        notify();
        if (onTakeScored_) {
            // A standard exception from the callback is logged and goes no further, so the take
            // stays finished and the stop slot is still freed.
            try {
                onTakeScored_(saved, result);
            } catch (const std::exception& e) {
                log_.log(QStringLiteral("capture.score-callback.failed"),
                         {{QStringLiteral("err"), QString::fromUtf8(e.what())},
                          {QStringLiteral("stack"), QString()}});
            }
        }
        done.complete();
    });
    return done.future();
}

QFuture<std::optional<Capture>> LiveTakeController::persistAndRefine(const FinishedTake& take) {
    const QString title = take.script ? take.script->title : copy_.defaultTitle;
    // Without a store the take ends normally with no capture, not with a failure.
    if (!services_.store) return QtFuture::makeReadyFuture(std::optional<Capture>());
    Completer<std::optional<Capture>> out;
    const int denoise = take.denoiseLevel;
    auto refine = services_.refine;
    CaptureLog* log = &log_;
    // Works with copies in the process context, so storing and refining continue when the
    // controller is destroyed in the meantime.
    onDone(services_.store(take, title), processContext(),
           [out, refine, denoise, log](const QFuture<std::optional<Capture>>& stored) {
               if (std::exception_ptr failure = failureOf(stored)) {
                   log->log(QStringLiteral("live-take.persist.failed"),
                            {{QStringLiteral("err"), errorText(failure)}});
                   return out.fail(failure);
               }
               const std::optional<Capture> saved = QFuture<std::optional<Capture>>(stored).result();
               // Refining needs an audio file; a capture without one is returned as stored.
               if (!saved || !saved->audioPath || !refine) return out.complete(saved);
               onDone(refine(*saved, denoise), processContext(),
                      [out, saved, log](const QFuture<std::optional<Capture>>& refined) {
                          if (std::exception_ptr failure = failureOf(refined)) {
                              log->log(QStringLiteral("live-take.refine.failed"),
                                       {{QStringLiteral("err"), errorText(failure)}});
                              // The take is already stored at this point, so a failed refinement
                              // returns the unrefined capture instead of failing the take and
                              // inviting a retry that would store it again.
                              return out.complete(saved);
                          }
                          const std::optional<Capture> better =
                              QFuture<std::optional<Capture>>(refined).result();
                          out.complete(better ? better : saved);
                      });
           });
    return out.future();
}

// Uses the stop slot, so a retry and a stop cannot run side by side and a second press joins the
// first. Flushing is not repeated: the pending take already holds the audio and the result.
QFuture<void> LiveTakeController::retryFinish() {
    if (stopSlot_.busy()) return stopSlot_.join();
    if (disposed_ || !pendingTake_ || stage_ != LiveTakeStage::failed) return doneFuture();
    isStopping_ = true;
    setStage(LiveTakeStage::analyzing);
    errorMessage_.reset();
    notify();
    const FinishedTake take = *pendingTake_;
    return runInSlot(
        stopSlot_, [this, take] { return finishPendingTake(take); }, &isStopping_);
}

// --- Retake, abandon, cancel, dispose

void LiveTakeController::resetTakeState() {
    // Forgets the take but keeps the script, the settings, the chosen device and the engine
    // transport, which the next take uses again. Subscriptions, timers and the microphone are not
    // touched; cancel closes those first.
    stitched_ = StitchedResult{};
    savedCapture_.reset();
    errorMessage_.reset();
    micWarning_.reset();
    startedAt_.reset();
    configuration_.reset();
    pendingTake_.reset();
    chunks_.clear();
    engineRemainder_.clear();
    pendingPcm_.clear();
    fedFrames_ = 0;
    recordedBeforeRunMs_ = 0;
    runStartedMonoMs_.reset();
    elapsedMs_ = 0;
    frameCount_ = 0;
    lastFrameMonoMs_.reset();
    voiceDetected_ = false;
    lastVoiceTakeMs_.reset();
    cursorHighWater_ = 0;
    cursorAdvancedAtTakeMs_.reset();
    resetLevel();
}

// Meant for a take that has already ended, since it closes neither microphone nor timers; abandon
// is the way out of a running one. The raised epoch keeps a storing that is still under way from
// changing the new state when it completes.
void LiveTakeController::retake() {
    ++epoch_;
    ++takeGeneration_;
    resetTakeState();
    setStage(LiveTakeStage::ready);
    notify();
}

QFuture<void> LiveTakeController::abandon() {
    if (isStopping_ || disposed_) return doneFuture();
    log_.log(QStringLiteral("capture.abandon"));
    ++epoch_;
    // Refuses start, pause, stop and a second abandon until the microphone has closed. The stage
    // turns to ready after that, so a new take does not open the device while the old one is
    // letting go of it.
    isStopping_ = true;
    if (isStarting_) {
        isStarting_ = false;
        startSlot_.clear();
    }
    notify();
    Completer<void> done;
    onDone(cancel(), this, [this, done](const QFuture<void>&) {
        if (!disposed_) {
            isStopping_ = false;
            setStage(LiveTakeStage::ready);
            notify();
        }
        done.complete();
    });
    return done.future();
}

// Leaves the stage as it is, which abandon sets afterwards. The microphone is the one part waited
// for, so its future is the one returned. The clock is stopped before the reset, which then brings
// it to zero.
QFuture<void> LiveTakeController::cancel() {
    cancelTimers();
    stopWatch();
    closeStreamSession();
    QFuture<void> closing = closeMic();
    closeEngineSession();
    resetTakeState();
    notify();
    return closing;
}

// Warming up is a convenience: a failure is logged and the future still succeeds. A take opens its
// own session later whether this worked or not.
QFuture<void> LiveTakeController::prewarm() {
    log_.log(QStringLiteral("engine.prewarm.start"));
    if (!services_.engine.warmupAtBoot) return doneFuture();
    Completer<void> done;
    CaptureLog* log = &log_;
    QFuture<void> warming;
    try {
        warming = services_.engine.warmupAtBoot();
    } catch (...) {
        warming = failedFuture<void>(std::current_exception());
    }
    onDone(warming, processContext(), [done, log](const QFuture<void>& warmed) {
        if (std::exception_ptr failure = failureOf(warmed)) {
            log->log(QStringLiteral("engine.prewarm.failed"), {{QStringLiteral("err"), errorText(failure)}});
        } else {
            log->log(QStringLiteral("engine.prewarm.done"));
        }
        done.complete();
    });
    return done.future();
}

void LiveTakeController::dispose() {
    if (disposed_) return;
    // Set first, so whatever the following steps trigger finds the controller disposed and neither
    // notifies listeners nor starts anything.
    disposed_ = true;
    ++engineGeneration_;
    cancelTimers();
    micSubscription_.reset();
    // Stops the device directly, without the time limit and logging of closeMic, because nobody
    // waits for the answer any more. An exception must not keep the remaining steps from running.
    if (mic_ && mic_->stop) {
        try {
            (void)mic_->stop();
        } catch (...) {
        }
    }
    mic_.reset();
    releaseAudioStage();
    closeStreamSession();
    engineSession_.reset();
    engineOpen_.reset();
    releaseTransport();
    audioDrops_.close();
    languageMismatch_.close();
    // Comes after the stream has been stopped, since releasing the production microphone disposes
    // its recorder.
    services_.microphone.reset();
}

// --- Metering, warnings and the take's clock

void LiveTakeController::onBytes(const QByteArray& bytes) {
    if (disposed_) return;
    // The stored audio is collected here, before and apart from the engine's share, so a slow or
    // failing engine leaves no hole in the recording.
    chunks_.append(bytes);
    meter(bytes);
    if (streamSession_) {
        feedEngine(bytes);
    } else {
        pendingPcm_.append(bytes);
    }
}

// The engine takes whole frames, while the microphone delivers chunks of any size. With two and a
// half frames in the remainder, two are sent and the half waits for the next bytes.
void LiveTakeController::feedEngine(const QByteArray& bytes) {
    engineRemainder_.append(bytes);
    const qsizetype whole = engineRemainder_.size() / kFrameBytes;
    if (whole == 0 || !streamSession_) return;
    for (qsizetype i = 0; i < whole; ++i)
        streamSession_->feedFrame(QByteArray(engineRemainder_.constData() + i * kFrameBytes, kFrameBytes));
    // Removed once after the loop, because the loop reads from fixed positions in the buffer; each
    // frame sent is a copy of its own.
    engineRemainder_.remove(0, whole * kFrameBytes);
    fedFrames_ += static_cast<int>(whole);
}

void LiveTakeController::meter(const QByteArray& chunk) {
    const std::optional<double> rms = computePcm16Rms(chunk);
    // A chunk with no measurable level is not counted as a frame, so it does not quiet the
    // missing-data check.
    if (!rms) return;
    const std::int64_t now = clock_.monotonicMs();
    // Smooths the shown level: from 0, two chunks with a level of 0.2 give 0.03 and then 0.0555.
    // Voice detection below uses the unsmoothed level, so a short word is not averaged away.
    levelEma_ = 0.85 * levelEma_ + 0.15 * *rms;
    // The level is published at most once in 90 ms, with the first one at once. A value that is
    // not finite is shown as 0, because clamping would let a NaN through.
    if (!lastLevelPublishMonoMs_ || now - *lastLevelPublishMonoMs_ >= 90) {
        lastLevelPublishMonoMs_ = now;
        level_.set(std::isfinite(levelEma_) ? std::clamp(levelEma_, 0.0, 1.0) : 0.0);
    }
    ++frameCount_;
    const LiveMicQualitySnapshot snapshot = smoother_.smooth(estimator_.addFrame(chunk), now);
    micQuality_.set(snapshot);
    publishLiveMicQuality(snapshot);
    lastFrameMonoMs_ = now;
    const bool voiced = *rms > kVoiceThreshold;
    if (frameCount_ == 1) {
        const double dbfs = snapshot.levelDbfs();
        log_.log(QStringLiteral("mic.first-frame"),
                 {{QStringLiteral("since_open_ms"), qlonglong(now - micOpenStartedMs_)},
                  {QStringLiteral("bytes"), chunk.size()},
                  {QStringLiteral("rms"), fixed5(*rms)},
                  {QStringLiteral("dbfs"),
                   std::isfinite(dbfs) ? QString::number(dbfs, 'f', 1) : QStringLiteral("-inf")},
                  {QStringLiteral("peak"), fixed5(snapshot.peak)}});
        // Data has arrived, so the missing-data check is no longer needed for this run; stalls
        // from here on are the heartbeat's concern.
        watchdogTimer_.reset();
    }
    // A frame of any kind disproves the warnings about missing or stalled data, but the one about
    // low speech stays until a voice is heard.
    if (micWarning_ && (voiced || micWarning_->kind != TakeMicWarningKind::lowSpeechLevel)) {
        micWarning_.reset();
        log_.log(QStringLiteral("mic.silence.recovered"));
        notify();
    }
    if (voiced) {
        // Stored in take time, not clock time, so a pause does not look like silence afterwards.
        lastVoiceTakeMs_ = takeNowMs();
        if (!voiceDetected_) {
            // Stays set across pauses for the whole take; stopBody relies on it to decide whether
            // the recording is worth storing.
            voiceDetected_ = true;
            log_.log(QStringLiteral("mic.voice-detected"),
                     {{QStringLiteral("frame"), frameCount_}, {QStringLiteral("rms"), fixed5(*rms)}});
            notify();
        }
    }
}

void LiveTakeController::armTimers() {
    // The first timer fires once, the other two repeat. They are armed for each run and must be
    // cancelled when it ends.
    watchdogTimer_ = clock_.startTimer(kNoDataAfterMs, [this] { onWatchdog(); });
    heartbeatTimer_ = clock_.startTimer(
        1000, [this] { onHeartbeat(); }, true);
    tickTimer_ = clock_.startTimer(
        100, [this] { tick(); }, true);
}

void LiveTakeController::cancelTimers() {
    watchdogTimer_.reset();
    heartbeatTimer_.reset();
    tickTimer_.reset();
}

void LiveTakeController::onWatchdog() {
    if (disposed_ || stage_ != LiveTakeStage::recording || frameCount_ != 0) return;
    log_.log(QStringLiteral("mic.no-data"),
             {{QStringLiteral("after_ms"), qlonglong(kNoDataAfterMs)},
              {QStringLiteral("device_id"), device_ ? device_->id : QStringLiteral("default")},
              {QStringLiteral("device_label"), device_ ? device_->label : QString()}});
    // A warning and not a failure: the take goes on, and the first frame to arrive clears it.
    micWarning_ = TakeMicWarning{TakeMicWarningKind::noFrames, kNoDataAfterMs, voiceDetected_};
    notify();
}

void LiveTakeController::onHeartbeat() {
    // Before the first frame there is nothing to measure from; that case belongs to onWatchdog.
    if (disposed_ || stage_ != LiveTakeStage::recording || !lastFrameMonoMs_) return;
    const std::int64_t silence = clock_.monotonicMs() - *lastFrameMonoMs_;
    // A stalled stream is dealt with first and ends the check, because without frames nothing can
    // be said about how loud the learner speaks. The warning is raised once per stall and keeps
    // the length measured then.
    if (silence >= kStallAfterMs) {
        if (!micWarning_ || micWarning_->kind != TakeMicWarningKind::streamStalled) {
            log_.log(QStringLiteral("mic.silence.detected"),
                     {{QStringLiteral("silence_ms"), qlonglong(silence)}});
            micWarning_ = TakeMicWarning{TakeMicWarningKind::streamStalled, silence, voiceDetected_};
            notify();
        }
        return;
    }
    // Quiet time is recorded time: a pause in between is not silence.
    const std::int64_t quiet = takeNowMs() - lastVoiceTakeMs_.value_or(0);
    // A take in which no voice was heard yet counts its quiet time from its beginning. With the
    // last voice at 20000 and the take at 31000, the quiet lasts 11000 ms. A low-speech warning
    // already standing is not raised again.
    if (quiet >= kLowSpeechAfterMs &&
        (!micWarning_ || micWarning_->kind != TakeMicWarningKind::lowSpeechLevel)) {
        log_.log(QStringLiteral("mic.low-speech-level.detected"),
                 {{QStringLiteral("quiet_ms"), qlonglong(quiet)},
                  {QStringLiteral("voice_detected"), voiceDetected_},
                  {QStringLiteral("level"), fixed5(level_.value())},
                  {QStringLiteral("quality"), qualityName(micQuality_.value().quality)}});
        micWarning_ = TakeMicWarning{TakeMicWarningKind::lowSpeechLevel, quiet, voiceDetected_};
        notify();
    }
}

void LiveTakeController::tick() {
    if (disposed_ || stage_ != LiveTakeStage::recording) return;
    // The published time moves in these steps, and the notification after it is what keeps a shown
    // clock running.
    refreshElapsed();
    notify();
    // The timers run on while a stop waits for a pause, so the limits below must not ask for
    // another one.
    if (isStopping_) return;
    if (elapsedMs_ >= maxTakeMs()) {
        log_.log(QStringLiteral("capture.max-take.auto-stop"));
        (void)stop();
        return;
    }
    maybeAutoCompleteAfterQuiet();
}

void LiveTakeController::maybeAutoCompleteAfterQuiet() {
    const std::optional<Script>& script = configuration_ ? configuration_->script : script_;
    // Free speech has no end to recognise, so it runs until the learner stops it or the limit is
    // reached. A script also needs a voice to have been heard, since the quiet is measured from
    // there.
    if (!autoStopOnSilence() || !script || script->words.isEmpty() || !lastVoiceTakeMs_) return;
    const std::int64_t now = takeNowMs();
    // The engine's own cursor is preferred; without one the position is estimated by matching the
    // recognised words to the script.
    const bool fromEngine = stitched_.scriptCursor.has_value();
    const int cursor = fromEngine ? *stitched_.scriptCursor
                                  : LiveStitcher::standard().rollingCursor(stitched_.words, script->words);
    std::optional<int> settled;
    // How long the cursor has stood still is known for the engine's cursor alone. With the take at
    // 30000, the last advance at 27500 and the last voice at 28000, the cursor has been settled
    // for 2500 ms and the quiet lasts 2000 ms.
    if (fromEngine && cursorAdvancedAtTakeMs_) settled = static_cast<int>(now - *cursorAdvancedAtTakeMs_);
    const int quiet = static_cast<int>(now - *lastVoiceTakeMs_);
    if (!shouldAutoCompleteScriptAfterQuiet(cursor, static_cast<int>(elapsedMs_), fromEngine, quiet, settled,
                                            static_cast<int>(script->words.size()), voiceDetected_))
        return;
    log_.log(QStringLiteral("karaoke.auto-complete.quiet-tail"),
             {{QStringLiteral("cursor"), cursor},
              {QStringLiteral("script_cursor"), fromEngine ? QVariant(*stitched_.scriptCursor) : QVariant()},
              {QStringLiteral("script_words"), script->words.size()},
              {QStringLiteral("quiet_ms"), quiet},
              {QStringLiteral("cursor_settled_ms"), settled ? QVariant(*settled) : QVariant()},
              {QStringLiteral("elapsed_ms"), qlonglong(elapsedMs_)}});
    (void)stop();
}

void LiveTakeController::resetLevel() {
    // Nothing is published after dispose. Before that, the smoothing, the estimator and the shared
    // quality value all start over, so one run's loudness does not colour the next.
    if (disposed_) return;
    levelEma_ = 0;
    lastLevelPublishMonoMs_.reset();
    level_.set(0.0);
    estimator_.reset();
    smoother_.reset();
    micQuality_.set(LiveMicQualitySnapshot{});
    resetLiveMicQuality();
}

}  // namespace tarvello::app
