/*
 * Runs one day's workout from a single column whose body is rebuilt from the current state: the
 * next block while one is left, an encore view for a plan that opens finished, or the summary
 * after the last block was done here. Starting a block launches its practice, then asks the
 * service to complete it, and the last one also finishes the plan. Storage work runs on the
 * application object with copies of its own, so it ends even if the screen is gone. One run goes
 * at a time, and leaving a half-done plan asks first.
 */
#include "screens/workout/workout_screen.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/library_events/library_events.hpp"
#include "l10n/app_localizations.hpp"
#include "l10n/localization.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/home_cards/coach_rings.hpp"
#include "screens/home_cards/home_card_atoms.hpp"
#include "screens/home_cards/workout_copy.hpp"
#include "screens/workout/workout_summary_panel.hpp"
#include "services/exercises/exercise_kind.hpp"
#include "util/core/future_chain.hpp"
#include "util/core/then_on.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_card.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

namespace {

constexpr QRgb kMint = 0xFFD8FBE8;

// A future that is already finished, for the paths with nothing to wait for, so callers can chain
// on them like on any other.
QFuture<void> ready() {
    return QtFuture::makeReadyFuture();
}

// A block's icon on a small mint disc.
class IconDisc final : public QWidget {
  public:
    IconDisc(TvIcon icon, QWidget* parent) : QWidget(parent), icon_(icon) { setFixedSize(40, 40); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kMint));
        p.drawEllipse(QRectF(rect()));
        // The icon sits 10 pixels in from each side of the 40-pixel disc, which leaves 20 by 20
        // pixels.
        paintIcon(p, icon_, QRectF(10, 10, 20, 20), QColor::fromRgba(kDeepGreen));
    }

  private:
    TvIcon icon_;
};

// A plan row's status: a filled green check, or an empty circle.
class StatusMark final : public QWidget {
  public:
    // The state is fixed for the life of the mark, and its object name tells the two apart. A
    // block that gets done shows through a new mark when the body is rebuilt.
    StatusMark(bool done, QWidget* parent) : QWidget(parent), done_(done) {
        setFixedSize(20, 20);
        setObjectName(done ? QStringLiteral("workout-plan-done") : QStringLiteral("workout-plan-open"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One pixel of room on each side: the outline is 1.5 wide and half of it lies outside the
        // box, so without the inset its edge would be cut off.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (done_) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(kDeepGreen));
            p.drawEllipse(box);
            paintIcon(p, TvIcon::check, box.adjusted(3, 3, -3, -3), Qt::white);
        } else {
            // The theme is asked at each paint and not kept, so the next paint follows a change of
            // theme.
            p.setPen(QPen(QColor::fromRgba(tokens::tvThemeOf(this).scheme.outline), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(box);
        }
    }

  private:
    bool done_;
};

// The thin rounded bar of done ÷ total.
class ProgressBar final : public QWidget {
  public:
    // The clamp keeps the filled part within the track, whatever the caller's numbers give.
    ProgressBar(double fraction, QWidget* parent)
        : QWidget(parent), fraction_(std::clamp(fraction, 0.0, 1.0)) {
        setFixedHeight(6);
        setObjectName(QStringLiteral("workout-progress-bar"));
    }
    double fraction() const { return fraction_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(tokens::tvThemeOf(this).scheme.surfaceContainerHighest));
        // The radius is half the fixed height of 6, which makes the ends fully round.
        p.drawRoundedRect(QRectF(rect()), 3, 3);
        // Nothing done leaves the bare track. With a third done and a width of 600 the fill below
        // is 200 wide.
        if (fraction_ <= 0) return;
        p.setBrush(QColor::fromRgba(kBrandGreen));
        p.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), 3, 3);
    }

  private:
    double fraction_;
};

TvCard* card(QWidget* content, QWidget* parent, const QString& key = {}) {
    return new TvCard({.padding = {20, 18, 20, 18}, .borderRadius = 16, .plain = true, .key = key}, content,
                      parent);
}

}  // namespace

// Finds the exercise for a block from the most specific hint to the least: the kind the block
// names, the kind of block, the curriculum step, and last whether it has target sounds. The result
// always has a kind, and its id is the block's id with a prefix, so "warmup" becomes
// "workout-warmup".
ExerciseSpec workoutBlockExercise(const WorkoutBlock& block) {
    ExerciseSpec spec;
    spec.id = QStringLiteral("workout-") + block.id;
    spec.targetPhonemes = block.targetPhonemes;
    // Plans are stored, so a block may name a kind that the catalogue does not hold. Such a block
    // is not rejected but goes on to the choices below.
    if (block.exerciseKindId && exerciseKindById(*block.exerciseKindId)) {
        spec.kindId = *block.exerciseKindId;
        return spec;
    }
    switch (block.kind) {
        case WorkoutBlockKind::wordReview:
            spec.kindId = QStringLiteral("word.repair");
            return spec;
        case WorkoutBlockKind::reading:
            spec.kindId = QStringLiteral("read.passage");
            return spec;
        case WorkoutBlockKind::freeSpeech:
            spec.kindId = QStringLiteral("speak.free");
            return spec;
        // These two say nothing about the practice by themselves, so the step below decides.
        case WorkoutBlockKind::pathStep:
        case WorkoutBlockKind::exercise:
            break;
    }
    // A block without a step kind goes by its sounds: with "θ" among its targets it becomes a
    // sound drill, with none a passage to read.
    const CurriculumStepKind step = block.curriculumStepKind.value_or(
        block.targetPhonemes.isEmpty() ? CurriculumStepKind::passage : CurriculumStepKind::sounds);
    switch (step) {
        case CurriculumStepKind::sounds:
            spec.kindId = QStringLiteral("sound.drill");
            break;
        case CurriculumStepKind::minimalPairs:
            spec.kindId = QStringLiteral("sound.perception");
            break;
        case CurriculumStepKind::passage:
            spec.kindId = QStringLiteral("read.passage");
            break;
        case CurriculumStepKind::checkpoint:
            spec.kindId = QStringLiteral("checkpoint.mixed");
            break;
    }
    return spec;
}

// Sets up the frame, the leave guard and the data sources, but no texts. Those need the catalogue
// above the screen and wait for the first showEvent().
WorkoutScreen::WorkoutScreen(WorkoutScreenEnv env, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), workout_(env_.workout) {
    setObjectName(QStringLiteral("workout-screen"));
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("workout-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* host = new QWidget(scroll);
    host->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(host);
    centre->setContentsMargins(20, 8, 20, 24);
    centre->addStretch(1);
    auto* columnHost = new QWidget(host);
    columnHost->setMaximumWidth(kColumnWidth);
    columnHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column_ = new QVBoxLayout(columnHost);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The column outweighs the stretches beside it by 100 to 1, so it takes nearly the whole width
    // of a narrow window. Once it reaches its maximum width, the two equal stretches share the
    // rest and keep it centred.
    centre->addWidget(columnHost, 100);
    centre->addStretch(1);
    scroll->setWidget(host);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    // The callbacks below are handed to others and may be called late, so they go through a
    // guarded pointer instead of this.
    QPointer<WorkoutScreen> self(this);
    // A screen that is gone neither warns nor holds anyone back: the first callback then says no
    // and the second answers yes.
    leaveGuard_ = SessionLeaveGuard::registerSession(
        [self] { return self && self->warnsOnLeave(); },
        [self] { return self ? self->confirmLeave() : QtFuture::makeReadyFuture(true); });
    // Without a reader there is no watcher, and activity() answers with an empty day.
    if (env_.readActivity) {
        watcher_ = new DailyActivityWatcher(
            env_.readActivity,
            env_.libraryRevision ? *env_.libraryRevision : LibraryEvents::instance().libraryRevision, this);
        // Connected before the first request below, so that its answer cannot slip by unheard.
        connect(watcher_, &DailyActivityWatcher::activityChanged, this, [this] { refreshEncore(); });
        watcher_->dependenciesChanged(env_.ambitionMinutes);
    }
    // Inputs supplied by the environment take precedence over the service's. With neither, the
    // encore is composed from default inputs.
    if (env_.encoreInputs || env_.service) {
        (void)thenOn(env_.encoreInputs ? env_.encoreInputs() : env_.service->encoreInputs(), this,
                     [this](QFuture<EncoreInputs> done) {
                         try {
                             // result() rethrows a failure of the load. The encore then keeps its
                             // default inputs and the workout itself goes on unharmed.
                             encoreInputs_ = done.result();
                         } catch (...) {
                             return;
                         }
                         refreshEncore();  // only the encore card reads them
                     });
    }
    rebuild();
}

// The texts come from the catalogue above the screen, which it has once it is placed and shown.
void WorkoutScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget appears again, while the header and the progress
    // line may be added only once.
    if (built_) return;
    // Set before rebuild() is called below, because that method does nothing while this is false.
    built_ = true;
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* outer = static_cast<QVBoxLayout*>(layout());
    header_ = new DesktopHeader({.eyebrow = texts.workoutHeroEyebrow(),
                                 .title = texts.workoutHeroTitle(),
                                 .back = [this] { (void)leave(); }},
                                this);
    // Index 0 puts the header above the scroll area, which the constructor has already added.
    outer->insertWidget(0, header_);
    progress_ =
        new TvText({.style = tokens::tvTheme().text.labelLarge.withWeight(600), .color = onSurfaceVariant()},
                   column_->parentWidget());
    progress_->setObjectName(QStringLiteral("workout-progress"));
    // The progress line and its gap take the first two places of the column. rebuild() appends the
    // body after them and replaces nothing else there.
    column_->insertWidget(0, progress_);
    column_->insertSpacing(1, 8);
    rebuild();
    // The screen can be opened straight on one block. An id that is not in the plan, or whose
    // block is already done, starts nothing.
    if (!env_.openBlockId) return;
    for (const WorkoutBlock& block : workout_.plan.blocks)
        if (block.id == *env_.openBlockId && !workout_.doneBlockIds.contains(block.id)) {
            // After the frame that shows the page, so the block's practice opens above it.
            QTimer::singleShot(0, this, [this, block] { (void)runBlock(block); });
            return;
        }
}

WorkoutScreen::~WorkoutScreen() {
    *alive_ = false;
    // The guard's callbacks are for a living screen, so the registration ends with it and the
    // shell no longer asks about this workout.
    SessionLeaveGuard::unregisterSession(leaveGuard_);
}

QDateTime WorkoutScreen::now() const {
    return env_.now ? env_.now() : QDateTime::currentDateTime();
}

// True only between the first finished block and the last. A new plan has nothing to lose and a
// complete one nothing left to do, so both let the learner go without a question.
bool WorkoutScreen::warnsOnLeave() const {
    if (finish_ || workout_.isComplete()) return false;
    // Looks for the plan's own blocks among the done ids, so an id that belongs to no block of
    // this plan does not raise the question.
    for (const WorkoutBlock& b : workout_.plan.blocks)
        if (workout_.doneBlockIds.contains(b.id)) return true;
    return false;
}

const DailyActivity& WorkoutScreen::activity() const {
    // The method returns a reference, so the empty day has to live on after the call.
    static const DailyActivity none = DailyActivity::empty();
    return watcher_ ? watcher_->activity() : none;
}

// Composed anew at each call from the current rings and inputs. A caller that needs one group
// across a change has to keep a copy.
QList<EncoreGroup> WorkoutScreen::encore() const {
    return groupEncore(composeEncore(activity(), encoreInputs_));
}

// With one of three blocks done this gives "2 of 3 · ~7 min left", as the block about to run is
// counted. With no block left it shows the done ones as they are, so an empty plan reads "0 of 0".
// After the finish the line is empty and rebuild() hides it.
QString WorkoutScreen::progressText() const {
    if (finish_) return {};
    const AppLocalizations& texts = AppLocalizations::of(this);
    const int done = static_cast<int>(workout_.doneBlockIds.size());
    const int total = static_cast<int>(workout_.plan.blocks.size());
    if (workout_.nextBlock())
        return texts.workoutRunnerProgress(done + 1, total) + QStringLiteral(" · ") +
               texts.workoutRunnerMinutesLeft(workout_.remainingMinutes());
    return texts.workoutRunnerProgress(done, total);
}

// ---- running

QFuture<void> WorkoutScreen::launch(const WorkoutBlock& block) {
    // Without a launcher the practice counts as over at once. Whether anything was achieved is
    // decided later by the service and not here.
    if (!env_.launchBlock) return ready();
    // However the practice ended, the learner is back; a failure of the launcher passes on.
    return thenOn(env_.launchBlock(this, block), QCoreApplication::instance(),
                  [](QFuture<void> f) { f.waitForFinished(); });
}

// Once the finish result is in there is nothing more to run. The caller gets a finished future in
// both quiet cases and cannot tell them from a completed run.
QFuture<void> WorkoutScreen::runNextBlock() {
    const std::optional<WorkoutBlock> next = workout_.nextBlock();
    if (!next || finish_) return ready();
    return runBlock(*next);
}

// Launches the practice, completes the block in storage and, if it was the last, finishes the
// plan; the closing step then frees the screen again. Each stage checks whether the screen still
// exists, but storage work does not depend on it.
QFuture<void> WorkoutScreen::runBlock(const WorkoutBlock& block) {
    // A second start while one runs is dropped without an error: two overlapping runs would each
    // start from the same copy of the plan, and the later one would overwrite the other's progress
    // on the screen.
    if (busy_) return ready();
    busy_ = true;
    syncBusy();
    // The stages are bound to the application object. Bound to the screen they would be tied to
    // its life, and the block would not be completed once it is gone.
    QObject* loop = QCoreApplication::instance();
    QPointer<WorkoutScreen> self(this);
    // The run keeps its own copies, so that it completes in storage after the screen is gone.
    struct Run {
        std::shared_ptr<const WorkoutService> service;
        TodayWorkout workout;
        QList<WorkoutBlockOutcome> outcomes;
        int dailyMinutes = 15;
        std::function<QDateTime()> clock;
    };
    // The copies are taken before the launch. They are also the only state the stages change; the
    // screen's members are set from them afterwards.
    auto run = std::make_shared<Run>(Run{env_.service, workout_, outcomes_, env_.dailyMinutes, env_.now});
    const auto clock = [run] { return run->clock ? run->clock() : QDateTime::currentDateTime(); };
    // Read before the launch, so that the practice falls between this time and the one read on
    // completion. The service is given both.
    const QDateTime start = clock();
    // Captures by value, the block included: it arrives as a reference that may be gone before the
    // practice ends.
    QFuture<void> done = chainFuture(launch(block), loop, [=] {
        // With no service nothing can be shown to have been recorded, so the run ends like a
        // practice without results: the block stays current and the notice appears.
        if (!run->service) throw WorkoutBlockNotCompleted();
        // The clock is read again at this point, after the practice, and gives the end of the
        // block's time. The plan passed along is still the one without this block.
        return chainFuture(run->service->completeBlock(block, clock(), start, run->workout), loop,
                           [=](WorkoutBlockOutcome outcome) {
                               run->outcomes.append(outcome);
                               TodayWorkout next = run->workout;
                               // The next state is built as a whole and then assigned, so the run
                               // and the screen get the same plan: the block done, its seconds
                               // added and the status in progress, even after the last block.
                               // Finishing is left to finishPlan().
                               next.doneBlockIds.insert(block.id);
                               next.activeSeconds += outcome.seconds;
                               next.status = WorkoutPlanStatus::inProgress;
                               run->workout = next;
                               if (self) {
                                   self->outcomes_ = run->outcomes;
                                   self->workout_ = next;
                               }
                               // Blocks remain, so the run ends here and the rebuilt body offers
                               // the next one.
                               if (!next.isComplete()) return ready();
                               // The outcomes are those of the blocks run on this screen. Blocks
                               // finished on an earlier visit count as done in the plan but have
                               // no outcome here.
                               return chainFuture(
                                   run->service->finishPlan(run->outcomes, run->dailyMinutes, next), loop,
                                   [=](WorkoutFinishResult result) {
                                       if (!self) return ready();
                                       // From this moment the screen counts as finished, though
                                       // the summary appears only with the rebuild at the end of
                                       // the run.
                                       self->finish_ = result;
                                       if (!self->env_.afterFinish) return ready();
                                       // The plan is already finished in storage by now, so a
                                       // failure of this follow-up is swallowed and the summary
                                       // still appears. The run stays busy until the follow-up has
                                       // ended.
                                       return onFailedOn(self->env_.afterFinish(self), loop, [] {});
                                   });
                           });
    });
    // Takes the future itself and not its result, so this step runs after a failure too. Otherwise
    // a failed run would leave the screen busy for good.
    return thenOn(done, loop, [self](QFuture<void> f) {
        bool nothingRecorded = false;
        std::exception_ptr failure;
        try {
            f.waitForFinished();
        } catch (const WorkoutBlockNotCompleted&) {
            // An ordinary outcome and not a failure: it turns into a notice and is not passed on
            // to the caller.
            nothingRecorded = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (self) {
            // Cleared before the rebuild, since the new buttons get their handlers according to
            // this flag.
            self->busy_ = false;
            if (nothingRecorded)
                TvSnackBar::show(self, AppLocalizations::of(self).workoutNoEvidence(), kSnackMs);
            self->rebuild();
        }
        // Passed on last, when the screen can be used again. The caller learns of the failure
        // through the returned future.
        if (failure) std::rethrow_exception(failure);
    });
}

// An encore round is practice beyond the plan: it completes no block and adds no outcome. What it
// changes is the day's rings, so the round counts as over when their reload has answered.
QFuture<void> WorkoutScreen::runEncore(const EncoreGroup& group) {
    if (busy_) return ready();
    busy_ = true;
    syncBusy();
    QPointer<WorkoutScreen> self(this);
    QObject* loop = QCoreApplication::instance();
    QFuture<void> done = chainFuture(launch(group.block), loop, [self] {
        // If the screen or its watcher is gone there are no rings to wait for.
        if (!self || !self->watcher_) return ready();
        // The rings and the encore list follow the reload's answer.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        auto settle = [promise] {
            // Both connections below can call this, the answer first and the end of the watcher
            // later. The promise may be finished once only.
            if (promise->future().isFinished()) return;
            promise->finish();
        };
        // The slot has to cut its own connection, whose handle exists only after connect() has
        // returned. The shared pointer lets the slot read it later.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(self->watcher_, &DailyActivityWatcher::activityChanged, self, [=] {
            QObject::disconnect(*connection);
            settle();
        });
        // The watcher is a child of the screen and goes with it. Should that happen before an
        // answer comes, this ends the wait, which would otherwise never finish.
        QObject::connect(self->watcher_, &QObject::destroyed, QCoreApplication::instance(), settle);
        // Asked for after both connections stand, so that even an immediate answer is heard.
        self->watcher_->reloadDailyActivity();
        return promise->future();
    });
    // Follows the same order as the end of runBlock(): free the screen, rebuild it, then pass a
    // failure on. There is no notice for a round without results, as no block depends on it.
    return thenOn(done, loop, [self](QFuture<void> f) {
        std::exception_ptr failure;
        try {
            f.waitForFinished();
        } catch (...) {
            failure = std::current_exception();
        }
        if (self) {
            self->busy_ = false;
            self->rebuild();
        }
        if (failure) std::rethrow_exception(failure);
    });
}

// First stores which button was chosen, then carries the action out. The choice is stored only
// when the message shown has an impression id, so a summary without a message goes straight to the
// action.
QFuture<void> WorkoutScreen::onSummaryAction(MotivationAction action) {
    QPointer<WorkoutScreen> self(this);
    QObject* loop = QCoreApplication::instance();
    // The failure of that record is swallowed: the learner's button has to work even when the note
    // about it could not be written.
    QFuture<void> recorded = ready();
    if (finish_ && finish_->impressionId && env_.service)
        recorded = onFailedOn(env_.service->recordMessageAction(action, *finish_->impressionId), loop, [] {});
    return chainFuture(recorded, loop, [self, action, loop] {
        if (!self) return ready();
        switch (action) {
            case MotivationAction::oneMore: {
                WorkoutBlock extra;
                // One outcome so far gives "extra-2". The number only names the block and stands
                // for no place in the plan.
                extra.id = QStringLiteral("extra-%1").arg(self->outcomes_.size() + 1);
                extra.kind = WorkoutBlockKind::freeSpeech;
                extra.reason = WorkoutBlockReason::transferCheck;
                extra.estimatedMinutes = 2;
                extra.countsForStability = true;
                // Goes through launch() and not runBlock(): the plan is complete, so the extra
                // practice must neither be completed in it nor add an outcome. The screen closes
                // when the practice is over.
                return chainFuture(self->launch(extra), loop, [self] {
                    if (self) self->closeScreen();
                    return ready();
                });
            }
            case MotivationAction::viewPath:
                if (self->env_.viewPath) {
                    self->env_.viewPath(self);
                    // Checked again after the callback, which may have ended the screen while
                    // opening the path.
                    if (self) self->closeScreen();
                } else {
                    (void)selectShellNav(self, NavItem::curriculum);
                    if (self->env_.onClosed) self->env_.onClosed();
                }
                return ready();
            // The screen stays open under the settings, so the learner comes back to the same
            // summary.
            case MotivationAction::checkMic:
                if (self->env_.openAudioSettings)
                    self->env_.openAudioSettings(self);
                else
                    (void)requestShellSettingsPanel(self, SettingsPanel::audio);
                return ready();
            case MotivationAction::done:
            case MotivationAction::continueUnscored:
            case MotivationAction::startReset:
                self->closeScreen();
                return ready();
        }
        // Reached by an action that the switch has no case for: it does nothing and leaves the
        // summary in place.
        return ready();
    });
}

// ---- leaving

QFuture<bool> WorkoutScreen::confirmLeave() {
    // Both leave() and the shell's guard come through here, so each way out follows one rule. With
    // nothing at stake the answer is yes without a dialog.
    if (!warnsOnLeave()) return QtFuture::makeReadyFuture(true);
    const AppLocalizations& texts = AppLocalizations::of(this);
    // Returns while the dialog is still open; the future carries the learner's choice.
    return confirmWithTvDialog(this, {.title = texts.workoutRunnerExitTitle(),
                                      .body = texts.workoutRunnerExitBody(),
                                      .stayLabel = texts.workoutRunnerExitCancel(),
                                      .confirmLabel = texts.workoutRunnerExitConfirm(),
                                      .confirmKind = TvDialogButtonKind::accent,
                                      .tone = TvDialogTone::accent,
                                      .width = 420,
                                      .key = QStringLiteral("workout-leave-dialog")});
}

// Asks if needed and closes on a yes. Back control, leave button, keys and mouse all end up here,
// and the future tells whether the screen was left.
QFuture<bool> WorkoutScreen::leave() {
    // While a practice is running the way out is the practice's own, so the request is turned down
    // without a question.
    if (busy_) return QtFuture::makeReadyFuture(false);
    QPointer<WorkoutScreen> self(this);
    return thenOn(confirmLeave(), QCoreApplication::instance(), [self](bool yes) {
        // The screen may have gone while the dialog was open. The answer is still reported to the
        // caller.
        if (yes && self) self->closeScreen();
        return yes;
    });
}

void WorkoutScreen::closeScreen() {
    // Copied first, because ending the session below may also end this screen, and with it the
    // member.
    auto onClosed = env_.onClosed;
    // The screen asks nothing more: a started plan stays stored where it stopped.
    (void)requestLeavePracticeSession(this, {});
    if (onClosed) onClosed();
}

void WorkoutScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        (void)leave();
        // Returning without the base class keeps the key accepted here. The base class would
        // ignore it and Qt would offer it to the parent, which might act on it a second time.
        return;
    }
    QWidget::keyPressEvent(event);
}

void WorkoutScreen::mouseReleaseEvent(QMouseEvent* event) {
    // The back button at the side of a mouse works like the header's back control. It acts on
    // release.
    if (event->button() == Qt::BackButton) {
        (void)leave();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- the body

void WorkoutScreen::syncBusy() {
    // A button takes its handler when it is built, so the busy state reaches the controls by
    // building the body anew, with empty handlers while a run is on.
    rebuild();
}

// Builds the whole body from the members, so any change of plan, busy state or result needs just
// this call. The header, the progress line and the scroll area stay; pointers into the old body
// are dropped.
void WorkoutScreen::rebuild() {
    // Before the first show there is no progress line yet and no catalogue to take texts from.
    // showEvent() calls again when both exist.
    if (!built_) return;
    if (body_) {
        // Often the call comes from a button inside this very body, so it must not be deleted
        // before that click has been handled. Hiding it at once keeps the old and the new body
        // from showing together.
        body_->hide();
        body_->deleteLater();
    }
    // These pointers lead into the body that is about to go. encoreCard_ also tells
    // refreshEncore() whether there is an encore card to refresh, so it stays null unless the last
    // branch below sets it.
    busyControls_.clear();
    encoreRows_.clear();
    encoreCard_ = nullptr;
    const QString line = progressText();
    progress_->setText(line);
    progress_->setVisible(!line.isEmpty());

    body_ = new QWidget(column_->parentWidget());
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The result is checked before the plan: after the last block the plan is complete too and
    // would otherwise show the encore view. That view is for a plan that was already done when the
    // screen opened, since finish_ is never stored with it.
    if (finish_) {
        auto* summary =
            new WorkoutSummaryPanel({.outcomes = outcomes_,
                                     .result = *finish_,
                                     .onAction = [this](MotivationAction a) { (void)onSummaryAction(a); }},
                                    body_);
        column->addWidget(summary);
    } else if (const std::optional<WorkoutBlock> next = workout_.nextBlock()) {
        column->addWidget(buildProgressBar());
        column->addWidget(buildNextBlockCard(*next));
        column->addWidget(buildPlanCard());
    } else {
        column->addWidget(buildProgressBar());
        // Kept, so that new activity can replace this card without touching the rest.
        encoreCard_ = buildEncoreCard();
        column->addWidget(encoreCard_);
        column->addWidget(buildReadingOffer());
        column->addWidget(buildPlanCard());
    }
    column->addStretch(1);
    column_->addWidget(body_);
    // A child created under a parent that is already visible stays hidden until it is shown.
    body_->show();
}

// Only the encore card shows the day's rings: a new day's activity replaces it alone.
void WorkoutScreen::refreshEncore() {
    // New activity can arrive in any state of the screen. Without an encore card there is nothing
    // on show that depends on it, and the next rebuild reads the current values anyway.
    if (!built_ || !encoreCard_ || !body_) return;
    // The same open rings and rounds: only the values move.
    if (encoreShape() == encoreShape_) {
        // The i-th value widget belongs to the i-th open ring and not to the i-th ring of the day.
        // With rings 0 and 2 open, the second widget shows ring 2. This holds because the shapes
        // have just been found equal.
        const QList<ActivityRing> rings = activity().rings();
        for (int i = 0; i < ringValues_.size(); ++i)
            if (ringValues_[i]) ringValues_[i]->setText(activityRingValue(rings[encoreShape_.openRings[i]]));
        return;
    }
    // The rows belong to the old card. Building the new one fills the list again and also renews
    // the stored shape and value widgets.
    encoreRows_.clear();
    QWidget* fresh = buildEncoreCard();
    // replaceWidget() hands the old layout item over to the caller, which has to delete it. The
    // card itself is not part of that item and is removed separately below.
    delete body_->layout()->replaceWidget(encoreCard_, fresh);
    encoreCard_->hide();
    encoreCard_->deleteLater();
    encoreCard_ = fresh;
    fresh->show();
}

// Gathers what decides how the encore card is laid out: the medal, the groups and which rings are
// open. As long as this stays equal, new activity only moves numbers and the card can be kept.
WorkoutScreen::EncoreShape WorkoutScreen::encoreShape() const {
    EncoreShape shape;
    const DailyActivity& day = activity();
    shape.gold = day.allRingsClosed();
    shape.groups = encore();
    const QList<ActivityRing> rings = day.rings();
    // With every ring closed no ring lines are drawn, so the list stays empty. A ring exactly at
    // its goal is closed, so 3 of 3 is left out.
    if (!shape.gold)
        for (int i = 0; i < rings.size(); ++i)
            if (rings[i].value < rings[i].goal) shape.openRings << i;
    return shape;
}

QWidget* WorkoutScreen::buildProgressBar() {
    const int total = static_cast<int>(workout_.plan.blocks.size());
    int done = 0;
    // Counts the plan's own blocks among the done ids, so the sum never exceeds the total.
    for (const WorkoutBlock& b : workout_.plan.blocks)
        if (workout_.doneBlockIds.contains(b.id)) ++done;
    // An empty plan gives an empty bar instead of a division by zero; one of three blocks gives a
    // third.
    return new ProgressBar(total > 0 ? double(done) / total : 0.0, body_);
}

// The card for the block that is up: what it is, how long it takes, why it was chosen, and the
// buttons to start it or leave.
QWidget* WorkoutScreen::buildNextBlockCard(const WorkoutBlock& block) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const auto& text = tokens::tvTheme().text;
    auto* content = new QWidget(body_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    // Aligned to the top, so the disc stays beside the first line when a long label wraps.
    top->addWidget(new IconDisc(workoutBlockIcon(block), content), 0, Qt::AlignLeft | Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* label = new TvText({.text = workoutBlockDisplayLabel(texts, block),
                              .style = text.titleMedium.withWeight(800),
                              .wrap = true},
                             content);
    label->setObjectName(QStringLiteral("workout-next-label"));
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    titles->addWidget(label);
    titles->addWidget(new TvText({.text = texts.workoutHeroMinutes(block.estimatedMinutes),
                                  .style = text.labelLarge,
                                  .color = onSurfaceVariant()},
                                 content));
    top->addLayout(titles, 1);
    column->addLayout(top);
    auto* reason = new TvText({.text = workoutBlockReasonLabel(texts, block.reason),
                               .style = text.bodyMedium,
                               .color = onSurfaceVariant(),
                               .wrap = true},
                              content);
    reason->setObjectName(QStringLiteral("workout-next-reason"));
    column->addWidget(reason);
    column->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* start =
        new TvButton({.onPressed = busy_ ? std::function<void()>() : [this] { (void)runNextBlock(); },
                      .label = texts.commonStart(),
                      .kind = TvButtonKind::primary,
                      .prefixIcon = TvIcon::play,
                      .key = QStringLiteral("workout-block-start")},
                     content);
    buttons->addWidget(start);
    auto* leaveButton =
        new TvButton({.onPressed = busy_ ? std::function<void()>() : [this] { (void)leave(); },
                      .label = texts.workoutRunnerExitConfirm(),
                      .kind = TvButtonKind::ghost,
                      .key = QStringLiteral("workout-block-leave")},
                     content);
    buttons->addWidget(leaveButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    busyControls_ << start << leaveButton;
    return card(content, body_, QStringLiteral("workout-next-block"));
}

// Lists all blocks in plan order, finished ones included, so the learner sees the whole day. An
// empty plan gives a card without rows.
QWidget* WorkoutScreen::buildPlanCard() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const auto& text = tokens::tvTheme().text;
    auto* content = new QWidget(body_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const WorkoutBlock& b : workout_.plan.blocks) {
        auto* row = new QWidget(content);
        // The id makes each row's name its own, while the labels inside share one name and can be
        // found together.
        row->setObjectName(QStringLiteral("workout-plan-row-") + b.id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(new StatusMark(workout_.doneBlockIds.contains(b.id), row));
        line->addWidget(new HomeIcon(workoutBlockIcon(b), onSurfaceVariant(), 18, row));
        auto* label = new TvText({.text = workoutBlockDisplayLabel(texts, b),
                                  .style = text.bodyMedium.withWeight(600),
                                  .elide = true},
                                 row);
        label->setObjectName(QStringLiteral("workout-plan-label"));
        line->addWidget(label, 1);
        line->addWidget(new TvText({.text = texts.workoutHeroMinutes(b.estimatedMinutes),
                                    .style = text.labelLarge,
                                    .color = onSurfaceVariant()},
                                   row));
        column->addWidget(row);
    }
    return card(content, body_, QStringLiteral("workout-plan"));
}

// Serves both rebuild() and refreshEncore(). Besides building the card it records the shape and
// the value widgets, which the next refresh compares and updates.
QWidget* WorkoutScreen::buildEncoreCard() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const auto& text = tokens::tvTheme().text;
    const DailyActivity& day = activity();
    // The card is drawn from this stored shape, so a later comparison is with what is really on
    // show.
    encoreShape_ = encoreShape();
    // The old entries point into the previous card. New ones are appended below, one for each open
    // ring.
    ringValues_.clear();
    const bool gold = encoreShape_.gold;
    const QList<EncoreGroup>& groups = encoreShape_.groups;
    auto* content = new QWidget(body_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto* mark = new HomeIcon(gold ? TvIcon::stars : TvIcon::checkCircle,
                              fixedColor(gold ? kGold : kDeepGreen), 22, content);
    mark->setObjectName(gold ? QStringLiteral("workout-encore-medal")
                             : QStringLiteral("workout-encore-check"));
    heading->addWidget(mark);
    heading->addWidget(
        new TvText(
            {.text = texts.workoutHeroDoneTitle(), .style = text.titleMedium.withWeight(800), .wrap = true},
            content),
        1);
    column->addLayout(heading);
    // Three texts: all rings closed, rings open but no round to offer, and rings open with rounds
    // to choose from.
    QString bodyText = gold ? texts.workoutHeroGoldBody()
                            : (groups.isEmpty() ? texts.workoutHeroDoneBody() : texts.workoutEncoreBody());
    auto* body = new TvText({.text = bodyText,
                             .style = gold ? text.bodyMedium.withWeight(700) : text.bodyMedium,
                             .color = gold ? fixedColor(kGold) : onSurfaceVariant(),
                             .wrap = true},
                            content);
    body->setObjectName(QStringLiteral("workout-encore-body"));
    column->addWidget(body);
    if (!gold) {
        for (const ActivityRing& ring : day.rings()) {
            // Has to be the same test as in encoreShape(), since refreshEncore() pairs these lines
            // with its list of open rings by position.
            if (ring.value >= ring.goal) continue;
            auto* row = new QWidget(content);
            row->setObjectName(QStringLiteral("workout-encore-ring"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto* name =
                new TvText({.text = activityRingLabel(texts, ring.id), .style = text.bodyMedium}, row);
            name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            line->addWidget(name, 1);
            auto* value = new TvText({.text = activityRingValue(ring),
                                      .style = tokens::tvMonoStyle().withSize(12),
                                      .color = onSurfaceVariant(),
                                      .alignment = Qt::AlignRight | Qt::AlignVCenter},
                                     row);
            value->setObjectName(QStringLiteral("workout-encore-ring-value"));
            ringValues_ << value;
            line->addWidget(value);
            column->addWidget(row);
        }
    }
    for (const EncoreGroup& group : groups) {
        // The handler keeps its own copy of the group: the list it comes from is a member that the
        // next refresh overwrites. While a run is on the row is built disabled.
        auto* row = new WorkoutEncoreRow(
            group, !busy_, [this, group] { (void)runEncore(group); }, content);
        encoreRows_ << row;
        column->addWidget(row);
    }
    return card(content, body_, QStringLiteral("workout-encore"));
}

// Stands beside the encore as an offer to read something of one's own choice. It depends on
// neither the rings nor the plan, so refreshEncore() leaves it alone.
QWidget* WorkoutScreen::buildReadingOffer() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const auto& text = tokens::tvTheme().text;
    auto* content = new QWidget(body_);
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(new IconDisc(TvIcon::menuBook, content), 0, Qt::AlignLeft | Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(new TvText(
        {.text = texts.workoutReadingOfferTitle(), .style = text.titleMedium.withWeight(800), .wrap = true},
        content));
    column->addWidget(new TvText({.text = texts.workoutReadingOfferBody(),
                                  .style = text.bodyMedium,
                                  .color = onSurfaceVariant(),
                                  .wrap = true},
                                 content));
    column->addSpacing(6);
    // Empty while a run is on, like the other buttons. Without a way to open the shelf the press
    // has no effect.
    auto* cta = new TvButton({.onPressed = busy_ ? std::function<void()>()
                                                 : [this] {
                                                       if (env_.openScriptShelf) env_.openScriptShelf(this);
                                                   },
                              .label = texts.workoutReadingOfferCta(),
                              .kind = TvButtonKind::ghost,
                              .shrinkWrap = true,
                              .key = QStringLiteral("workout-reading-offer-cta")},
                             content);
    column->addWidget(cta, 0, Qt::AlignLeft);
    line->addLayout(column, 1);
    busyControls_ << cta;
    return card(content, body_, QStringLiteral("workout-reading-offer"));
}

}  // namespace tarvello::app
