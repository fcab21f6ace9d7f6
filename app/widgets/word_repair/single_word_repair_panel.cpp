/*
 * Runs one word's repair loop: hear the target, record a take, have it scored, save it and show it
 * against the earlier ones. A take passes from startRecording through stopAndScore and
 * persistAndAppend to append, each step continuing in a callback on the process context once the
 * previous future has finished. Those callbacks hold a weak pointer to the panel's life and the
 * generation number of their take, and check them before touching the panel. The takes and their
 * analyses are two vectors kept at equal length, with one selected index into both. What is on
 * screen is derived from this state: rebuild remakes the scrolled content, and
 * rebuildRecordControl refreshes the fixed controls under it.
 */
#include "widgets/word_repair/single_word_repair_panel.hpp"

#include "engine/client/async.hpp"
#include "engine/db/sql_value.hpp"
#include "l10n/localization.hpp"
#include "services/audio/chunk_stream.hpp"
#include "services/settings/settings_store.hpp"
#include "services/word_recording/word_repair_recorder.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/clock.hpp"
#include "util/core/exception_text.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/practice_example_controls.hpp"
#include "widgets/word_coach/practice_word_header.hpp"
#include "widgets/word_coach/word_example_audio.hpp"
#include "widgets/word_repair/repair_comparison.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace tarvello::app {

namespace {

// The failure withinLimit reports when the time is up; stopAndScore receives it as a failed
// future, just like a failure of the recorder itself.
class StopTimedOut : public std::runtime_error {
  public:
    StopTimedOut() : std::runtime_error("the take was not analysed within 10 s") {}
};

// `work`, or a failure once `limitMs` passed on `clock` (a late answer is dropped).
QFuture<WordAttemptAnalysis> withinLimit(QFuture<WordAttemptAnalysis> work, Clock& clock,
                                         std::int64_t limitMs) {
    Completer<WordAttemptAnalysis> out;
    // The subscription is shared with the completion callback, which keeps the timer running after
    // this function has returned and can end it when the work answers first. Reaching the limit
    // does not stop the work; it merely settles the future given to the caller.
    auto timer = std::make_shared<Subscription>();
    *timer = clock.startTimer(limitMs, [out] { out.fail(StopTimedOut()); });
    whenDone<WordAttemptAnalysis>(work, processContext(), [out, timer](QFuture<WordAttemptAnalysis> done) {
        // The timer ends before the outcome is passed on, so the limit cannot fire for work that
        // has already answered.
        timer->reset();
        if (std::exception_ptr failure = failureOf(done))
            out.fail(failure);
        else
            out.complete(done.result());
    });
    return out.future();
}

// Completes once every future has finished; failures are ignored.
QFuture<void> allSettled(const QList<QFuture<void>>& futures) {
    // The counter is shared by the callbacks: with three futures it goes 3, 2, 1, 0 and the last
    // one to finish completes the result, in whatever order they end. An empty list starts at 0
    // and has no callback to do this, hence the direct completion before the loop.
    Completer<void> all;
    auto left = std::make_shared<int>(static_cast<int>(futures.size()));
    if (*left == 0) all.complete();
    for (const QFuture<void>& f : futures)
        whenDone<void>(f, processContext(), [all, left](QFuture<void>) {
            if (--*left == 0) all.complete();
        });
    return all.future();
}

// Turns an exception thrown while the call is being started into a failed future, so a caller
// handles both kinds of failure in one whenDone. An empty function ends up there too, since
// calling it throws. The call runs before guarded returns, which is why callers may pass lambdas
// that capture by reference.
template <typename T>
QFuture<T> guarded(const std::function<QFuture<T>()>& call) {
    try {
        return call();
    } catch (...) {
        return failedFuture<T>(std::current_exception());
    }
}

// A still ring of 18 px beside "Listening to your take…".
class AnalyzingRing final : public QWidget {
  public:
    explicit AnalyzingRing(QWidget* parent) : QWidget(parent) { setFixedSize(18, 18); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(tokens::color(tokens::kTvBrand.accent), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc therefore starts at the top (90 degrees) and runs clockwise over three quarters
        // of the circle, ending at nine o'clock. The rectangle is inset by 1 because half of the 2
        // px pen lies outside it; the stroke then just fills the 18 px widget.
        p.drawArc(QRectF(1, 1, 16, 16), 90 * 16, -270 * 16);
    }
};

// Gives the engine's recorder the interface the panel records through. Calls are passed straight
// on; the work of its own is in the destructor, which has to wait for an asynchronous disposal.
class EngineTakeRecorder final : public WordRepairTakeRecorder {
  public:
    explicit EngineTakeRecorder(std::unique_ptr<EngineWordRepairRecorder> r) : r_(std::move(r)) {}
    ~EngineTakeRecorder() override {
        // The recorder outlives its adapter until its queue has run the disposal.
        auto* recorder = r_.release();
        whenDone<void>(recorder->dispose(), processContext(), [recorder](QFuture<void>) {
            // Deletion is queued instead of done in the callback, so the recorder is not destroyed
            // underneath its own code if that code is what completed the future. It happens after
            // a failed disposal as well, because the callback does not look at the outcome.
            QMetaObject::invokeMethod(
                processContext(), [recorder] { delete recorder; }, Qt::QueuedConnection);
        });
    }
    QFuture<void> start(const WordRepairPrompt& prompt) override { return r_->start(prompt); }
    QFuture<WordAttemptAnalysis> stop() override { return r_->stop(); }
    QFuture<void> cancel() override { return r_->cancel(); }
    LevelStream amplitude() override { return r_->amplitude(); }

  private:
    std::unique_ptr<EngineWordRepairRecorder> r_;
};

// Empties the layout and gets rid of its widgets, except `keep`, which merely leaves the layout
// and stays alive under its parent. Widgets inside a nested layout are not reached, so whatever is
// put directly into the layout should be a widget or a spacer, as rebuild does.
void clearLayout(QLayout* layout, QWidget* keep) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget(); w && w != keep) {
            // Deleted on a clean stack: a button may be rebuilding its own panel.
            w->hide();
            w->deleteLater();
        }
        // Deletes the layout's own item, not the widget it stood for; takeAt has handed its
        // ownership to this loop.
        delete item;
    }
}

}  // namespace

std::shared_ptr<WordRepairTakeRecorder> engineWordRepairTakeRecorder(
    std::unique_ptr<EngineWordRepairRecorder> recorder) {
    // No recorder gives no adapter, rather than an adapter around null: startRecording tests the
    // pointer it has and answers a null one with the "recording unavailable" error.
    if (!recorder) return nullptr;
    return std::make_shared<EngineTakeRecorder>(std::move(recorder));
}

// The initialisers after config_ read the member, since the parameter has been moved from by then.
// The body makes the players first, then the example audio, then the widgets, and fills them last.
SingleWordRepairPanel::SingleWordRepairPanel(SingleWordRepairPanelConfig config, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      clock_(config_.clock ? config_.clock : &Clock::system()),
      sessionId_(config_.sessionId),
      prompt_(isolatedRepairPrompt(config_.seed)) {
    setObjectName(QStringLiteral("single-word-repair-panel"));
    // Four players, or none at all when one cannot be made.
    if (config_.playerFactory) {
        try {
            targetPlayer_ = config_.playerFactory();
            slipPlayer_ = config_.playerFactory();
            correctionPlayer_ = config_.playerFactory();
            referencePlayer_ = config_.playerFactory();
        } catch (...) {
        }
        // Covers a factory that threw half-way as well as one that returned null. If the third
        // call throws, the two players already made are disposed and reset, so testing one player
        // later tells about all four.
        if (!targetPlayer_ || !slipPlayer_ || !correctionPlayer_ || !referencePlayer_) {
            for (auto* p : {&targetPlayer_, &slipPlayer_, &correctionPlayer_, &referencePlayer_}) {
                if (*p) (*p)->dispose();
                p->reset();
            }
        }
    }
    const std::weak_ptr<bool> alive = alive_;
    example_ = std::make_unique<WordExampleAudio>([this, alive] {
        // Only a newly resolved voice changes what the panel shows; the rest it follows itself.
        QTimer::singleShot(0, this, [this, alive] {
            // Voice news can arrive several times in a row, each queueing a check. The first one
            // that finds a new voice rebuilds, which updates shownVoice_, and the checks behind it
            // then find nothing to do. This spares the learner needless rebuilding of the
            // controls.
            if (alive.expired() || !example_ || example_->voice() == shownVoice_) return;
            rebuild();
        });
    });
    example_->attach(config_.settings, [this, alive] {
        if (!alive.expired() && targetPlayer_) (void)targetPlayer_->stop();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("repair-page-content-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll_);
    body->setAutoFillBackground(false);
    content_ = new QVBoxLayout(body);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    scroll_->setWidget(body);
    // The scroll area takes all the spare height, while the bottom box is added without stretch
    // and outside it, so the continue bar and record controls stay in view however long the
    // comparison grows.
    column->addWidget(scroll_, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("repair-page-bottom-actions"));
    auto* bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(0, 0, 0, 0);
    bottomColumn->setSpacing(12);
    bottomColumn->addWidget(new ContinueBar({.skipLabel = config_.skipLabel,
                                             .skipAsClose = config_.skipAsClose,
                                             .onDone = [this] { done(); },
                                             .onSkip = [this] { skip(); }},
                                            parent ? parent : this));
    // Holds the error text, the analysing row and the record button together. All three are made
    // once and then shown or hidden by rebuildRecordControl; rebuild never recreates them.
    controlsBox_ = new QWidget(bottom);
    controlsColumn_ = new QVBoxLayout(controlsBox_);
    controlsColumn_->setContentsMargins(0, 0, 0, 0);
    controlsColumn_->setSpacing(8);
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    errorText_ = new TvText({.text = QString(),
                             .style = tokens::TvTextStyle{tokens::kFamilyInter, 14, 600},
                             .color = fixedColor(tokens::kTvBrand.danger),
                             .wrap = true,
                             .alignment = Qt::AlignHCenter | Qt::AlignVCenter},
                            controlsBox_);
    errorText_->setObjectName(QStringLiteral("repair-error"));
    controlsColumn_->addWidget(errorText_);
    analyzingRow_ = new QWidget(controlsBox_);
    analyzingRow_->setObjectName(QStringLiteral("repair-analyzing"));
    auto* analyzing = new QHBoxLayout(analyzingRow_);
    analyzing->setContentsMargins(0, 12, 0, 12);
    analyzing->setSpacing(8);
    analyzing->addStretch(1);
    analyzing->addWidget(new AnalyzingRing(analyzingRow_));
    analyzing->addWidget(new TvText({.text = t.repairPanelAnalyzing(),
                                     .style = tokens::TvTextStyle{tokens::kFamilyInter, 14, 600},
                                     .color = onSurfaceVariant()},
                                    analyzingRow_));
    analyzing->addStretch(1);
    controlsColumn_->addWidget(analyzingRow_);
    // These callbacks are set once. rebuildRecordControl starts from the control's current config
    // and changes just the labels and the phase, so they survive each refresh.
    PracticeRecordControls::Config c;
    c.onRecord = [this] { startRecording(); };
    c.onStop = [this] { stopAndScore(); };
    c.onRetry = [this] { retry(); };
    c.showRetry = true;
    c.keyPrefix = QStringLiteral("repair");
    record_ = new PracticeRecordControls(std::move(c), *clock_, controlsBox_);
    controlsColumn_->addWidget(record_);
    bottomColumn->addWidget(controlsBox_);
    column->addWidget(bottom);

    // Has to follow the creation of the record control, the error text and the analysing row,
    // because rebuild ends by updating them. The panel opens with the ready prompt, and stored
    // takes replace it when the reload answers.
    rebuild();
    reloadSessionAttempts();
}

SingleWordRepairPanel::~SingleWordRepairPanel() {
    *alive_ = false;
    // Auto-stop goes first, so a level change cannot call stopAndScore on a panel being torn down.
    // A take under way is then cancelled, and the example audio is disposed before the players, as
    // it plays through one of them.
    disarmAutoStop();
    if (config_.recorder && repairStageBusy(stage_)) (void)config_.recorder->cancel();
    if (example_) example_->dispose();
    for (auto* p : {&targetPlayer_, &slipPlayer_, &correctionPlayer_, &referencePlayer_})
        if (*p) (*p)->dispose();
}

void SingleWordRepairPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The flag is set before the timer is queued, so hiding and showing the panel again does not
    // play the target a second time.
    if (autoplayedTarget_ || !config_.autoPlayTarget) return;
    autoplayedTarget_ = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] { (void)playTarget(false); });
}

// Brings back the takes stored for this session and opens on the latest. A failed load is silently
// ignored and leaves the ready prompt, from which the learner can record as usual.
void SingleWordRepairPanel::reloadSessionAttempts() {
    if (!config_.loadSessionAttempts) return;
    const QFuture<std::vector<WordRepairAttempt>> loaded =
        guarded<std::vector<WordRepairAttempt>>(config_.loadSessionAttempts);
    const std::weak_ptr<bool> alive = alive_;
    whenDone<std::vector<WordRepairAttempt>>(
        loaded, processContext(), [this, alive](QFuture<std::vector<WordRepairAttempt>> f) {
            if (alive.expired() || failureOf(f)) return;
            std::vector<WordRepairAttempt> stored = f.result();
            // A take started meanwhile wins: the reload is for an untouched panel only.
            if (stored.empty() || stage_ != RepairStage::inspect || !attempts_.empty()) return;
            attempts_ = renumberedRepairAttempts(std::move(stored));
            // Stored takes come without an analysis. The empty entries keep both vectors equally
            // long, so that one index serves both; ComparisonRows accepts a take with none.
            analyses_.assign(attempts_.size(), std::nullopt);
            selectedIndex_ = static_cast<int>(attempts_.size()) - 1;
            stage_ = RepairStage::compare;
            rebuild();
        });
}

// The way a stage changes outside append and the reload. Leaving out the error clears the previous
// one. Both paths end in rebuildRecordControl, directly or through rebuild, so the button always
// matches the stage.
void SingleWordRepairPanel::setStage(RepairStage stage, std::optional<QString> error) {
    const bool wasBusy = repairStageBusy(stage_);
    stage_ = stage;
    error_ = std::move(error);
    // The ready prompt's example controls are off while a take is under way.
    if (attempts_.empty() && wasBusy != repairStageBusy(stage_)) return rebuild();
    rebuildRecordControl();
}

// Goes through four steps: the engine gate, stopping playback, starting the recorder, and
// auto-stop. After each wait it checks that the panel still exists and that no newer take has
// begun, as either can change in the meantime.
void SingleWordRepairPanel::startRecording() {
    const AppLocalizations& t = AppLocalizations::of(this);
    if (!config_.recorder) return setStage(RepairStage::error, t.repairPanelRecordingUnavailable());
    if (repairStageBusy(stage_)) return;
    // Recording anew gives up a scored take whose save had failed; retry is the path that saves it
    // again.
    pendingSave_.reset();
    // While the gate is pending the stage is not yet busy, so a second press gets this far too. If
    // the first press got number 5 and the second 6, the first gate's answer sees 5 against 6 and
    // stops, leaving one take to start.
    const int generation = ++takeGeneration_;
    const std::weak_ptr<bool> alive = alive_;
    const QFuture<bool> gate = config_.awaitEngine
                                   ? guarded<bool>([this] { return config_.awaitEngine(this); })
                                   : QtFuture::makeReadyFuture(true);
    whenDone<bool>(gate, processContext(), [this, alive, generation](QFuture<bool> passed) {
        if (alive.expired() || generation != takeGeneration_) return;
        // The failure is tested first because result() would rethrow it. A refused or failed gate
        // leaves the stage as it was and shows no error here.
        if (failureOf(passed) || !passed.result()) return;
        setStage(RepairStage::starting);
        whenDone<void>(
            stopPlaybackBeforeRecording(), processContext(), [this, alive, generation](QFuture<void>) {
                if (alive.expired() || generation != takeGeneration_) return;
                // The callback keeps its own reference, so a recorder that finishes starting after
                // the panel has gone can still be cancelled.
                const std::shared_ptr<WordRepairTakeRecorder> recorder = config_.recorder;
                const QFuture<void> started = guarded<void>([&] { return recorder->start(prompt_); });
                whenDone<void>(started, processContext(),
                               [this, alive, recorder, generation](QFuture<void> f) {
                                   const bool failed = failureOf(f) != nullptr;
                                   // Checked before any member is read. A start that succeeded for
                                   // a panel no longer there has to be cancelled, or the recorder
                                   // would go on with nobody to stop it; a failed start leaves
                                   // nothing to cancel.
                                   if (alive.expired()) {
                                       if (!failed) (void)recorder->cancel();
                                       return;
                                   }
                                   if (failed) {
                                       if (generation == takeGeneration_)
                                           setStage(RepairStage::error,
                                                    AppLocalizations::of(this).repairPanelMicError());
                                       return;
                                   }
                                   // The stage may have moved on, or a newer take begun, while the
                                   // recorder was opening. This start is then cancelled instead of
                                   // pulling the panel back to recording.
                                   if (stage_ != RepairStage::starting || generation != takeGeneration_) {
                                       (void)recorder->cancel();
                                       return;
                                   }
                                   setStage(RepairStage::recording);
                                   // Armed after the stage is set, since the auto-stop callback
                                   // ignores any stage but recording.
                                   maybeArmAutoStop();
                               });
            });
    });
}

// Stops the panel's own playback first and the host's after it, so that neither sounds into the
// take. The result never carries a failure: a player that cannot be stopped does not prevent the
// recording. The callbacks copy what they need and do not touch the panel.
QFuture<void> SingleWordRepairPanel::stopPlaybackBeforeRecording() {
    QList<QFuture<void>> stops;
    for (const auto& p : {targetPlayer_, slipPlayer_, correctionPlayer_})
        if (p) stops << guarded<void>([&] { return p->stop(); });
    const std::function<QFuture<void>()> external = config_.stopExternalPlayback;
    Completer<void> done;
    whenDone<void>(allSettled(stops), processContext(), [external, done](QFuture<void>) {
        if (!external) return done.complete();
        whenDone<void>(guarded<void>(external), processContext(), [done](QFuture<void>) { done.complete(); });
    });
    return done.future();
}

// Stops the listed players except `keep`, compared by address; passing null stops each of them.
// Completes when the last has finished, whether or not it failed.
QFuture<void> SingleWordRepairPanel::stopOtherPlayers(const HistoryAudioPlayer* keep) {
    QList<QFuture<void>> stops;
    for (const auto& p : {targetPlayer_, slipPlayer_, correctionPlayer_})
        if (p && p.get() != keep) stops << guarded<void>([&] { return p->stop(); });
    return allSettled(stops);
}

void SingleWordRepairPanel::maybeArmAutoStop() {
    // Any earlier arming ends first, so at most one listener follows the recorder's level. This
    // also holds when the prompt has become a carrier sentence and nothing new is armed.
    disarmAutoStop();
    // A carrier sentence is ended by the learner.
    if (prompt_.kind != WordRepairPromptKind::isolated || !config_.recorder) return;
    const std::weak_ptr<bool> alive = alive_;
    disarm_ = armPracticeAutoStop(
        config_.recorder->amplitude(), config_.autoStop,
        [this, alive] {
            if (alive.expired() || stage_ != RepairStage::recording) return;
            stopAndScore();
        },
        *clock_);
}

void SingleWordRepairPanel::disarmAutoStop() {
    // disarm_ is emptied before the function runs, so a second call, even one made from inside it,
    // finds nothing and does not disarm twice.
    if (auto disarm = std::exchange(disarm_, nullptr)) disarm();
}

// Ends the take by the button or by auto-stop, whichever comes first; the other then finds the
// stage already at analyzing and returns. It keeps the generation startRecording gave the take and
// does not raise it.
void SingleWordRepairPanel::stopAndScore() {
    if (!config_.recorder || stage_ == RepairStage::analyzing) return;
    const WordRepairScoringPolicy policy = measuredWordRepairPolicy(config_.settings, config_.seed.l2Code);
    disarmAutoStop();
    setStage(RepairStage::analyzing);
    const int generation = takeGeneration_;
    // A copy, so the take is scored and stored with the prompt it was spoken for; append may put
    // another one into prompt_.
    const WordRepairPrompt prompt = prompt_;
    const std::weak_ptr<bool> alive = alive_;
    const QFuture<WordAttemptAnalysis> stopped = withinLimit(
        guarded<WordAttemptAnalysis>([this] { return config_.recorder->stop(); }), *clock_, kStopLimitMs);
    whenDone<WordAttemptAnalysis>(
        stopped, processContext(), [this, alive, generation, policy, prompt](QFuture<WordAttemptAnalysis> f) {
            if (alive.expired() || generation != takeGeneration_) return;
            const AppLocalizations& t = AppLocalizations::of(this);
            const QString scoreError = t.repairPanelScoreError();
            // A lost microphone and a full disk have their own message, as the learner can act on
            // those. Other failures show the general scoring error.
            if (const std::exception_ptr failure = failureOf(f))
                return setStage(RepairStage::error, isMicLostFailure(failure)    ? t.micLostDuringTake()
                                                    : isDiskFullFailure(failure) ? t.captureDiskFull()
                                                                                 : scoreError);
            PendingSave save;
            // Scoring runs inside a callback where nobody would catch an exception, so a throw
            // from it becomes the error stage like a failed recording.
            try {
                save.analysis = f.result();
                save.score = config_.scorer.scoreAnalysis(save.analysis, policy, prompt, config_.seed);
            } catch (...) {
                return setStage(RepairStage::error, scoreError);
            }
            save.record = repairAttemptFromScore(config_.seed, sessionId_.toStdString(), prompt, save.score,
                                                 save.analysis, clock_->now().toLocalTime());
            persistAndAppend(std::move(save));
        });
}

void SingleWordRepairPanel::retry() {
    // A scored take whose save failed is saved again, not recorded again.
    if (pendingSave_) {
        // A copy: pendingSave_ keeps the take until a save succeeds, so repeated failures can each
        // be retried without speaking the word again. The analysing stage shows the same waiting
        // row as after a recording.
        PendingSave save = *pendingSave_;
        setStage(RepairStage::analyzing);
        return persistAndAppend(std::move(save));
    }
    startRecording();
}

// Without storage the take gets the next number here: with two takes present it becomes number 3.
// With storage, the record that persistAttempt returns is the one shown, not the one handed in.
void SingleWordRepairPanel::persistAndAppend(PendingSave save) {
    if (!config_.persistAttempt) {
        const WordRepairAttempt kept =
            save.record.withAttemptNumber(static_cast<std::int64_t>(attempts_.size()) + 1);
        return append(kept, save.score, save.analysis);
    }
    // Both functions are copied out of the config because the save may finish after the panel has
    // gone, when config_ no longer exists.
    const auto persist = config_.persistAttempt;
    const auto persisted = config_.onAttemptPersisted;
    const int generation = takeGeneration_;
    const std::weak_ptr<bool> alive = alive_;
    const QFuture<WordRepairAttempt> saved = guarded<WordRepairAttempt>([&] { return persist(save.record); });
    whenDone<WordRepairAttempt>(
        saved, processContext(), [this, alive, persisted, generation, save](QFuture<WordRepairAttempt> f) {
            // The failure is logged before the checks, so it leaves a trace even if the panel was
            // closed meanwhile; the pending save and the message need a living panel.
            if (std::exception_ptr failure = failureOf(f)) {
                CaptureLog::instance().log(QStringLiteral("word-repair.save.failed"),
                                           {{QStringLiteral("error"), exceptionText(failure)}});
                if (alive.expired() || generation != takeGeneration_) return;
                pendingSave_ = save;
                const AppLocalizations& t = AppLocalizations::of(this);
                return setStage(RepairStage::error, isDiskFullFailure(failure) ? t.captureDiskFull()
                                                                               : t.repairPanelGenericError());
            }
            const WordRepairAttempt stored = f.result();
            // Told before the check on the panel's life: the take is stored either way, and the
            // host learns of it even if the learner has already left.
            if (persisted) persisted(stored);
            if (alive.expired()) return;
            pendingSave_.reset();
            append(stored, save.score, save.analysis);
        });
}

// Adds the take to both vectors in step, selects it and shows the comparison. stage_ is set
// directly because the full rebuild that follows refreshes the controls too.
void SingleWordRepairPanel::append(const WordRepairAttempt& stored, const WordRepairScore& score,
                                   const WordAttemptAnalysis& analysis) {
    attempts_.push_back(stored);
    analyses_.push_back(analysis);
    selectedIndex_ = static_cast<int>(attempts_.size()) - 1;
    stage_ = RepairStage::compare;
    error_.reset();
    // Before rebuild, because the record button's labels quote prompt_.text. The score just
    // reached decides what the learner says next.
    prompt_ = repairPromptAfterTake(prompt_, score, config_.scorer, config_.carrierText, config_.seed);
    rebuild();
    maybeAutoplayTake(stored);
    // Last, so that nothing of the panel is used after the host has been told. It is reported for
    // each take that passes, not just the first.
    if (score.status == WordRepairStatus::passed && config_.onPassed) config_.onPassed(true);
}

// Plays a new take back when the setting asks for it and the take has audio. Remembering the last
// one played keeps the same take from starting twice.
void SingleWordRepairPanel::maybeAutoplayTake(const WordRepairAttempt& attempt) {
    if (!config_.settings || !config_.settings->practiceAutoplayMine.value()) return;
    if (attempt.audioPath.value_or(std::string()).empty() || lastAutoplayed_ == attempt) return;
    lastAutoplayed_ = attempt;
    // After the next frame, on the panel's clock; ended with the panel.
    autoplayTimer_ = clock_->startTimer(0, [this, attempt] {
        if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(attempts_.size())) return;
        // playCorrection plays whatever is selected, so the take must still be the selected one
        // when the timer fires; the learner may have used the arrows in between.
        if (attempts_[static_cast<std::size_t>(selectedIndex_)] == attempt) (void)playCorrection();
    });
}

// Plays the example of the word without its punctuation, at normal or slow speed. The callback
// lets the example audio silence the other players while leaving alone the one it plays through.
QFuture<void> SingleWordRepairPanel::playTarget(bool slow) {
    if (!targetPlayer_ || !example_) return QtFuture::makeReadyFuture();
    const std::weak_ptr<bool> alive = alive_;
    WordExampleRequest request{QString::fromStdString(config_.seed.l2Code), targetPlayer_,
                               wordRepairExampleSemanticKey(config_.seed), config_.synthesizer,
                               QString::fromStdString(stripPracticeWordPunctuation(config_.seed.word))};
    return example_->play(
        request,
        [this, alive] {
            if (alive.expired()) return QtFuture::makeReadyFuture();
            return stopOtherPlayers(targetPlayer_.get());
        },
        slow);
}

// The path and the player are taken now, so choosing another take while the others are being
// stopped does not change what is heard. A missing path, or no selection, gives a finished future;
// a playback failure is swallowed, so the caller sees the action end in each case.
QFuture<void> SingleWordRepairPanel::playCorrection() {
    if (!correctionPlayer_ || selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(attempts_.size()))
        return QtFuture::makeReadyFuture();
    const QString path =
        QString::fromStdString(attempts_[static_cast<std::size_t>(selectedIndex_)].audioPath.value_or(""));
    if (path.isEmpty()) return QtFuture::makeReadyFuture();
    const std::shared_ptr<HistoryAudioPlayer> player = correctionPlayer_;
    Completer<void> done;
    whenDone<void>(stopOtherPlayers(player.get()), processContext(), [player, path, done](QFuture<void>) {
        whenDone<void>(guarded<void>([&] { return player->play(path); }), processContext(),
                       [done](QFuture<void>) { done.complete(); });
    });
    return done.future();
}

QFuture<void> SingleWordRepairPanel::playSlip() {
    const QString path =
        QString::fromStdString(config_.seed.sourceAudioPath.value_or(std::string())).trimmed();
    if (!slipPlayer_ || path.isEmpty()) return QtFuture::makeReadyFuture();
    const std::shared_ptr<HistoryAudioPlayer> player = slipPlayer_;
    // Each bound is independent. Without a start or an end in the seed the optional stays empty
    // and is passed on as such, rather than as zero.
    std::optional<PlayerMicros> from, to;
    if (config_.seed.sourceStart) from = std::chrono::duration_cast<PlayerMicros>(*config_.seed.sourceStart);
    if (config_.seed.sourceEnd) to = std::chrono::duration_cast<PlayerMicros>(*config_.seed.sourceEnd);
    Completer<void> done;
    whenDone<void>(stopOtherPlayers(player.get()), processContext(),
                   [player, path, from, to, done](QFuture<void>) {
                       whenDone<void>(guarded<void>([&] { return player->playFrom(path, from, to); }),
                                      processContext(), [done](QFuture<void>) { done.complete(); });
                   });
    return done.future();
}

// Moves the selection by `step` and ignores a move past either end: with three takes and index 2,
// a step of 1 gives 3 and nothing happens. The rebuild also renews the arrows, as they depend on
// the position.
void SingleWordRepairPanel::selectAttempt(int step) {
    const int index = selectedIndex_ + step;
    if (index < 0 || index >= static_cast<int>(attempts_.size())) return;
    selectedIndex_ = index;
    rebuild();
}

WordRepairResult SingleWordRepairPanel::skippedResult() const {
    return WordRepairResult{WordRepairStatus::skipped};
}

// Takes already made are not lost by skipping: they go into the result with the skipped status.
// Unlike done, this reports just the result and does not call onDone.
void SingleWordRepairPanel::skip() {
    const auto onResult = config_.onResult;
    const WordRepairResult result =
        attempts_.empty() ? skippedResult()
                          : WordRepairResult::fromAttempts(attempts_, WordRepairStatus::skipped);
    if (onResult) onResult(result);
}

void SingleWordRepairPanel::done() {
    // The host may remove the panel from inside either callback.
    const auto onResult = config_.onResult;
    const auto onDone = config_.onDone;
    // Worked out before the first callback, as attempts_ may be gone after it. Done without a
    // single take counts as skipped.
    const WordRepairResult result =
        attempts_.empty() ? skippedResult() : WordRepairResult::fromAttempts(attempts_);
    if (onResult) onResult(result);
    if (onDone) onDone();
}

// Remakes the content from the current state. With takes present, selectedIndex_ must already be a
// valid index, since it is used unchecked. The two widget pointers are cleared at once because
// their widgets have just been scheduled for deletion.
void SingleWordRepairPanel::rebuild() {
    clearLayout(content_, config_.historyDisclosure);
    comparison_ = nullptr;
    exampleControls_ = nullptr;
    QWidget* body = content_->parentWidget();
    // Records the voice this content is made with; the example audio's callback compares against
    // it to decide whether another rebuild is due.
    shownVoice_ = example_ ? example_->voice() : std::nullopt;
    if (!attempts_.empty()) {
        const std::size_t i = static_cast<std::size_t>(selectedIndex_);
        const std::weak_ptr<bool> alive = alive_;
        ComparisonRows::Config c;
        c.seed = config_.seed;
        c.attempt = attempts_[i];
        c.analysis = analyses_[i];
        c.best = bestRepairTake(attempts_);
        c.originalScore = config_.originalScore;
        c.attemptCount = static_cast<int>(attempts_.size());
        c.canPlayTarget = targetPlayer_ != nullptr;
        c.voice = shownVoice_;
        c.onPlayTarget = [this] { return playTarget(false); };
        c.onPlayTargetSlowly = [this] { return playTarget(true); };
        c.onPlayCorrection = [this] { return playCorrection(); };
        // An arrow gets an action just where there is a take to go to. Of three takes, index 0 has
        // next, index 1 has both and index 2 has previous; a lone take has neither.
        if (selectedIndex_ > 0) c.onPrevious = [this] { selectAttempt(-1); };
        if (selectedIndex_ + 1 < static_cast<int>(attempts_.size())) c.onNext = [this] { selectAttempt(1); };
        c.originalPhonemes = config_.originalPhonemes;
        c.onPlayPhoneme = config_.onPlayPhoneme;
        c.canPlayPhoneme = config_.canPlayPhoneme;
        c.correctionPlayer = correctionPlayer_;
        c.referencePlayer = referencePlayer_;
        c.synthesizer = config_.synthesizer;
        // Pointers to notifiers owned by the panel's example audio and target player, so those
        // must outlive the comparison's use of them.
        c.examplePreparing = example_ ? &example_->preparing() : nullptr;
        c.targetPlaying = targetPlayer_ ? &targetPlayer_->playing() : nullptr;
        c.onOpenVoiceSettings = config_.onOpenVoiceSettings;
        c.settings = config_.settings;
        c.clock = clock_;
        comparison_ = new ComparisonRows(std::move(c), body);
        content_->addWidget(comparison_);
        if (config_.historyDisclosure) {
            content_->addSpacing(16);
            config_.historyDisclosure->setParent(body);
            content_->addWidget(config_.historyDisclosure);
            // Needed because changing the parent hides a widget in Qt, and because the ready
            // prompt hides it as well.
            config_.historyDisclosure->show();
        }
        content_->addSpacing(16);
    } else {
        // clearLayout has taken it out of the layout without hiding it, so it would otherwise stay
        // visible at its old place over the prompt.
        if (config_.historyDisclosure) config_.historyDisclosure->hide();
        content_->addWidget(readyPrompt(), 0, Qt::AlignHCenter);
    }
    auto* slot = new QWidget(body);
    slot->setObjectName(QStringLiteral("repair-coaching-slot"));
    slot->setFixedSize(0, 0);
    content_->addWidget(slot);
    // Takes up the spare height, so short content sits at the top of the scroll area.
    content_->addStretch(1);
    rebuildRecordControl();
}

// Builds what is shown before the first take: the word with its target and heard IPA, the example
// controls, a button for the earlier slip when it can be played, and a hint. It is made anew by
// each rebuild, and the caller puts it into the layout.
QWidget* SingleWordRepairPanel::readyPrompt() {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* box = new QWidget(content_->parentWidget());
    box->setObjectName(QStringLiteral("repair-ready-prompt"));
    box->setMaximumWidth(520);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(16);
    const QString token = QString::fromStdString(stripPracticeWordPunctuation(config_.seed.word));
    column->addWidget(new PracticeWordHeader(
        {.word = token,
         .targetIpa = QString::fromStdString(config_.seed.expectedIpa).trimmed(),
         .heardIpa = QString::fromStdString(config_.seed.actualIpaBefore.value_or(std::string())).trimmed(),
         .recordingQuality = RecordingQuality::ok,
         .contentKey = QStringLiteral("word-coach-practice-target"),
         .showStress = true,
         .settings = config_.settings},
        box));
    PracticeExampleControls::Config ec;
    ec.languageCode = QString::fromStdString(config_.seed.l2Code);
    // Without players the actions stay unset, and the controls get no playback notifiers to
    // follow.
    if (targetPlayer_) {
        ec.onPlayExample = [this] { return playTarget(false); };
        ec.onPlaySlow = [this] { return playTarget(true); };
        ec.targetPlaying = &targetPlayer_->playing();
        ec.playbackPosition = &targetPlayer_->position();
    }
    ec.yoursKey = QStringLiteral("practice-play-yours");
    ec.exampleKey = QStringLiteral("repair-play-example");
    ec.slowKey = QStringLiteral("repair-play-slow");
    ec.onOpenVoiceSettings = config_.onOpenVoiceSettings;
    ec.showVoiceChip = true;
    ec.voice = example_ ? example_->voice() : std::nullopt;
    ec.examplePreparing = example_ ? &example_->preparing() : nullptr;
    // Read once, here; setStage rebuilds the prompt whenever this would change.
    ec.enabled = !repairStageBusy(stage_);
    ec.mood = MascotMood::idle;
    // The same key playTarget puts into its request, so the controls and the playback name one
    // example.
    ec.exampleSemanticKey = wordRepairExampleSemanticKey(config_.seed);
    ec.settings = config_.settings;
    exampleControls_ = new PracticeExampleControls(std::move(ec), box);
    column->addWidget(exampleControls_);
    // The same conditions as in playSlip, so the button does not appear when pressing it would do
    // nothing.
    if (slipPlayer_ &&
        !QString::fromStdString(config_.seed.sourceAudioPath.value_or("")).trimmed().isEmpty()) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        auto* slip = new HearItIconButton({.label = t.repairPanelPlayLabel(t.repairPanelSlipDetail()),
                                           .onPressed = [this] { return playSlip(); },
                                           .icon = TvIcon::restart,
                                           .key = QStringLiteral("repair-play-previous")},
                                          box);
        row->addWidget(HearItIconButton::withHalo(slip, box));
        row->addStretch(1);
        column->addLayout(row);
    }
    auto* hint = new TvText({.text = t.practicePromptHint(),
                             .style = tokens::TvTextStyle{tokens::kFamilyInter, 14, 500},
                             .color = onSurfaceVariant(),
                             .wrap = true,
                             .alignment = Qt::AlignHCenter | Qt::AlignVCenter},
                            box);
    hint->setObjectName(QStringLiteral("repair-prompt-hint"));
    column->addWidget(hint);
    return box;
}

// Brings the record button, the analysing row and the error text in line with the stage, attempts
// and prompt. It changes existing widgets, so it can run at each stage change without touching the
// scrolled content.
void SingleWordRepairPanel::rebuildRecordControl() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const QString said = QString::fromStdString(prompt_.text);
    PracticeRecordControls::Config c = record_->config();
    c.recordLabel = attempts_.empty() ? t.repairPanelRecordLabel() : t.repairPanelRetryLabel(said);
    c.stopLabel = t.repairPanelStopLabel(said);
    switch (stage_) {
        case RepairStage::inspect:
        case RepairStage::compare:
            c.phase = PracticeRecordPhase::prompt;
            break;
        case RepairStage::starting:
            c.phase = PracticeRecordPhase::starting;
            break;
        case RepairStage::recording:
            c.phase = PracticeRecordPhase::recording;
            break;
        case RepairStage::analyzing:
            c.phase = PracticeRecordPhase::analyzing;
            break;
        case RepairStage::error:
            c.phase = PracticeRecordPhase::error;
            // Replaces the label set above, so the switch has to come after it.
            c.recordLabel = t.repairPanelTryAgain();
            break;
    }
    record_->setConfig(std::move(c));
    // The row and the button take turns: while a take is analysed there is nothing to press, and
    // the ring with its text stands in the button's place.
    record_->setVisible(stage_ != RepairStage::analyzing);
    analyzingRow_->setVisible(stage_ == RepairStage::analyzing);
    // A stage set to error without its own message still gets the general text, so the error line
    // is never shown empty for want of one.
    errorText_->setText(error_.value_or(t.repairPanelGenericError()));
    errorText_->setVisible(stage_ == RepairStage::error);
}

}  // namespace tarvello::app
