/*
 * Takes one phrase from the prompt through recording and analysis to a score, and notifies
 * listeners as the phase changes. An item must be set by load or showResult before start does
 * anything; start opens the recorder and arms the automatic stop, and stopAndScore ends the take
 * by hand or on silence. Asynchronous steps remember the generation they began in and check it
 * before they touch the state. Load, start, retry, showResult and cancel raise that number, so
 * late answers of an abandoned take are dropped.
 */
#include "widgets/practice/phrase_take_controller.hpp"

#include "data/prosody/scripts/script.hpp"
#include "l10n/localization.hpp"
#include "services/audio/chunk_stream.hpp"
#include "services/word_recording/silence_auto_stop.hpp"
#include "widgets/practice/training_take_controller.hpp"

#include <algorithm>
#include <set>

namespace tarvello::app {

QString phraseTakeErrorText(PhraseTakeError error, const AppLocalizations& texts) {
    switch (error) {
        case PhraseTakeError::recorder:
            return texts.phrasePracticeMicUnavailable();
        case PhraseTakeError::micLost:
            return texts.micLostDuringTake();
        case PhraseTakeError::analyze:
            break;
    }
    return texts.phrasePracticeAnalyzeFailed();
}

PhraseTakeController::PhraseTakeController(QString languageCode, std::optional<QString> micDeviceId,
                                           std::optional<QString> micDeviceLabel, ScorerFactory scorerFactory,
                                           Options options)
    : languageCode_(std::move(languageCode)),
      micDeviceId_(std::move(micDeviceId)),
      micDeviceLabel_(std::move(micDeviceLabel)),
      scorerFactory_(std::move(scorerFactory)),
      options_(std::move(options)) {}

PhraseTakeController::~PhraseTakeController() {
    if (!disposed_) dispose();
}

SentenceTakeRecorder& PhraseTakeController::recorder() {
    // Created on first use and then kept for all takes, with the factory from the options taking
    // precedence.
    if (!recorder_) {
        recorder_ = options_.makeRecorder
                        ? options_.makeRecorder()
                        : std::shared_ptr<SentenceTakeRecorder>(createPhraseTakeSentenceRecorder(
                              languageCode_, micDeviceId_, micDeviceLabel_, options_.recorderEnvironment));
    }
    return *recorder_;
}

void PhraseTakeController::notify() {
    if (!disposed_) listeners_.notify();
}

void PhraseTakeController::disarm() {
    // The member is emptied before the call, so a second disarm, even one from inside the call,
    // finds nothing to run.
    if (auto d = std::exchange(disarmAutoStop_, nullptr)) d();
}

void PhraseTakeController::load(const SentenceDrillItem& item) {
    ++generation_;
    disarm();
    cursorSubscription_.reset();
    item_ = item;
    recorder().setAnalysisTargets(item.analysisTargets);
    phase_ = PracticeRecordPhase::prompt;
    score_.reset();
    liveWordIndex_ = 0;
    error_.reset();
    notify();
    (void)guardedTakeStep<void>([this] { return recorder().prewarm(); });
}

QFuture<void> PhraseTakeController::start() {
    // Allowed from the prompt or from a shown result. After an error the phase has to go back
    // through retry or load first.
    if (disposed_ || !item_ ||
        (phase_ != PracticeRecordPhase::prompt && phase_ != PracticeRecordPhase::result))
        return doneFuture();
    const int g = ++generation_;
    phase_ = PracticeRecordPhase::starting;
    error_.reset();
    notify();
    liveWordIndex_ = 0;
    cursorSubscription_.reset();
    const QString text = item_->text;
    const int units = countReadingUnits(text);
    // A text of a single reading unit has no progress to follow, so the cursor is not observed.
    if (units > 1) {
        cursorSubscription_ = recorder().liveWordCursor().listen([this, g, units](const int& value) {
            if (!current(g)) return;
            // The recorder's value is held within the text: with 4 units, a 6 becomes 4. A
            // repeated position does not notify again.
            const int clamped = std::clamp(value, 0, units);
            if (clamped == liveWordIndex_) return;
            liveWordIndex_ = clamped;
            notify();
        });
    }
    // The before-start step runs beside the recorder's start and never fails the take.
    const QFuture<void> before =
        options_.onBeforeStart ? guardedTakeStep<void>(options_.onBeforeStart) : doneFuture();
    const QFuture<void> started = guardedTakeStep<void>([this, text] { return recorder().start(text); });
    Completer<void> out;
    // Waits for both steps, one inside the other. Only the recorder's outcome is looked at; the
    // other future is there for its timing.
    whenDone<void>(started, &context_, [this, g, out, before, text](QFuture<void> opened) {
        whenDone<void>(before, &context_, [this, g, out, opened, text](QFuture<void>) {
            if (failureOf(opened)) {
                if (current(g)) {
                    phase_ = PracticeRecordPhase::prompt;
                    error_ = PhraseTakeError::recorder;
                    notify();
                }
                // The future completes normally even when the recorder failed; the caller learns
                // of it from the phase and the error.
                return out.complete();
            }
            // The take was abandoned while the recorder was opening. It has opened by now, so it
            // is cancelled here instead of recording on for nobody.
            if (!current(g) || phase_ != PracticeRecordPhase::starting) {
                (void)recorder().cancel();
                return out.complete();
            }
            phase_ = PracticeRecordPhase::recording;
            notify();
            // Armed only once recording has begun. The silence rule is built from the text, and
            // the callback checks generation and phase again in case the take was stopped by hand
            // first.
            disarmAutoStop_ = armPracticeAutoStop(
                recorder().amplitude(), SilenceAutoStop::forUtterance(text),
                [this, g] {
                    if (current(g) && phase_ == PracticeRecordPhase::recording) (void)stopAndScore();
                },
                options_.clock ? *options_.clock : Clock::system());
            out.complete();
        });
    });
    return out.future();
}

QFuture<std::optional<SentenceScore>> PhraseTakeController::stopAndScore() {
    using Result = std::optional<SentenceScore>;
    if (disposed_ || !item_ || phase_ != PracticeRecordPhase::recording)
        return QtFuture::makeReadyFuture(Result());
    // Unlike start, this keeps the generation, as it continues the same take.
    const int g = generation_;
    disarm();
    phase_ = PracticeRecordPhase::analyzing;
    notify();
    Completer<Result> out;
    // The error shows only if the take is still the current one, but the future completes either
    // way, so no caller is left waiting.
    const auto fail = [this, g, out] {
        if (current(g)) {
            phase_ = PracticeRecordPhase::error;
            error_ = PhraseTakeError::analyze;
            notify();
        }
        out.complete(Result());
    };
    // The tolerance of the moment of stopping.
    std::shared_ptr<SentencePracticeScorer> scorer;
    try {
        scorer = std::make_shared<SentencePracticeScorer>(scorerFactory_ ? scorerFactory_()
                                                                         : SentencePracticeScorer{});
    } catch (...) {
        fail();
        return out.future();
    }
    // Copied, because load or showResult can replace item_ before the recorder has delivered.
    const SentenceDrillItem item = *item_;
    const QFuture<SentenceAttemptAnalysis> stopped =
        guardedTakeStep<SentenceAttemptAnalysis>([this] { return recorder().stop(); });
    whenDone<SentenceAttemptAnalysis>(
        stopped, &context_, [this, g, out, fail, scorer, item](QFuture<SentenceAttemptAnalysis> done) {
            // Checked before the failure, so an abandoned take that also failed does not put an
            // error on the screen.
            if (!current(g)) return out.complete(Result());
            if (const std::exception_ptr failure = failureOf(done)) {
                // A lost microphone gets its own message; other failures count as failed analysis.
                if (!isMicLostFailure(failure)) return fail();
                phase_ = PracticeRecordPhase::error;
                error_ = PhraseTakeError::micLost;
                notify();
                return out.complete(Result());
            }
            SentenceScore scored;
            try {
                std::set<std::string> focus;
                for (const QString& w : item.focusWords) focus.insert(w.toStdString());
                scored = scorer->score(done.result(), focus);
            } catch (...) {
                return fail();
            }
            // The result is shown before the onTakeScored step runs, so a slow step does not delay
            // it. If that step fails, the phase still changes to error and the caller gets no
            // score.
            score_ = scored;
            phase_ = PracticeRecordPhase::result;
            notify();
            if (!options_.onTakeScored) return out.complete(Result(scored));
            const QFuture<void> handled =
                guardedTakeStep<void>([this, &item, &scored] { return options_.onTakeScored(item, scored); });
            whenDone<void>(handled, &context_, [this, g, out, fail, scored](QFuture<void> finished) {
                if (!current(g)) return out.complete(Result());
                if (failureOf(finished)) return fail();
                out.complete(Result(scored));
            });
        });
    return out.future();
}

void PhraseTakeController::retry() {
    // The item stays, so start can run again without another load.
    ++generation_;
    disarm();
    cursorSubscription_.reset();
    liveWordIndex_ = 0;
    score_.reset();
    phase_ = PracticeRecordPhase::prompt;
    error_.reset();
    notify();
}

void PhraseTakeController::showResult(const SentenceDrillItem& item, const SentenceScore& score) {
    ++generation_;
    disarm();
    cursorSubscription_.reset();
    liveWordIndex_ = 0;
    item_ = item;
    // Starting is allowed from a shown result, so the recorder needs this item's targets even
    // though nothing is recorded now.
    recorder().setAnalysisTargets(item.analysisTargets);
    score_ = score;
    phase_ = PracticeRecordPhase::result;
    error_.reset();
    notify();
}

QFuture<void> PhraseTakeController::cancel() {
    ++generation_;
    disarm();
    cursorSubscription_.reset();
    liveWordIndex_ = 0;
    Completer<void> out;
    // Reads the member and not recorder(), which would create a recorder only to cancel it. The
    // phase, score and error stay as they are, and listeners are not told.
    if (!recorder_) {
        out.complete();
        return out.future();
    }
    whenDone<void>(guardedTakeStep<void>([this] { return recorder_->cancel(); }), &context_,
                   [out](QFuture<void>) { out.complete(); });
    return out.future();
}

void PhraseTakeController::dispose() {
    if (disposed_) return;
    // Set first, so that notify stays silent during the rest of the teardown and a second call,
    // such as the destructor's, returns at once.
    disposed_ = true;
    disarm();
    cursorSubscription_.reset();
    if (recorder_) (void)guardedTakeStep<void>([this] { return recorder_->cancel(); });
    listeners_.drop();
}

}  // namespace tarvello::app
