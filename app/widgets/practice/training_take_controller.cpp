/*
 * Moves a take from prompt through starting, recording and analyzing to result, with each wait
 * written as a continuation on `context_`. start opens the recorder and arms the auto-stop;
 * stopAndHandle, called from outside or by that auto-stop, fetches the analysis and hands it on.
 * The continuations of a take carry the generation it began under, so a late answer cannot disturb
 * a newer take. The returned futures complete normally even when the take fails: read the outcome
 * from the phase and the failure flags.
 */
#include "widgets/practice/training_take_controller.hpp"

#include "engine/db/sql_value.hpp"
#include "l10n/app_localizations.hpp"
#include "services/audio/chunk_stream.hpp"
#include "services/word_recording/silence_auto_stop.hpp"

namespace tarvello::app {

TrainingTakeController::TrainingTakeController(AnalysisHandler onAnalysis,
                                               std::shared_ptr<SentenceTakeRecorder> recorder, Hooks hooks)
    : onAnalysis_(std::move(onAnalysis)), recorder_(std::move(recorder)), hooks_(std::move(hooks)) {}

TrainingTakeController::~TrainingTakeController() {
    if (!disposed_) dispose();
}

void TrainingTakeController::notify() {
    if (!disposed_) listeners_.notify();
}

void TrainingTakeController::disarm() {
    // Emptying the member first makes a second disarm do nothing. The local copy keeps the
    // function alive while it runs.
    if (auto d = std::exchange(disarmAutoStop_, nullptr)) d();
}

// Drops an outdated generation itself, so callers need not test first. The two reason flags are
// rewritten on each failure and read only together with `failed_`, which is why start and reset
// clear `failed_` alone.
void TrainingTakeController::failTake(int g, std::exception_ptr failure) {
    if (!current(g)) return;
    phase_ = PracticeRecordPhase::prompt;
    failed_ = true;
    micLost_ = isMicLostFailure(failure);
    diskFull_ = isDiskFullFailure(failure);
    notify();
}

// Ask only when failed() is true: otherwise both reasons read false and the text falls through to
// the unavailable microphone.
QString trainingTakeFailureText(const TrainingTakeController& controller, const AppLocalizations& texts) {
    if (controller.micLost()) return texts.micLostDuringTake();
    return controller.diskFull() ? texts.captureDiskFull() : texts.phrasePracticeMicUnavailable();
}

QFuture<void> TrainingTakeController::start(const QString& text, std::optional<QStringList> analysisTargets) {
    if (disposed_ || phase_ != PracticeRecordPhase::prompt) return doneFuture();
    const int g = ++generation_;
    phase_ = PracticeRecordPhase::starting;
    failed_ = false;
    notify();
    Completer<void> out;
    try {
        if (analysisTargets) recorder_->setAnalysisTargets(*analysisTargets);
    } catch (...) {
        failTake(g);
        out.complete();
        return out.future();
    }
    const QFuture<void> before =
        hooks_.onBeforeStart ? guardedTakeStep<void>(hooks_.onBeforeStart) : doneFuture();
    whenDone<void>(before, &context_, [this, g, out, text](QFuture<void> prepared) {
        if (!current(g)) return out.complete();
        if (failureOf(prepared)) {
            failTake(g);
            return out.complete();
        }
        const QFuture<void> started = guardedTakeStep<void>([this, text] { return recorder_->start(text); });
        whenDone<void>(started, &context_, [this, g, out, text](QFuture<void> opened) {
            if (failureOf(opened)) {
                failTake(g);
                return out.complete();
            }
            // reset does not touch the recorder, so a microphone still opening at that moment is
            // given up here: g is 1, the generation 2, and the recorder is cancelled.
            if (!current(g) || phase_ != PracticeRecordPhase::starting) {
                (void)recorder_->cancel();  // the take was abandoned while the microphone opened
                return out.complete();
            }
            phase_ = PracticeRecordPhase::recording;
            notify();
            try {
                disarmAutoStop_ = armPracticeAutoStop(
                    recorder_->amplitude(), SilenceAutoStop::forUtterance(text),
                    [this, g] {
                        // stopAndHandle works on whatever generation is current, so without this
                        // test a late callback of take 1 could stop take 2.
                        if (current(g) && phase_ == PracticeRecordPhase::recording) (void)stopAndHandle();
                    },
                    hooks_.clock ? *hooks_.clock : Clock::system());
            } catch (...) {
                failTake(g);
            }
            out.complete();
        });
    });
    return out.future();
}

QFuture<void> TrainingTakeController::stopAndHandle() {
    // When Stop and silence both arrive, the first moves the phase on and the second returns here.
    if (disposed_ || phase_ != PracticeRecordPhase::recording) return doneFuture();
    const int g = generation_;
    disarm();
    phase_ = PracticeRecordPhase::analyzing;
    notify();
    Completer<void> out;
    try {
        if (hooks_.onBeforeAnalysis) hooks_.onBeforeAnalysis();
    } catch (...) {
        failTake(g);
        out.complete();
        return out.future();
    }
    const QFuture<SentenceAttemptAnalysis> stopped =
        guardedTakeStep<SentenceAttemptAnalysis>([this] { return recorder_->stop(); });
    whenDone<SentenceAttemptAnalysis>(
        stopped, &context_, [this, g, out](QFuture<SentenceAttemptAnalysis> done) {
            if (!current(g)) return out.complete();
            if (const std::exception_ptr failure = failureOf(done)) {
                failTake(g, failure);
                return out.complete();
            }
            const SentenceAttemptAnalysis analysis = done.result();
            const QFuture<void> handled =
                guardedTakeStep<void>([this, &analysis] { return onAnalysis_(analysis); });
            // The handler has just run and may have reset or disposed the controller; the phase
            // must then stay as that left it.
            if (!current(g)) return out.complete();
            // The result does not wait for the handler's future. If that fails later, failTake
            // moves the phase from result back to prompt.
            phase_ = PracticeRecordPhase::result;
            notify();
            whenDone<void>(handled, &context_, [this, g, out](QFuture<void> finished) {
                if (const std::exception_ptr failure = failureOf(finished)) failTake(g, failure);
                out.complete();
            });
        });
    return out.future();
}

void TrainingTakeController::reset() {
    ++generation_;
    disarm();
    phase_ = PracticeRecordPhase::prompt;
    failed_ = false;
    notify();
}

void TrainingTakeController::showResult() {
    ++generation_;
    disarm();
    phase_ = PracticeRecordPhase::result;
    failed_ = false;
    notify();
}

// Neither changes the phase nor notifies, so after a cancel while recording a reset is needed
// before start accepts another take. The future completes even if the recorder's cancel fails.
QFuture<void> TrainingTakeController::cancel() {
    ++generation_;
    disarm();
    Completer<void> out;
    whenDone<void>(guardedTakeStep<void>([this] { return recorder_->cancel(); }), &context_,
                   [out](QFuture<void>) { out.complete(); });
    return out.future();
}

void TrainingTakeController::dispose() {
    if (disposed_) return;
    // Set before anything else, so that pending continuations find themselves outdated and notify
    // is silent during the steps below.
    disposed_ = true;
    disarm();
    (void)guardedTakeStep<void>([this] { return recorder_->cancel(); });
    listeners_.drop();
}

std::unique_ptr<TrainingTakeController> makePracticeTakeController(PracticeTakeWiring wiring) {
    const std::weak_ptr<bool> alive = wiring.alive;
    TrainingTakeHooks hooks;
    if (wiring.quiet) {
        hooks.onBeforeStart = [alive, quiet = std::move(wiring.quiet)]() -> QFuture<void> {
            if (!alive.lock()) return QtFuture::makeReadyFuture();
            // A throw becomes a failed future, and onFailed turns that into a normal one; start
            // would otherwise fail the take.
            return guardedTakeStep<void>(quiet).onFailed([] {});
        };
    }
    if (wiring.onStop) {
        hooks.onBeforeAnalysis = [alive, onStop = std::move(wiring.onStop)] {
            if (alive.lock()) onStop();
        };
    }
    return std::make_unique<TrainingTakeController>(
        [alive, analysed = std::move(wiring.analysed)](const SentenceAttemptAnalysis& a) {
            return alive.lock() ? analysed(a) : QtFuture::makeReadyFuture();
        },
        std::move(wiring.recorder), std::move(hooks));
}

}  // namespace tarvello::app
