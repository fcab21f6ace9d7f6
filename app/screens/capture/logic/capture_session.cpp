/*
 * Drives one capture screen from count-in through recording, pausing and analysis to storing and
 * routing the take, while a controller does the recording itself. Live takes come back through
 * finishTake and uploaded WAV files through analyzeUploadedWav; both meet in persistAndRoute,
 * which titles, stores, reports and opens the result. The stage is derived from the count-in and
 * the controller, so an upload is analysed while the stage still reads ready. Asynchronous steps
 * carry the take's epoch and check it again when they finish, because the user may have cancelled,
 * started anew or closed the screen. State changes are announced through changed(), which falls
 * silent after dispose().
 */
#include "screens/capture/logic/capture_session.hpp"

#include "data/prosody/japanese/japanese_readings.hpp"
#include "engine/capture/capture_refiner.hpp"
#include "engine/capture/capture_writer.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/sql_value.hpp"
#include "engine/live/stitching.hpp"
#include "screens/capture/logic/take_async.hpp"
#include "screens/home/nav_items.hpp"
#include "services/settings/settings_store.hpp"
#include "state/engine_state.hpp"
#include "util/core/then_on.hpp"
#include "util/wav/wav_utils.hpp"

#include <QFile>
#include <QPointer>

#include <cmath>

namespace tarvello::app {

using take_detail::onDone;

// Stage names as they appear in the log. The switch has no default, so compiler switch warnings
// can point at a new stage that lacks a name; a value outside the enum gives a null string.
QString captureStageName(CaptureStage stage) {
    switch (stage) {
        case CaptureStage::ready:
            return QStringLiteral("ready");
        case CaptureStage::countIn:
            return QStringLiteral("countIn");
        case CaptureStage::recording:
            return QStringLiteral("recording");
        case CaptureStage::paused:
            return QStringLiteral("paused");
        case CaptureStage::analyzing:
            return QStringLiteral("analyzing");
    }
    return {};
}

// Adapts the writer to the persist hook, turning the plain millisecond count into a chrono
// duration. The writer is captured by reference and must outlive the returned function.
std::function<QFuture<std::optional<Capture>>(const QList<QByteArray>&, const PersistedCaptureContext&,
                                              std::int64_t, const StitchedResult&, const QDateTime&,
                                              const QString&)>
capturePersistWith(const CaptureWriter& writer) {
    return [&writer](const QList<QByteArray>& chunks, const PersistedCaptureContext& context,
                     std::int64_t durationMs, const StitchedResult& result, const QDateTime& startedAt,
                     const QString& title) {
        return writer.persist(chunks, context, std::chrono::milliseconds(durationMs), result, startedAt,
                              title);
    };
}

// Installs the refine hook. The refiner is held by reference and must outlive the services. The
// settings pointer is taken here, so services.settings has to be filled in before this call; a
// settings store destroyed later is noticed through the QPointer, and the default tolerance then
// applies.
void useRefinerOf(const CaptureRefiner& refiner,
                  std::function<QFuture<AnalyzeResponse>(const QString&, const AnalyzeOptions&)> analyze,
                  CaptureServices& services) {
    services.refine =
        [&refiner, analyze = std::move(analyze), settings = QPointer<SettingsStore>(services.settings)](
            const Capture& capture, std::optional<int> denoise, std::function<bool()> deferWhile) {
            RefineOptions options;
            options.client = analyze;
            // A take without a denoise level of its own is refined with 0.
            options.denoiseLevel = denoise.value_or(0);
            options.deferWhile = std::move(deferWhile);
            // The refined take keeps the number its review shows, as it was stored with.
            if (settings) options.reviewTolerance = settings->feedbackTolerance.value();
            (void)refiner.refine(capture, options);
        };
}

// Installs both preview hooks together, since a path produced by the first is later handed to the
// second. Writing needs the writer, held by reference, to stay alive; deleting is static and does
// not.
void usePreviewsOf(const CaptureWriter& writer, CaptureServices& services) {
    services.writePreviewWav = [&writer](const QList<QByteArray>& chunks) {
        return writer.writeTempWav(chunks);
    };
    services.deletePreviewWav = [](const QString& path) { (void)CaptureWriter::deletePreviewWav(path); };
}

CaptureCompletionReport completionReportFor(const StitchedResult& result, std::int64_t durationMs) {
    CaptureCompletionReport report;
    report.secondsInCapture = static_cast<double>(durationMs) / 1000.0;
    report.wholeSeconds = static_cast<int>(durationMs / 1000);
    // A result that carries no spoken duration falls back to the length of the whole recording.
    report.spokenMs = result.totalDurationMs > 0 ? result.totalDurationMs : static_cast<int>(durationMs);
    report.words = static_cast<int>(result.words.size());
    report.averageScore = result.overallScore;
    report.itemsScored = result.overallScore ? 1 : 0;
    report.itemsPassed = result.overallScore.value_or(0) >= 70 ? 1 : 0;
    return report;
}

// Writes the take into the error library as an exercise session: open, start the session, add the
// attempt, finalize, close. Nothing is returned and failures are dropped, so bookkeeping cannot
// disturb the take. The callbacks run on the process context, not on a CaptureSession, so the
// chain goes on after the screen has gone.
void recordCaptureExercise(std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> open,
                           const CaptureExerciseRecord& record) {
    if (!open) return;
    QFuture<std::shared_ptr<ErrorLibrary>> opening;
    try {
        // open may throw before it hands back a future; that is treated like a library that cannot
        // be opened.
        opening = open();
    } catch (...) {
        return;
    }
    whenDone<std::shared_ptr<ErrorLibrary>>(
        opening, processContext(), [record](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
            if (failureOf(opened)) return;
            std::shared_ptr<ErrorLibrary> library = opened.result();
            if (!library) return;
            NewExerciseSession session;
            session.kind = "capture";
            session.l2Code = record.workspace.targetLanguage.toStdString();
            session.plannedCount = 1;
            session.startedAt = record.startedAt;
            session.workspaceId = record.workspace.key.toStdString();
            session.l1Code = record.workspace.nativeLanguage.toStdString();
            session.sourceCaptureId = record.sourceCaptureId;
            // The lambdas share ownership of the library, which keeps it alive from step to step.
            // The failure branches and the end of finalize call this, so a new branch has to do so
            // too.
            const auto close = [library] { (void)library->close(); };
            const bool completed = record.status == ExerciseSessionStatus::completed;
            // The attempt is written before the session closes, so a completed session never
            // stands without its take; a failure halfway leaves it in progress, and the next
            // start closes it as abandoned.
            auto finalize = [library, record, completed, close](std::int64_t id) {
                // The completed count is 1 or 0, matching the plannedCount of 1 above. The library
                // is closed whether or not the update succeeded.
                whenDone<void>(library->finalizeExerciseSession(completed ? 1 : 0, id, record.status,
                                                                QDateTime::currentDateTimeUtc()),
                               processContext(), [close](QFuture<void>) { close(); });
            };
            whenDone<std::int64_t>(
                library->startExerciseSession(session), processContext(),
                [library, record, completed, close, finalize](QFuture<std::int64_t> started) {
                    // Without a session id there is nothing to attach an attempt to or to
                    // finalize.
                    if (failureOf(started)) return close();
                    const std::int64_t id = started.result();
                    // An abandoned take has no attempt to record and goes straight to finalizing
                    // with a count of 0.
                    if (!completed) return finalize(id);
                    NewExerciseAttempt attempt;
                    attempt.sessionId = id;
                    attempt.startedAt = record.startedAt;
                    attempt.status = "completed";
                    if (record.score) attempt.score = *record.score;
                    if (record.wordCount) {
                        JsonObject payload;
                        payload["words"] = *record.wordCount;
                        attempt.payload = payload;
                    }
                    whenDone<std::int64_t>(library->recordExerciseAttempt(attempt), processContext(),
                                           [close, finalize, id](QFuture<std::int64_t> recorded) {
                                               if (failureOf(recorded)) return close();
                                               finalize(id);
                                           });
                });
        });
}

// Counts remaining_ down by one per step and reports completion when it falls below 1: from 3, the
// ticks leave 2, 1 and 0, and the third one completes. The timer callback holds this, so the
// object must stay at one address while the timer runs; the session keeps it behind a unique_ptr.
CountIn::CountIn(Clock& clock, std::int64_t stepMs, std::function<void()> onComplete)
    : onComplete_(std::move(onComplete)) {
    timer_ = clock.startTimer(
        stepMs,
        [this] {
            --remaining_;
            if (remaining_ < 1) {
                // Stopped before the completion call, so that no further tick can report
                // completion a second time.
                timer_.reset();
                if (onComplete_) onComplete_();
            }
        },
        true);
}

QString CountIn::bottomLine(const QString& cancelHint) const {
    return QStringLiteral("Recording starts in %1s · %2 to cancel").arg(remaining_).arg(cancelHint);
}

// Builds the controller and subscribes to it. services must carry a clock and a log, as both are
// dereferenced here without a check. clock_ and log_ are read from services_ after the move, so
// services_ has to stay declared ahead of them in the class. makeController must return a
// controller, since it is used at once.
CaptureSession::CaptureSession(CaptureScreenMode mode, std::optional<Script> script, CaptureServices services,
                               ControllerFactory makeController)
    : mode_(mode),
      script_(std::move(script)),
      services_(std::move(services)),
      clock_(*services_.clock),
      log_(*services_.log) {
    controller_ = makeController([this](const FinishedTake& take) { return finishTake(take); },
                                 [this](const QString& error) {
                                     if (disposed_) return;
                                     engineBannerText_ = bannerForEngineError(copy(), error);
                                     changed();
                                 });
    controllerListening_ = controller_->listen([this] {
        if (disposed_) return;
        // Copied only when the controller has an error. A notification without one must not wipe a
        // message the session set itself, such as the one shown at the analysis ceiling.
        if (controller_->errorMessage()) errorText_ = controller_->errorMessage();
        changed();
    });
    (void)controller_->prewarm();
}

// Covers owners that never called dispose(); a second call returns at once.
CaptureSession::~CaptureSession() {
    dispose();
}

// Reports the running take as abandoned, with no score, word count or capture id. The start time
// comes from the controller, so this has to run before the controller abandons or disposes the
// take. A take that never started is not reported.
void CaptureSession::recordAbandonedTake() {
    if (!controller_ || !controller_->startedAt() || !services_.recordExercise) return;
    services_.recordExercise({.startedAt = *controller_->startedAt(),
                              .status = ExerciseSessionStatus::abandoned,
                              .workspace = LauncherWorkspace::fromSettings(services_.settings)});
}

// Ends the session once; later calls do nothing. Callbacks still in flight see disposed_ and stop
// short of touching the screen.
void CaptureSession::dispose() {
    if (disposed_) return;
    // A take left while it records is given up: its session says so.
    const CaptureStage left = stage();
    if (left == CaptureStage::recording || left == CaptureStage::paused) recordAbandonedTake();
    // Set before syncNavigation(), which reads it: the controller may still say it is recording,
    // and only this flag makes the navigation hold drop.
    disposed_ = true;
    syncNavigation();
    controllerListening_.reset();
    countIn_.reset();
    analysisTimer_.reset();
    if (controller_) controller_->dispose();
    deletePreview();
    resetLiveMicQuality();
}

// Returns the controller's texts, or freshly published ones while there is no controller. In the
// second case the reference points at a member that the next call overwrites, so it should not be
// kept.
const LiveTakeCopy& CaptureSession::copy() const {
    if (controller_) return controller_->copy();
    // Read again each time: the interface language may have changed since.
    publishedCopy_ = LiveTakeCopy::published();
    return publishedCopy_;
}

// Listeners learn that something changed, not what, and read the state back from the session. The
// returned subscription is the handle on the registration.
Subscription CaptureSession::listen(std::function<void()> listener) {
    return changes_.listen([listener = std::move(listener)](const int&) { listener(); });
}

// Navigation is brought in line first, so a listener that looks at navSuppressed_ finds it
// matching the stage. As nothing happens here after disposal, dispose() calls syncNavigation()
// itself.
void CaptureSession::changed() {
    if (disposed_) return;
    syncNavigation();
    changes_.notify();
}

// Holds the shell's navigation while a take is recording or paused. navToken_ remembers whether
// this session already has its hold, so repeated calls acquire once and release once; moving from
// recording to paused changes nothing.
void CaptureSession::syncNavigation() {
    const CaptureStage now = stage();
    const bool hold = !disposed_ && (now == CaptureStage::recording || now == CaptureStage::paused);
    // The shell keeps its navigation from leaving a take while one of these is held.
    if (hold && !navToken_) navToken_ = ShellNavSuppression::instance().acquire();
    if (!hold && navToken_) {
        navToken_.reset();
        ShellNavSuppression::instance().release();
    }
    navSuppressed_.set(hold);
}

// Computes the stage instead of storing it. The count-in is checked first because the controller
// knows nothing of it. Controller stages without a counterpart here read as ready, so ready alone
// does not prove that the controller is idle.
CaptureStage CaptureSession::stage() const {
    if (countIn_) return CaptureStage::countIn;
    if (!controller_) return CaptureStage::ready;
    switch (controller_->stage()) {
        case LiveTakeStage::recording:
            return CaptureStage::recording;
        case LiveTakeStage::paused:
            return CaptureStage::paused;
        case LiveTakeStage::analyzing:
            return CaptureStage::analyzing;
        default:
            return CaptureStage::ready;
    }
}

// True while a pause is under way as well as a stop, so a second pause, a stop or an abandon is
// refused until the first request has settled.
bool CaptureSession::isStopping() const {
    return controller_ && (controller_->isStopping() || controller_->isPausing());
}

bool CaptureSession::canRecord() const {
    // While a stopped take still flushes or stores, a new count-in would record nothing.
    return stage() == CaptureStage::ready && controller_ && !controller_->isStopping() &&
           !controller_->isStarting();
}

// An upload's result wins over the controller's. During an upload it is set but empty, which hides
// the previous take's result; startTake() and backToReady() clear it again.
StitchedResult CaptureSession::stitched() const {
    if (uploadResult_) return *uploadResult_;
    return controller_ ? controller_->stitched() : StitchedResult{};
}

// Diagnostic scripts are known by the ending of their id, matched with case: "intro-diagnostic"
// counts, "diagnostic-intro" does not.
bool CaptureSession::isDiagnosticScript() const {
    return scriptMode() && script_ && script_->id.endsWith(QStringLiteral("-diagnostic"));
}

// Tells a missing engine from other failures by searching the error text, with case. Rewording
// those messages at their source would turn this banner into the general one.
QString CaptureSession::bannerForEngineError(const LiveTakeCopy& copy, const QString& error) {
    if (error.contains(QStringLiteral("ENGINE_MISSING")) ||
        error.contains(QStringLiteral("engined not found")))
        return copy.engineNotBuilt;
    return copy.engineFailed;
}

// Text for the controller's current microphone warning, or nothing when there is none. Seconds are
// cut, not rounded: 4900 ms shows as 4.
std::optional<QString> CaptureSession::micBannerText(const AppLocalizations& texts) const {
    if (!controller_ || !controller_->micWarning()) return std::nullopt;
    const TakeMicWarning& warning = *controller_->micWarning();
    const int seconds = static_cast<int>(warning.durationMs / 1000);
    switch (warning.kind) {
        case TakeMicWarningKind::noFrames:
            return texts.captureMicNoDataBanner(seconds);
        case TakeMicWarningKind::streamStalled:
            return texts.captureMicStalledBanner(seconds);
        case TakeMicWarningKind::lowSpeechLevel:
            // A low level has two texts, depending on whether a voice was detected at all.
            return warning.voiceDetected ? texts.captureMicNoSpeechLevelBanner(seconds)
                                         : texts.captureMicNoSpeechBanner(seconds);
    }
    return std::nullopt;
}

// --- Stages

void CaptureSession::beginCountIn() {
    // awaitingWarmup_ keeps a second press from queuing another wait, which could lead to a second
    // count-in.
    if (disposed_ || !canRecord() || awaitingWarmup_) return;
    // An installed engineReady hook takes precedence over the shared engine state.
    const bool warm = services_.engineReady
                          ? services_.engineReady()
                          : EngineState::instance().engineWarmupState.value() == EngineWarmupState::ready;
    // With no awaitWarmup hook there is nothing to wait behind, so the count-in starts even with a
    // cold engine.
    if (warm || !services_.awaitWarmup) return beginCountInImmediate();
    // A cold engine would record a take nothing recognises: the take waits behind the
    // warm-up blocker and starts only once the gate lets it.
    log_.log(QStringLiteral("engine.warmup.blocking-sheet-shown"));
    awaitingWarmup_ = true;
    changed();
    QFuture<bool> gate;
    try {
        gate = services_.awaitWarmup();
    } catch (...) {
        // A throw becomes a failed future, so the handler below is the one place that clears
        // awaitingWarmup_ and reads a failure as a refusal.
        gate = QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    onDone(gate, this, [this](const QFuture<bool>& answered) {
        awaitingWarmup_ = false;
        const bool proceed = !failureOf(answered) && QFuture<bool>(answered).result();
        if (disposed_) return;
        // The wait can be long, so canRecord() is asked again: something else may have occupied
        // the controller meanwhile.
        if (proceed && canRecord()) return beginCountInImmediate();
        changed();
    });
}

// Starts the count-in, or the take itself when the count-in is set to 0. The conditions are
// checked again because this is also reached after the warm-up wait.
void CaptureSession::beginCountInImmediate() {
    if (disposed_ || !canRecord()) return;
    log_.resetOrigin(QStringLiteral("record.pressed"));
    const double seconds = services_.settings ? services_.settings->countInSeconds.value() : 1.5;
    if (seconds > 0) {
        droppedWavName_.reset();
        dropError_.reset();
        // The count-in is split into three equal steps: 1.5 s gives 500 ms each, and 2 s gives 667
        // ms after rounding.
        const auto stepMs = static_cast<std::int64_t>(std::llround(seconds * 1000.0 / 3.0));
        countIn_ = std::make_unique<CountIn>(clock_, stepMs, [this] {
            // Queued, because completeCountIn() destroys countIn_ while this callback is still
            // running inside that object's timer. Calling it directly would delete the object
            // under its own code.
            QMetaObject::invokeMethod(
                this, [this] { completeCountIn(); }, Qt::QueuedConnection);
        });
        // A warm engine only needs the take's session, which opens quietly during the count-in.
        const bool warm = services_.engineReady
                              ? services_.engineReady()
                              : EngineState::instance().engineWarmupState.value() == EngineWarmupState::ready;
        if (!warm) log_.log(QStringLiteral("engine.warmup.kicked-from-countin"));
        // The outcome is ignored here: the count-in runs on whether or not the session opened.
        onDone(controller_->ensureEngineSession(), this, [](const QFuture<void>&) {});
        changed();
        return;
    }
    log_.log(QStringLiteral("countin.skipped"));
    droppedWavName_.reset();
    dropError_.reset();
    (void)startTake();
}

void CaptureSession::completeCountIn() {
    // A cancel can fall between the last tick and the queued call; countIn_ is then empty and no
    // take may start.
    if (disposed_ || !countIn_) return;
    log_.log(QStringLiteral("countin.complete"));
    // Cleared before the take starts, as stage() reports countIn for as long as the object exists.
    countIn_.reset();
    (void)startTake();
}

// Drops the count-in and its timer with it. A completion already queued finds countIn_ empty and
// does nothing.
void CaptureSession::cancelCountIn() {
    if (!countIn_) return;
    countIn_.reset();
    engineBannerText_.reset();
    changed();
}

// Clears what the previous take or upload left on screen, then starts the controller. Dropping
// uploadEpoch_ also withdraws the admission that lets an upload finish from the ready stage.
QFuture<void> CaptureSession::startTake() {
    if (!controller_ || disposed_) return doneFuture();
    errorText_.reset();
    engineBannerText_.reset();
    uploadResult_.reset();
    uploadEpoch_.reset();
    droppedWavName_.reset();
    dropError_.reset();
    // In a mode without scripts the controller is given none, even if script_ holds one.
    controller_->setScript(scriptMode() ? script_ : std::nullopt);
    changed();
    return controller_->start();
}

// Pauses and then writes the audio so far to a temporary WAV for listening back. The future
// completes when the preview is written, skipped or failed; a failed preview is only logged and
// leaves the take paused.
QFuture<void> CaptureSession::pauseRecording() {
    if (!controller_ || isStopping()) return doneFuture();
    Completer<void> done;
    onDone(controller_->pause(), this, [this, done](const QFuture<void>&) {
        const QList<QByteArray> chunks = controller_ ? controller_->audioChunks() : QList<QByteArray>();
        if (disposed_ || chunks.isEmpty() || !services_.writePreviewWav) return done.complete();
        // The earlier preview goes before a new one is written, because previewWavPath_ can track
        // only one file.
        deletePreview();
        onDone(services_.writePreviewWav(chunks), this, [this, done](const QFuture<QString>& written) {
            if (std::exception_ptr failure = failureOf(written)) {
                log_.log(QStringLiteral("preview.wav.failed"),
                         {{QStringLiteral("err"), app::errorText(failure)}});
                return done.complete();
            }
            const QString path = QFuture<QString>(written).result();
            // dispose() ran while the file was being written and could not know its path, so the
            // file has to be removed here or it would be left behind.
            if (disposed_) {
                if (services_.deletePreviewWav) services_.deletePreviewWav(path);
                return done.complete();
            }
            previewWavPath_ = path;
            log_.log(QStringLiteral("preview.wav.written"));
            changed();
            done.complete();
        });
    });
    return done.future();
}

void CaptureSession::deletePreview() {
    // The path is taken out of the member before the delete, so repeated calls remove a file once.
    if (const std::optional<QString> path = std::exchange(previewWavPath_, std::nullopt))
        if (services_.deletePreviewWav) services_.deletePreviewWav(*path);
}

QFuture<void> CaptureSession::resumeRecording() {
    return controller_ ? controller_->resume() : doneFuture();
}

// Starts the waiting clock for a live take or an upload, replacing a running one. Time is counted
// in ticks. The ceiling uses whole seconds: with 45, an elapsed 44999 ms still gives 44 and waits
// on, 45000 ms ends it. An upload is given up at that point, while a live take goes on being
// stored.
void CaptureSession::startAnalysisTimer(int epoch, bool upload) {
    analysisElapsedMs_ = 0;
    analysisTimer_ = clock_.startTimer(
        kAnalysisTickMs,
        [this, epoch, upload] {
            if (disposed_ || !controller_) return analysisTimer_.reset();
            // An upload's clock stops by itself once the controller has moved to another epoch, so
            // it cannot end a later take.
            if (upload && controller_->epoch() != epoch) return analysisTimer_.reset();
            analysisElapsedMs_ += kAnalysisTickMs;
            changed();
            if (analysisElapsedMs_ / 1000 < kCeilingSeconds) return;
            analysisTimer_.reset();
            if (upload) {
                log_.log(QStringLiteral("upload.analyze.ceiling-hit"),
                         {{QStringLiteral("seconds"), kCeilingSeconds}});
                // Set before backToReady(), which leaves errorText_ alone and announces the
                // change.
                errorText_ = copy().uploadCeiling;
                backToReady();
                return;
            }
            log_.log(QStringLiteral("capture.analyzing.ceiling-hit"),
                     {{QStringLiteral("seconds"), kCeilingSeconds}});
            // The screen gives up waiting, not the take: its storing goes on and only the
            // routing is dropped. "Saved" is said once the stored take exists.
            const int current = controller_->epoch();
            const bool saved = savedCapture_ && savedCaptureEpoch_ == current;
            // From here canStore() still accepts this epoch while canCompletePersist() no longer
            // does, which is what separates storing from routing.
            detachedEpoch_ = current;
            errorText_ = saved ? copy().ceilingSaved : copy().ceilingSaving;
            backToReady();
        },
        true);
}

// The clock starts with the request to stop, so the time the controller needs to finish counts
// towards the ceiling. The finished take arrives through finishTake().
QFuture<void> CaptureSession::stopAndAnalyze() {
    if (!controller_) return doneFuture();
    startAnalysisTimer(controller_->epoch(), false);
    return controller_->stop();
}

void CaptureSession::stopAndAnalyzeIfRecording() {
    const CaptureStage now = stage();
    if (!isStopping() && (now == CaptureStage::recording || now == CaptureStage::paused))
        (void)stopAndAnalyze();
}

// For another screen covering this one: a count-in is cancelled, and a running or paused take is
// stopped and stored without opening its detail.
void CaptureSession::stopForCoveringScreen() {
    if (stage() == CaptureStage::countIn) return cancelCountIn();
    if (isStopping()) return;
    const CaptureStage now = stage();
    if (now != CaptureStage::recording && now != CaptureStage::paused) return;
    // Set before the stop, since route() reads it once the take is stored. backToReady() clears
    // it.
    stayAfterStore_ = true;
    (void)stopAndAnalyze();
}

// The common way back to an empty ready stage. errorText_, dropError_ and detachedEpoch_ are kept
// on purpose of the flow: messages set just before the call must stay visible, and a take detached
// at the ceiling must still be storable. After disposal only the controller and the preview are
// dealt with.
void CaptureSession::backToReady() {
    stayAfterStore_ = false;
    analysisTimer_.reset();
    savedCapture_.reset();
    savedCaptureEpoch_.reset();
    completionReported_ = false;
    if (controller_) controller_->retake();
    deletePreview();
    if (disposed_) return;
    countIn_.reset();
    uploadResult_.reset();
    uploadPcm_.clear();
    uploadEpoch_.reset();
    analysisElapsedMs_ = 0;
    engineBannerText_.reset();
    changed();
}

// Acts on live takes only, as an upload runs in the ready stage. Unlike the ceiling it sets no
// detachedEpoch_, so the cancelled take gets no leave to go on storing.
void CaptureSession::cancelAnalyzing() {
    if (stage() != CaptureStage::analyzing) return;
    log_.log(QStringLiteral("analyze.user-cancelled"));
    backToReady();
}

void CaptureSession::retakeShortcut() {
    switch (stage()) {
        case CaptureStage::recording:
        case CaptureStage::paused:
            (void)abandonTake();
            break;
        case CaptureStage::analyzing:
            cancelAnalyzing();
            break;
        default:
            break;
    }
}

// Throws the running take away without analysis. It is reported as abandoned first, while the
// controller still knows its start time. Refused while a stop or pause is settling.
QFuture<void> CaptureSession::abandonTake() {
    if (!controller_ || isStopping()) return doneFuture();
    recordAbandonedTake();
    Completer<void> done;
    onDone(controller_->abandon(), this, [this, done](const QFuture<void>&) {
        if (!disposed_) backToReady();
        done.complete();
    });
    return done.future();
}

// Starts a count-in or stops the recording for analysis. A paused take is left alone, whereas
// toggleSpace() resumes it.
void CaptureSession::takeShortcut() {
    switch (stage()) {
        case CaptureStage::ready:
            beginCountIn();
            break;
        case CaptureStage::recording:
            stopAndAnalyzeIfRecording();
            break;
        default:
            break;
    }
}

void CaptureSession::toggleSpace() {
    switch (stage()) {
        case CaptureStage::ready:
            beginCountIn();
            break;
        case CaptureStage::recording:
            if (!isStopping()) (void)pauseRecording();
            break;
        case CaptureStage::paused:
            (void)resumeRecording();
            break;
        default:
            break;
    }
}

void CaptureSession::escapeShortcut() {
    if (stage() == CaptureStage::countIn) cancelCountIn();
}

// Runs the end of a take again after a failure. The failure stopped the analysis clock, so a new
// one starts from zero.
void CaptureSession::retryFinish() {
    if (controller_ && controller_->canRetryFinish()) {
        startAnalysisTimer(controller_->epoch(), false);
        (void)controller_->retryFinish();
    }
}

// --- Completion

bool CaptureSession::canCompletePersist(int epoch) const {
    // The gate for showing an outcome and routing it: the controller must still be on this epoch,
    // and the take must be either analysing or the admitted upload.
    if (disposed_ || !controller_ || controller_->epoch() != epoch) return false;
    // An upload is analysed from the ready stage; its own epoch admits it.
    return stage() == CaptureStage::analyzing || (uploadEpoch_ && *uploadEpoch_ == epoch);
}

// Wider than canCompletePersist(): if epoch 7 hits the ceiling, detachedEpoch_ becomes 7, so that
// take may still be stored although it is no longer routed.
bool CaptureSession::canStore(int epoch) const {
    return canCompletePersist(epoch) || (!disposed_ && detachedEpoch_ && *detachedEpoch_ == epoch);
}

// The controller's callback for a finished take. The capture itself stays with the session, so
// success is reported with an empty optional; a failure is passed on to the controller.
QFuture<std::optional<Capture>> CaptureSession::finishTake(const FinishedTake& take) {
    Completer<std::optional<Capture>> out;
    onDone(persistAndRoute(take.chunks, take.durationMs, take.epoch, take.result, take.startedAt, take, true),
           this, [out](const QFuture<void>& done) {
               if (std::exception_ptr failure = failureOf(done)) return out.fail(failure);
               out.complete(std::nullopt);
           });
    return out.future();
}

// Titles the take, stores it, reports it and routes the user, checking the epoch again after each
// wait. A live take brings the workspace, script and denoise level it was recorded with; an upload
// has no FinishedTake and uses the current settings and script.
QFuture<void> CaptureSession::persistAndRoute(QList<QByteArray> chunks, std::int64_t durationMs, int epoch,
                                              StitchedResult result, QDateTime startedAt,
                                              std::optional<FinishedTake> finished, bool refineAfterPersist) {
    if (!controller_ || !canStore(epoch)) return doneFuture();
    const LauncherWorkspace workspace =
        finished ? finished->workspace : LauncherWorkspace::fromSettings(services_.settings);
    const std::optional<Script> script =
        finished ? finished->script : (scriptMode() ? script_ : std::nullopt);
    const std::optional<int> denoise = finished ? std::optional<int>(finished->denoiseLevel) : std::nullopt;

    Completer<void> done;
    auto fail = [this, epoch, done](const std::exception_ptr& failure) {
        const QString text = app::errorText(failure);
        log_.log(QStringLiteral("capture.persist.failed"), {{QStringLiteral("err"), text}});
        const QString why = isDiskFullFailure(failure) ? copy().diskFull : copy().saveFailed;
        // For the take on screen the future fails, so the caller learns of it. A detached take
        // shows its message but completes normally, and a take that is neither only leaves a log
        // entry.
        if (canCompletePersist(epoch)) {
            analysisTimer_.reset();
            errorText_ = why;
            changed();
            return done.fail(failure);
        }
        if (detachedEpoch_ == epoch) {
            errorText_ = why;
            changed();
        }
        done.complete();
    };

    auto route = [this, epoch, done, result, denoise, refineAfterPersist,
                  workspace](std::optional<Capture> stored) {
        analysisTimer_.reset();
        log_.log(
            QStringLiteral("capture.route.decision"),
            {{QStringLiteral("saved_id"),
              stored && stored->id ? QVariant(qlonglong(*stored->id)) : QVariant()},
             {QStringLiteral("mounted"), !disposed_},
             {QStringLiteral("stage"), captureStageName(stage())},
             {QStringLiteral("epoch"), epoch},
             {QStringLiteral("current_epoch"), controller_ ? QVariant(controller_->epoch()) : QVariant()}});
        // Storing takes time. A take cancelled or detached meanwhile keeps its stored capture but
        // must not move the user.
        if (!canCompletePersist(epoch)) return done.complete();
        if (!stored) {
            backToReady();
            return done.complete();
        }
        // Refining needs the stored audio file. It is requested ahead of the stayAfterStore_
        // check, so takes stopped by a covering screen are refined too.
        if (refineAfterPersist && stored->audioPath && services_.refine) {
            QPointer<CaptureSession> self(this);
            // Asks the refiner to wait while this session is busy. Once the session is gone or
            // disposed the answer is false, so the refinement is not held up by a closed screen.
            services_.refine(*stored, denoise, [self] {
                return self && !self->disposed_ && self->stage() != CaptureStage::ready;
            });
        }
        if (stayAfterStore_) {
            backToReady();
            return done.complete();
        }
        auto openDetail = [this, stored, done] {
            if (services_.openTakeDetail) services_.openTakeDetail(*stored);
            backToReady();
            done.complete();
        };
        // The diagnostic view needs a diagnostic script, its hook and phoneme alignments;
        // otherwise the take's detail opens.
        if (!isDiagnosticScript() || !services_.openDiagnostic || result.phonemeAlignments.isEmpty())
            return openDetail();
        onDone(services_.openDiagnostic(workspace.targetLanguage, result), this,
               [this, epoch, done, openDetail](const QFuture<bool>& opened) {
                   // Opening the diagnostic is another wait, so the epoch is checked once more. A
                   // failure or an answer of false falls back to the detail.
                   if (!canCompletePersist(epoch)) return done.complete();
                   if (!failureOf(opened) && QFuture<bool>(opened).result()) {
                       backToReady();
                       return done.complete();
                   }
                   openDetail();
               });
    };

    auto store = [this, epoch, chunks, durationMs, result, startedAt, script, workspace, fail, route,
                  done](const QString& title) {
        // The title may have been awaited, and the take may have been cancelled during that time.
        if (!canStore(epoch)) return done.complete();
        auto afterStore = [this, epoch, durationMs, result, startedAt, workspace,
                           route](std::optional<Capture> stored) {
            log_.log(
                QStringLiteral("capture.persist.done"),
                {{QStringLiteral("id"), stored && stored->id ? QVariant(qlonglong(*stored->id)) : QVariant()},
                 {QStringLiteral("transcript_bytes"),
                  stored ? QVariant(qlonglong(stored->transcriptJson.size())) : QVariant()}});
            // Reports a stored capture once. If a later step throws and the finish is retried, the
            // flag keeps the take from being counted twice.
            if (stored && !completionReported_) {
                completionReported_ = true;
                CaptureCompletionReport report = completionReportFor(result, durationMs);
                report.captureId = stored->id;
                report.startedAt = startedAt;
                report.workspace = workspace;
                if (services_.reportCompletion) services_.reportCompletion(report);
                if (services_.recordExercise)
                    services_.recordExercise({.startedAt = startedAt,
                                              .status = ExerciseSessionStatus::completed,
                                              .workspace = workspace,
                                              .score = result.overallScore,
                                              .wordCount = static_cast<int>(result.words.size()),
                                              .sourceCaptureId = stored->id});
            }
            deletePreview();
            // The ceiling message said the take was still being saved; now that it exists, the
            // text changes to saved.
            if (detachedEpoch_ == epoch && stored) {
                errorText_ = copy().ceilingSaved;
                changed();
            }
            route(stored);
        };
        // On a retry of the same epoch the capture already stored is reused, so no second copy is
        // written.
        if (savedCapture_ && savedCaptureEpoch_ == epoch) return afterStore(savedCapture_);
        const PersistedCaptureContext context = persistedContextFor(workspace, script);
        QFuture<std::optional<Capture>> storing;
        try {
            // Without a persist hook the result is an empty optional, which route() answers by
            // returning to ready.
            storing = services_.persist
                          ? services_.persist(chunks, context, durationMs, result, startedAt, title)
                          : QtFuture::makeReadyFuture(std::optional<Capture>());
        } catch (...) {
            // A throw from the hook itself takes the same path as a failed future, so the user
            // sees one kind of message.
            storing = failedFuture<std::optional<Capture>>(std::current_exception());
        }
        onDone(storing, this, [this, epoch, fail, afterStore](const QFuture<std::optional<Capture>>& stored) {
            if (std::exception_ptr failure = failureOf(stored)) return fail(failure);
            const std::optional<Capture> capture = QFuture<std::optional<Capture>>(stored).result();
            if (capture) {
                // Remembered before afterStore() runs: if that throws, a retry finds the capture
                // here. A newly stored capture has not been reported yet, hence the flag is
                // cleared.
                savedCapture_ = capture;
                savedCaptureEpoch_ = epoch;
                completionReported_ = false;
            }
            try {
                afterStore(capture);
            } catch (...) {
                fail(std::current_exception());
            }
        });
    };

    // A script names the take. Otherwise a summary of the transcript does, and if that fails the
    // default title is used, so a missing title never stops the storing.
    if (script || !services_.summarise) {
        store(script ? script->title : copy().defaultTitle);
    } else {
        onDone(services_.summarise(workspace.targetLanguage, result.transcript,
                                   static_cast<double>(durationMs) / 1000.0),
               this, [this, store](const QFuture<QString>& titled) {
                   store(failureOf(titled) ? copy().defaultTitle : QFuture<QString>(titled).result());
               });
    }
    return done.future();
}

// --- Dropped and uploaded WAV files

QFuture<void> CaptureSession::handleWavDropped(const QList<DroppedItem>& items) {
    // Takes the first item ending in .wav, in any case, and ignores the rest. Without a name the
    // last part of the path serves: "/tmp/Take.WAV" gives "Take.WAV". A list with no such item, or
    // an empty one, is refused.
    for (const DroppedItem& item : items) {
        if (!item.path.toLower().endsWith(QStringLiteral(".wav"))) continue;
        const QString name = item.name.isEmpty() ? item.path.section(QLatin1Char('/'), -1) : item.name;
        return loadWavAsSource(item.path, name);
    }
    dropError_ = copy().dropWavOnly;
    droppedWavName_.reset();
    changed();
    return doneFuture();
}

namespace {

// A dropped or uploaded file as the engine would get it, or why it cannot; read off the UI thread,
// where its length costs nothing.
struct DroppedWav {
    QByteArray pcm;
    std::int64_t durationMs = 0;
    std::optional<QString> unreadable;  // the reader's own words
};

// Reads and decodes one file. Standard exceptions come back as text in unreadable, so the caller
// can put a bad file in the drop badge like its other refusals.
DroppedWav readDroppedWav(const QString& path) {
    DroppedWav out;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(("Could not read " + path + ": " + file.errorString()).toStdString());
        const QByteArray bytes = file.readAll();  // the decoded samples are a view of these
        const WavPcm16 decoded = decodeWav(bytes);
        // Copied, because the decoded samples point into bytes, which ends with this block.
        out.pcm = decoded.pcm.toByteArray();
        // Microseconds are cut to whole milliseconds: 1234567 becomes 1234.
        out.durationMs = decoded.durationUs() / 1000;
    } catch (const std::exception& e) {
        out.unreadable = QString::fromUtf8(e.what());
    }
    return out;
}

}  // namespace

QFuture<void> CaptureSession::loadWavAsSource(const QString& path, const QString& displayName) {
    // Numbers each load so that only the newest counts. If a second file is dropped while the
    // first is read, the first returns with 1 while wavLoads_ is 2, and its samples are discarded.
    const int load = ++wavLoads_;
    // The name shows while the file is read; the last file's reason goes as this one starts.
    droppedWavName_ = displayName;
    dropError_.reset();
    errorText_.reset();
    changed();
    Completer<void> done;
    onDone(runOffUiThread([path] { return readDroppedWav(path); }), this,
           [this, path, load, done](const QFuture<DroppedWav>& read) {
               // A later file replaces this one.
               if (disposed_ || load != wavLoads_) return done.complete();
               DroppedWav wav = QFuture<DroppedWav>(read).result();
               // The learner reads why a file is refused in their language, in the drop badge only; the
               // log keeps the reader's own words. A refused file never reaches the engine, so the speech
               // models are not taken to be at fault.
               const auto refuse = [&](const QString& reason, const QString& why) {
                   log_.log(QStringLiteral("audio.drop.rejected"),
                            {{QStringLiteral("path"), path}, {QStringLiteral("err"), why}});
                   dropError_ = reason;
                   errorText_.reset();
                   droppedWavName_.reset();
                   changed();
                   done.complete();
               };
               if (wav.unreadable) return refuse(copy().wavUnreadable, *wav.unreadable);
               // The engine decodes no longer audio.
               if (wav.durationMs > std::int64_t{kMaxUploadSeconds} * 1000)
                   return refuse(
                       copy().wavTooLong,
                       QStringLiteral("longer than %1 s: %2 ms").arg(kMaxUploadSeconds).arg(wav.durationMs));
               if (wav.durationMs < kMinUploadMs)
                   return refuse(
                       copy().wavTooShort,
                       QStringLiteral("shorter than %1 ms: %2 ms").arg(kMinUploadMs).arg(wav.durationMs));
               log_.log(QStringLiteral("audio.drop.accepted"),
                        {{QStringLiteral("path"), path},
                         {QStringLiteral("duration_ms"), qlonglong(wav.durationMs)}});
               // A count-in or take may have begun while the file was read; it is not interrupted
               // for the upload.
               if (stage() != CaptureStage::ready) return done.complete();
               onDone(analyzeUploadedWav(path, std::move(wav.pcm), wav.durationMs), this,
                      [done](const QFuture<void>&) { done.complete(); });
           });
    return done.future();
}

void CaptureSession::clearDroppedWav() {
    droppedWavName_.reset();
    dropError_.reset();
    changed();
}

// Analyses a decoded file and sends it through the same storing and routing as a live take, under
// an epoch of its own.
QFuture<void> CaptureSession::analyzeUploadedWav(const QString& path, QByteArray pcm,
                                                 std::int64_t durationMs) {
    if (!controller_) return doneFuture();
    // The controller is reset before its epoch is read, so the upload is tied to the epoch that
    // holds afterwards.
    controller_->retake();
    const int epoch = controller_->epoch();
    // The stage stays ready during an upload; this is what makes canCompletePersist() accept it.
    uploadEpoch_ = epoch;
    const QDateTime startedAt = clock_.now();
    log_.resetOrigin(QStringLiteral("upload.analyze"));
    log_.log(QStringLiteral("upload.analyze.start"),
             {{QStringLiteral("path"), path}, {QStringLiteral("duration_ms"), qlonglong(durationMs)}});
    uploadResult_ = StitchedResult{};
    // The analyser is given the file's path, while these decoded samples are kept as the audio to
    // store.
    uploadPcm_ = {pcm};
    startAnalysisTimer(epoch, true);
    changed();

    const LauncherWorkspace workspace = LauncherWorkspace::fromSettings(services_.settings);
    const int denoise = controller_->effectiveDenoiseLevel();
    const std::optional<Script> script = scriptMode() ? script_ : std::nullopt;
    AnalyzeOptions options;
    options.languageCode = workspace.targetLanguage;
    options.denoiseLevel = denoise;
    // The 80 Hz high-pass is requested only together with noise reduction.
    if (denoise > 0) options.highPassHz = 80.0;
    if (script) {
        options.targetText = script->text;
        options.targetScriptId = script->id;
        // Words and pronunciations are matched by position, so both lists must be equally long.
        // With three words and two pronunciations the readings are left out, since they could land
        // on the wrong words.
        if (JapaneseReadings::supportsLanguage(workspace.targetLanguage) &&
            !script->pronunciationWords.isEmpty() &&
            script->words.size() == script->pronunciationWords.size())
            options.targetJapaneseAnalysis = JapaneseAnalysisText{script->words, script->pronunciationWords};
    }
    if (!services_.analyze) return doneFuture();
    QFuture<AnalyzeResponse> analysing;
    try {
        analysing = services_.analyze(path, options);
    } catch (...) {
        analysing = failedFuture<AnalyzeResponse>(std::current_exception());
    }
    Completer<void> done;
    // Read before the wait, so a language change during the analysis does not alter how the answer
    // is interpreted.
    const std::optional<QString> l2 =
        services_.settings ? std::optional<QString>(services_.settings->l2Language.value()) : std::nullopt;
    onDone(analysing, this,
           [this, epoch, done, durationMs, startedAt, l2](const QFuture<AnalyzeResponse>& answered) {
               // The answer belongs to an earlier epoch or a closed session and is dropped without
               // a message.
               if (disposed_ || !controller_ || controller_->epoch() != epoch) return done.complete();
               if (std::exception_ptr failure = failureOf(answered)) {
                   const QString text = app::errorText(failure);
                   log_.log(QStringLiteral("upload.analyze.failed"), {{QStringLiteral("err"), text}});
                   analysisTimer_.reset();
                   // One place says it, the drop badge, in the learner's words; the engine's go to the log.
                   dropError_ = copy().wavNotAnalyzed;
                   errorText_.reset();
                   backToReady();
                   return done.complete();
               }
               const StitchedResult result =
                   stitchedResultFromAnalyzeResponse(QFuture<AnalyzeResponse>(answered).result(),
                                                     static_cast<double>(durationMs), l2.value_or(QString()));
               // The result is in: the 45 s count ends here, whatever the storing takes.
               analysisTimer_.reset();
               // Replaces the empty placeholder, so stitched() returns the real result while the
               // take is being stored.
               uploadResult_ = result;
               log_.log(QStringLiteral("upload.analyze.done"),
                        {{QStringLiteral("words"), result.words.size()},
                         {QStringLiteral("markers"), result.accentMarkers.size()},
                         {QStringLiteral("score"),
                          result.overallScore ? QVariant(*result.overallScore) : QVariant()}});
               droppedWavName_.reset();
               dropError_.reset();
               changed();
               // With no FinishedTake the workspace and script are read again in
               // persistAndRoute(), and no refinement is requested. A storing failure has already
               // set its message there, so the future completes either way.
               onDone(persistAndRoute(uploadPcm_, durationMs, epoch, result, startedAt, std::nullopt, false),
                      this, [done](const QFuture<void>&) { done.complete(); });
           });
    return done.future();
}

}  // namespace tarvello::app
