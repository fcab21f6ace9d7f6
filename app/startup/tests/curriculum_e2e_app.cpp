// A test's own build of the App library: the whole App as the host loads it, plus a driver that
// follows the learner's path in the running shell. The exercise kinds' own screens do not exist
// yet, so the driver fills the App's launcher table with one stand-in screen run through the
// real practice session runner (its rows and attempts are real); everything around it — the
// home card, the curriculum screen, the bubble, the lesson's measuring and recording, the
// reload — is the App's. Test-only code.
#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/library_events/library_events.hpp"
#include "screens/curriculum/curriculum_bits.hpp"
#include "screens/curriculum/curriculum_screen.hpp"
#include "screens/home/home_shell.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/practice_session/practice_session_runner.hpp"
#include "screens/practice_session/session_debrief_flow.hpp"
#include "services/exercises/exercise_dispatch.hpp"
#include "services/workout/workout_measure.hpp"
#include "startup/app_boot.hpp"
#include "startup/tests/whole_app_steps.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

// Answers its five items with good scores, then finishes.
class StandInLesson final : public QWidget {
  public:
    // The host comes by reference and is kept as a raw pointer, so it has to outlive this widget.
    // The slots use this widget as their context and stop firing once it is gone.
    StandInLesson(PracticeSessionHost& host, QWidget* parent) : QWidget(parent), host_(&host) {
        // The driver finds this page's buttons by object name through onTop, so a renamed button
        // leaves the "lesson" step waiting.
        setObjectName("stand-in-lesson");
        auto* layout = new QVBoxLayout(this);
        auto* answer = new QPushButton("Answer all five", this);
        answer->setObjectName("stand-in-answer-all");
        auto* finish = new QPushButton("Finish", this);
        finish->setObjectName("stand-in-finish");
        layout->addStretch(1);
        layout->addWidget(answer, 0, Qt::AlignCenter);
        layout->addWidget(finish, 0, Qt::AlignCenter);
        layout->addStretch(1);
        connect(answer, &QPushButton::clicked, this, [this] {
            // Targets and scores follow the index: i = 0 gives "a" with 91, i = 4 gives "e" with
            // 95. The targets match the item list that standIn hands to the runner, so change the
            // two together.
            for (int i = 0; i < 5; ++i) {
                PracticeAttempt a;
                a.target = QString(QChar('a' + i));
                a.score = 91 + i;
                a.scored = true;
                a.passed = true;
                a.status = "passed";
                a.spokenMs = 1800;
                a.payload = {{"evidence", "production"}, {"round_id", i}};
                host_->recordAttempt(a);
            }
        });
        // Finishing is a press of its own. Nothing here checks that the answers were recorded
        // first; the driver keeps that order by pressing this button 600 ms after the other.
        connect(finish, &QPushButton::clicked, this, [this] { host_->finish(); });
    }

  private:
    PracticeSessionHost* host_;
};

// Common end of the launchers installed below: it turns a context widget and an exercise spec into
// a real practice session whose screen is StandInLesson. Without a context or a navigator the
// settings stay null and are passed on as null.
OutcomeFuture standIn(QWidget* context, const ExerciseSpec& spec) {
    ShellNavigator* nav = context ? ShellNavigator::of(context) : nullptr;
    SettingsStore* settings = nav ? nav->env()->settings : nullptr;
    // A kind may map to several session types; the first one is used. An empty list gives
    // "stand_in", so the session still has a type.
    const QString kind = workoutSessionTypesFor(spec.kindId).value(0, QStringLiteral("stand_in"));
    // The activity source a real practice of the kind reports, where it has one.
    const QString source = workoutActivitySourceFor(spec.kindId).value_or(QStringLiteral("curriculum"));
    // The five items and the count of 5 belong together, and both match the five attempts
    // StandInLesson records. The returned future is the session's outcome, handed straight back to
    // whoever launched the exercise.
    return runPracticeSession(
        context, source,
        [](QWidget* parent, PracticeSessionHost& host) -> QWidget* {
            // The parent given by the runner owns the screen, so nothing here deletes it.
            return new StandInLesson(host, parent);
        },
        {"a", "b", "c", "d", "e"}, 5, kind, settings, spec, ExerciseTier::word,
        LauncherWorkspace::fromSettings(settings));
}

// Overwrites the table's entries with lambdas that keep just the context and the spec and drop the
// other arguments. Each lambda has to match its launcher's own signature, and the spec is not last
// in all of them: kana, pinyin and starter take more arguments after it. An entry left out here
// would keep the launcher it had.
void installStandIns(ExerciseLaunchers& l) {
    l.phrase = [](QWidget* c, bool, int, const QStringList&, Seed, const ExerciseSpec& s) {
        return standIn(c, s);
    };
    l.boundary = [](QWidget* c, int, Seed, const ExerciseSpec& s) { return standIn(c, s); };
    l.perception = [](QWidget* c, int, const QStringList&, const ExerciseSpec& s) { return standIn(c, s); };
    l.syllable = [](QWidget* c, int, const QStringList&, const ExerciseSpec& s) { return standIn(c, s); };
    l.kana = [](QWidget* c, const ExerciseSpec& s, int) { return standIn(c, s); };
    l.pinyin = [](QWidget* c, const ExerciseSpec& s, const QStringList&, int) { return standIn(c, s); };
    l.stress = [](QWidget* c, int, const ExerciseSpec& s) { return standIn(c, s); };
    l.length = [](QWidget* c, int, const QStringList&, const ExerciseSpec& s) { return standIn(c, s); };
    l.starter = [](QWidget* c, const QStringList&, const ExerciseSpec& s, int, Seed) {
        return standIn(c, s);
    };
    l.warmup = [](QWidget* c, bool, int, bool, const OpenScriptShelf&, const ExerciseSpec& s) {
        return standIn(c, s);
    };
    l.checkpoint = [](QWidget* c, int, const ExerciseSpec& s) { return standIn(c, s); };
    l.soundDrill = [](QWidget* c, int, const QStringList&, const ExerciseSpec& s) { return standIn(c, s); };
    l.passage = [](QWidget* c, bool, const std::optional<QString>&, bool, const OpenScriptShelf&,
                   const ExerciseSpec& s) { return standIn(c, s); };
    l.freeSpeech = [](QWidget* c, const ExerciseSpec& s) { return standIn(c, s); };
}

// Searches the descendants, not the root itself, and takes the first visible match. Qt keeps
// widgets of hidden pages in the tree, so a search by name alone could return one the learner
// cannot see. A null root gives null, which lets callers pass on a missing page unchecked.
QWidget* shownNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Follows one lesson from home to a changed home card: open the path, start the current step from
// its bubble, answer, go through the debrief, then check that progress moved from 0 to 1 and that
// home names step 2. Each entry in steps_ pairs a condition with an action, and an action usually
// triggers what the next condition waits for. Values that result() reports are gathered along the
// way, so the order of the entries matters.
class CurriculumDriver final : public wholeapp::StepDriver {
  public:
    explicit CurriculumDriver(QWidget* window) : StepDriver(window, QStringLiteral("curriculum")) {
        window_->resize(1280, 860);
        steps_.append(Step{
            "home", [this] { return navigator() && shown("home-shell") && shown("curriculum-start-step"); },
            [this] {
                shoot("home-1280");
                // Through the sidebar, as the learner goes there.
                click(shown("nav-curriculum"));
            },
            90'000, 1200});
        steps_.append(Step{"path",
                           [this] {
                               // The stored progress has loaded: until then the screen shows a
                               // provisional path, which the loaded one replaces with its
                               // selection (on a slow machine after the click below).
                               return screen() && chip().startsWith("0 of ") &&
                                      screen()->hasCompletedFor(screen()->track().key());
                           },
                           [this] {
                               // The condition above holds just for a chip that starts with "0 of
                               // ", so the run needs a learner with no completed steps.
                               doneBefore_ = chip();
                               CurriculumPathView* view = screen()->pathView();
                               // Moves the pop-in animation to its end, so the screenshot and the
                               // click do not depend on how far it has played.
                               view->popIn()->setCurrentTime(view->popIn()->duration());
                               // Stored before the click because the names of the bubble's widgets
                               // are built from this id, here and in the next step.
                               stepId_ = screen()->shownPath()->currentStep()->step->id;
                               shoot("path-1280");
                               click(view->nodeFor(stepId_)->circle());
                           },
                           30'000, 1500});
        steps_.append(Step{
            "bubble", [this] { return shown("curriculum-bubble-start-" + stepId_); },
            [this] {
                shoot("bubble-1280");
                // Baseline for revisionBumps_. It is read before the lesson starts, so the
                // difference taken in "done" covers the whole session and its debrief.
                revisionAtStart_ = LibraryEvents::instance().libraryRevision.value();
                // The screen and the shell are remembered so that "done" can tell whether the same
                // objects are still there or were rebuilt during the lesson.
                startScreen_ = screen();
                startShell_ = window_->findChild<HomeShell*>();
                // phase_ is read when the event arrives, not when the listener is added, so each
                // log entry names the part of the run it fell in; a root reset during the lesson
                // becomes "reset@lesson". The listeners are added before the click that starts the
                // lesson, so changes caused by that click are logged too.
                navSubs_.push_back(ShellState::instance().activeNavItem.listen([this](const NavItem& i) {
                    navLog_ << QStringLiteral("nav:%1@%2").arg(NavItemMeta::name(i), phase_);
                }));
                navSubs_.push_back(ShellState::instance().shellLanguageRootReset.listen(
                    [this](const int&) { navLog_ << QStringLiteral("reset@") + phase_; }));
                phase_ = "bubble";
                // If the curriculum screen is destroyed, this notes when and what was on top, for
                // example "debrief-2 root" when no page was open. An empty goneAt_ means that it
                // was not destroyed while being watched.
                connect(startScreen_, &QObject::destroyed, this, [this] {
                    goneAt_ = phase_ + " " +
                              (navigator() && navigator()->topPage() ? navigator()->topPage()->objectName()
                                                                     : QString("root"));
                });
                click(shown("curriculum-bubble-start-" + stepId_));
            },
            20'000, 900});
        // Looks in the navigator's top page alone, so the step waits until the lesson page is
        // really in front.
        steps_.append(Step{"lesson", [this] { return onTop("stand-in-answer-all"); },
                           [this] {
                               shoot("lesson-1280");
                               phase_ = "lesson";
                               click(onTop("stand-in-answer-all"));
                               // The delay returns to the event loop between the two presses. The
                               // finish button is looked up when the timer fires; if the page has
                               // gone by then, click gets null and does nothing.
                               QTimer::singleShot(600, this, [this] { click(onTop("stand-in-finish")); });
                           },
                           30'000, 800});
        // The list is built before the length of the debrief is known, so it holds six entries and
        // the surplus ones pass through. With four pages, debrief-0 to debrief-3 press the button;
        // debrief-4 and debrief-5 then find no open flow, see pagesSeen_ at 4 and do nothing. A
        // debrief of more than six pages would still be open when "done" starts waiting.
        for (int page = 0; page < 6; ++page)
            steps_.append(Step{QStringLiteral("debrief-%1").arg(page),
                               [this, page] {
                                   // Waiting for an index of at least the entry's own number stops
                                   // a second press on the same page while the flow is still
                                   // moving on. Page 0 has no way round an open flow, so a debrief
                                   // that does not appear is not mistaken for one that has ended.
                                   SessionDebriefFlow* flow = openFlow();
                                   return (flow && flow->index() >= page &&
                                           wholeapp::debriefPageStill(window_)) ||
                                          (!flow && page > 0 && pagesSeen_ > 0);
                               },
                               [this] {
                                   SessionDebriefFlow* flow = openFlow();
                                   if (!flow) return;
                                   // Counts the page and takes the screenshot on the first one
                                   // only. The count also tells the condition above that a missing
                                   // flow means a finished debrief.
                                   if (pagesSeen_++ == 0) shoot("debrief-1280");
                                   // Uses the flow's own index, which can be ahead of the entry's
                                   // number, so the navigation log names the page actually shown.
                                   phase_ = QStringLiteral("debrief-%1").arg(flow->index());
                                   pressInFlow("debrief-primary");
                               },
                               30'000});
        // Waits for three things together: no unfinished debrief, a chip that counts one completed
        // step, and no selected step on the path. The chip alone could change while the debrief
        // still covers the screen.
        steps_.append(Step{
            "done", [this] { return !openFlow() && screen() && chip().startsWith("1 of ") && !bubbleOpen(); },
            [this] {
                doneAfter_ = chip();
                revisionBumps_ = LibraryEvents::instance().libraryRevision.value() - revisionAtStart_;
                // Both pointers are QPointers and become null when their widget is deleted. The
                // null test comes first, so a deleted screen counts as not kept, and the
                // comparison then catches a second screen that took its place.
                screenKept_ = startScreen_ && startScreen_.data() == screen();
                shellKept_ = startShell_ && startShell_.data() == window_->findChild<HomeShell*>();
                shoot("path-done-1280");
                // The new size is waited for by the next step's condition, not assumed here; the
                // same holds for the return to 1280, which "home-after" checks with a width of at
                // least 1200.
                window_->resize(390, 844);
            },
            60'000, 1500});
        steps_.append(Step{"narrow", [this] { return window_->width() <= 400 && screen(); },
                           [this] {
                               shoot("path-done-390");
                               window_->resize(1280, 860);
                               if (auto* shell = window_->findChild<HomeShell*>())
                                   shell->selectNav(NavItem::home, QStringLiteral("sidebar"));
                           },
                           20'000, 1500});
        steps_.append(Step{"home-after",
                           [this] {
                               // "Step 2 of " shows that the home card has taken in the completed
                               // lesson; a card still showing step 1 keeps the step waiting.
                               return window_->width() >= 1200 && shown("curriculum-continue-step-line") &&
                                      stepLine().startsWith("Step 2 of ");
                           },
                           [this] {
                               homeLine_ = stepLine();
                               shoot("home-after-1280");
                               // "Full path" on the card goes back to the curriculum.
                               click(shown("curriculum-continue-cta"));
                           },
                           30'000, 1500});
        // The level chip asks the shell for the language settings.
        steps_.append(Step{"level-chip", [this] { return screen() && shown("curriculum-level-chip"); },
                           [this] { click(shown("curriculum-level-chip")); }, 20'000, 900});
        steps_.append(Step{"language-settings", [this] { return shown("settings-language") != nullptr; },
                           [this] {
                               levelChipOpened_ = true;
                               shoot("language-settings-1280");
                               finish({});
                           },
                           20'000, 900});
    }

  private:
    // Values come from the steps that ran. A step that was not reached leaves its fields at their
    // initial empty, zero or false.
    QJsonObject result() const override {
        return {{"stepId", stepId_},
                {"chipBefore", doneBefore_},
                {"chipAfter", doneAfter_},
                {"homeLine", homeLine_},
                {"revisionBumps", static_cast<qint64>(revisionBumps_)},
                {"screenKept", screenKept_},
                {"screenGoneAt", goneAt_},
                {"shellKept", shellKept_},
                {"navLog", navLog_.join(' ')},
                {"levelChipOpened", levelChipOpened_}};
    }
    ShellNavigator* navigator() const { return window_ ? window_->findChild<ShellNavigator*>() : nullptr; }
    QWidget* shown(const QString& name) const { return shownNamed(window_, name); }
    QWidget* onTop(const char* name) const {
        ShellNavigator* nav = navigator();
        return nav ? shownNamed(nav->topPage(), QString::fromLatin1(name)) : nullptr;
    }
    // The name finds the widget and the cast checks its type, so a different widget with this name
    // gives null. The screen is looked up on each call because it may be replaced during the run.
    CurriculumScreen* screen() const { return dynamic_cast<CurriculumScreen*>(shown("curriculum-screen")); }
    // Without a visible chip the text is empty, so the "0 of " and "1 of " conditions are simply
    // not met yet and no caller needs a null check.
    QString chip() const {
        auto* pill = dynamic_cast<PathPill*>(shown("curriculum-progress-chip"));
        return pill ? pill->text() : QString();
    }
    QString stepLine() const {
        auto* text = dynamic_cast<TvText*>(shown("curriculum-continue-step-line"));
        return text ? text->shownText() : QString();
    }
    // The path view's selected step stands for the bubble: no selection means that it is closed.
    bool bubbleOpen() const {
        return screen() && screen()->pathView() && screen()->pathView()->selectedStepId();
    }
    // Skips a flow that has finished but is still visible, so the debrief steps do not press a
    // page that is on its way out. The static cast relies on the name "session-debrief" being
    // given to SessionDebriefFlow objects alone.
    SessionDebriefFlow* openFlow() const {
        if (!window_) return nullptr;
        for (QWidget* w : window_->findChildren<QWidget*>("session-debrief")) {
            auto* flow = static_cast<SessionDebriefFlow*>(w);
            if (w->isVisible() && !flow->finished()) return flow;
        }
        return nullptr;
    }
    // Takes the last visible match inside the flow, unlike shownNamed, which takes the first. If
    // the flow has none, the top page is searched.
    void pressInFlow(const char* key) {
        SessionDebriefFlow* flow = openFlow();
        QWidget* target = nullptr;
        if (flow)
            for (QWidget* w : flow->findChildren<QWidget*>(QString::fromLatin1(key)))
                if (w->isVisible()) target = w;
        if (!target) target = onTop(key);
        click(target);
    }
    // A null target is ignored. A missed press then shows up as the following step's condition not
    // being met, under that step's name, rather than as a crash here.
    static void click(QWidget* target) {
        if (target) QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }

    QString stepId_, doneBefore_, doneAfter_, homeLine_;
    int pagesSeen_ = 0;
    std::int64_t revisionAtStart_ = 0, revisionBumps_ = 0;
    // A QPointer, because the screen may be deleted during the lesson and a raw pointer could then
    // compare equal to a new screen at the same address.
    QPointer<QWidget> startScreen_;
    bool screenKept_ = false, shellKept_ = false, levelChipOpened_ = false;
    QPointer<QWidget> startShell_;
    // The listeners capture this driver, so their subscriptions are kept with it.
    std::vector<Subscription> navSubs_;
    QStringList navLog_;
    QString phase_, goneAt_;
};

// Walks the first twenty steps of the learner's path with the App's own exercise launchers:
// each step is started from the curriculum screen as its bubble starts it, and either its
// exercise page opens or it shows why it cannot start and hands over to the path's next open
// step, in its unit or the next (whose page then opens: it is left again too). What each step
// did is the result.
class PathWalkDriver final : public wholeapp::StepDriver {
  public:
    static constexpr int kSteps = 20;
    // How long a step that showed its notice is given to hand over before it counts as stuck.
    static constexpr qint64 kHandOverMs = 8'000;

    // Queues three entries for each path step: start it, record what opened, and wait for a
    // hand-over if it showed a notice. With the home, path and end entries that makes 63. They are
    // queued before the path has loaded, so the lambdas check their index against walk_ when they
    // run, and a path shorter than kSteps leaves the rest as no-ops.
    explicit PathWalkDriver(QWidget* window) : StepDriver(window, QStringLiteral("path-walk")) {
        window_->resize(1280, 860);
        // Every notice shown while a step runs (it stays for seconds: a short poll sees each one,
        // also one that follows another on the same bar).
        auto* watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, [this] { noteNotice(); });
        watch->start(20);
        steps_.append(Step{"home", [this] { return navigator() && shown("home-shell"); },
                           [this] { clickOn(shown("nav-curriculum")); }, 90'000});
        steps_.append(Step{"path",
                           [this] {
                               return screen() && screen()->hasCompletedFor(screen()->track().key()) &&
                                      screen()->shownPath() && !stepsOf().isEmpty();
                           },
                           [this] {
                               // A copy of the first kSteps steps, so index i keeps meaning the
                               // same step even if the screen shows a reloaded path later. A
                               // shorter path gives a shorter list.
                               walk_ = stepsOf().mid(0, kSteps);
                               shoot("path-1280");
                           },
                           30'000});
        for (int i = 0; i < kSteps; ++i) {
            // Being back at the page count pages_ means that the previous step's page has been
            // left. For the first step pages_ is still 0, so no page may be open over the shell.
            steps_.append(
                Step{QStringLiteral("start-%1").arg(i + 1),
                     [this] { return screen() && navigator() && navigator()->pageCount() == pages_; },
                     [this, i] {
                         if (i >= walk_.size()) return;
                         // Both lines are needed: if the old notice stayed visible, the watch
                         // timer would add its text to the cleared list again and count it to this
                         // step.
                         TvSnackBar::hideIn(window_);
                         notices_.clear();
                         // Taken just before the start; a higher count later is how the next two
                         // entries recognise an opened page.
                         pages_ = navigator()->pageCount();
                         screen()->startStep(walk_[i].first, walk_[i].second);
                     },
                     60'000});
            steps_.append(
                Step{QStringLiteral("open-%1").arg(i + 1),
                     [this, i] {
                         // Past the end of the walk the condition holds at once, and the action
                         // returns without recording anything.
                         if (i >= walk_.size()) return true;
                         const TvSnackBar* bar = TvSnackBar::shownIn(window_);
                         return navigator()->pageCount() > pages_ || (bar && bar->isVisible());
                     },
                     [this, i] {
                         if (i >= walk_.size()) return;
                         const CurriculumStep& step = walk_[i].second;
                         // Null when the page count has not grown, that is, when the step showed a
                         // notice and nothing has opened so far.
                         QWidget* top = navigator()->pageCount() > pages_ ? navigator()->topPage() : nullptr;
                         // The notice may have appeared after the last tick of the watch timer, so
                         // it is read once more before the texts are joined.
                         noteNotice();
                         const QString notice = notices_.join(QStringLiteral(" | "));
                         const QString kind = step.kindId.value_or(QString());
                         const bool lastOfUnit =
                             walk_[i].first.steps.isEmpty() || walk_[i].first.steps.last().id == step.id;
                         // Read from the screen's present path rather than from walk_, because the
                         // last of the twenty walked steps is usually not the last step of the
                         // path.
                         const QList<Walked> all = stepsOf();
                         const bool lastOfPath = all.isEmpty() || all.last().second.id == step.id;
                         // A step that showed a notice did not start: a page open by then is the
                         // next step's, handed over to.
                         QJsonObject walked{{"step", step.id},
                                            {"kind", kind},
                                            {"page", top && notice.isEmpty() ? top->objectName() : QString()},
                                            {"notice", notice},
                                            {"lastOfUnit", lastOfUnit},
                                            {"lastOfPath", lastOfPath}};
                         // With a notice and an open page, "page" stays empty and the page's name
                         // goes here instead. Example: a notice and a page named P give page ""
                         // and handedTo "P"; without the notice they give page "P" and no
                         // handedTo.
                         if (top && !notice.isEmpty()) walked.insert("handedTo", top->objectName());
                         opened_.append(walked);
                         // Dots in the kind become dashes, so for i = 2 a kind "a.b" gives
                         // "step-3-a-b". replace changes its string in place, hence the copy of
                         // the const kind.
                         shoot(QStringLiteral("step-%1-%2").arg(i + 1).arg(QString(kind).replace('.', '-')));
                         // Zero means that there is nothing to wait for. Without a page the step
                         // got here through its notice, so the time is kept and the hand-over
                         // entry waits from now.
                         noticeAt_ = top ? 0 : QDateTime::currentMSecsSinceEpoch();
                         if (top) navigator()->pop();
                     },
                     60'000});
            // A step that showed its notice hands over: the next step's page opens, and is left.
            steps_.append(Step{QStringLiteral("handover-%1").arg(i + 1),
                               [this] {
                                   // Passes at once when no hand-over is due, when a page opens,
                                   // or after kHandOverMs. The last case lets the walk go on past
                                   // a stuck step and record it, instead of ending there.
                                   return noticeAt_ == 0 || navigator()->pageCount() > pages_ ||
                                          QDateTime::currentMSecsSinceEpoch() - noticeAt_ > kHandOverMs;
                               },
                               [this] {
                                   if (noticeAt_ == 0) return;
                                   noticeAt_ = 0;
                                   QWidget* top =
                                       navigator()->pageCount() > pages_ ? navigator()->topPage() : nullptr;
                                   // noticeAt_ is set only after an entry was appended, so last()
                                   // exists. An empty name here means that no page opened in time,
                                   // which differs from a missing key, where no wait was needed.
                                   opened_.last().insert("handedTo", top ? top->objectName() : QString());
                                   if (top) navigator()->pop();
                               },
                               kHandOverMs + 30'000});
        }
        steps_.append(Step{"end", [this] { return screen() && navigator()->pageCount() == pages_; },
                           [this] {
                               shoot("path-after-1280");
                               finish({});
                           },
                           30'000});
    }

  private:
    using Walked = QPair<CurriculumUnit, CurriculumStep>;

    // "opened" has one object per walked step, while "pathSteps" counts the whole path and can be
    // larger than kSteps.
    QJsonObject result() const override {
        QJsonArray opened;
        for (const QJsonObject& o : opened_) opened.append(o);
        return {{"opened", opened},
                {"pathSteps", static_cast<qint64>(stepsOf().size())},
                {"pathLanguage",
                 screen() && screen()->shownPath() ? screen()->shownPath()->language : QString()}};
    }
    // Flattens the path to unit and step pairs in path order; the unit is kept because startStep
    // needs both. The result is empty while the curriculum screen is not visible or has no path.
    QList<Walked> stepsOf() const {
        QList<Walked> out;
        if (!screen() || !screen()->shownPath()) return out;
        for (const CurriculumUnit& unit : screen()->shownPath()->units)
            for (const CurriculumStep& step : unit.steps) out.append({unit, step});
        return out;
    }
    ShellNavigator* navigator() const { return window_ ? window_->findChild<ShellNavigator*>() : nullptr; }
    QWidget* shown(const QString& name) const { return shownNamed(window_, name); }
    CurriculumScreen* screen() const { return dynamic_cast<CurriculumScreen*>(shown("curriculum-screen")); }
    static void clickOn(QWidget* target) {
        if (target) QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }

    QList<Walked> walk_;
    QList<QJsonObject> opened_;
    int pages_ = 0;
    // Called by the 20 ms timer and once more when a step is recorded. The same text is kept once
    // per step, so a bar that stays up for many ticks adds one entry.
    void noteNotice() {
        const TvSnackBar* bar = window_ ? TvSnackBar::shownIn(window_) : nullptr;
        if (bar && bar->isVisible() && !notices_.contains(bar->text())) notices_.append(bar->text());
    }

    // Milliseconds since the epoch, or 0 when no hand-over is awaited.
    qint64 noticeAt_ = 0;
    QStringList notices_;  // shown since the step started
};

// Starts the path's current step from its bubble, as the learner does, for a step that cannot
// run and ends what is open of its unit: it says why and hands on to the next unit, whose step's
// page opens (and is left). What the step showed and which step it handed on to is the result.
class HandOnDriver final : public wholeapp::StepDriver {
  public:
    // Counted from the first notice, not from the press, so a slow start does not use up the time
    // for handing on.
    static constexpr qint64 kHandOnMs = 10'000;

    explicit HandOnDriver(QWidget* window) : StepDriver(window, QStringLiteral("hand-on")) {
        window_->resize(1280, 860);
        auto* watch = new QTimer(this);
        // Unlike in the path walk, the list is not cleared between steps, since one path step is
        // started here. The time is set by the first notice alone, so a second one does not extend
        // the wait.
        connect(watch, &QTimer::timeout, this, [this] {
            const TvSnackBar* bar = window_ ? TvSnackBar::shownIn(window_) : nullptr;
            if (bar && bar->isVisible() && !notices_.contains(bar->text())) {
                notices_.append(bar->text());
                if (noticeAt_ == 0) noticeAt_ = QDateTime::currentMSecsSinceEpoch();
            }
        });
        watch->start(20);
        steps_.append(Step{"home", [this] { return navigator() && shown("home-shell"); },
                           [this] { click(shown("nav-curriculum")); }, 90'000});
        steps_.append(Step{"path",
                           [this] {
                               // Needs a path with progress on it: "3 of 40" passes, while "0 of
                               // 40" or a missing chip keeps waiting. The run therefore has to
                               // begin with completed steps already stored.
                               return screen() && screen()->shownPath() &&
                                      screen()->shownPath()->currentStep() && screen()->pathView() &&
                                      !chip().isEmpty() && !chip().startsWith(QStringLiteral("0 of "));
                           },
                           [this] {
                               CurriculumPathView* view = screen()->pathView();
                               view->popIn()->setCurrentTime(view->popIn()->duration());
                               const CurriculumStep* current = screen()->shownPath()->currentStep()->step;
                               stepId_ = current->id;
                               kind_ = current->kindId.value_or(QString());
                               // Taken before the bubble is opened, as the baseline for noticing
                               // the next step's page and for knowing when it has been left.
                               pages_ = navigator()->pageCount();
                               shoot("path-1280");
                               click(view->nodeFor(stepId_)->circle());
                           },
                           30'000, 900});
        steps_.append(Step{"bubble", [this] { return shown("curriculum-bubble-start-" + stepId_); },
                           [this] { click(shown("curriculum-bubble-start-" + stepId_)); }, 20'000, 600});
        steps_.append(
            Step{"hand-on",
                 [this] {
                     // Ends on a new page or kHandOnMs after the first notice. With neither a page
                     // nor a notice it goes on waiting up to the step's own limit.
                     return navigator()->pageCount() > pages_ ||
                            (noticeAt_ > 0 && QDateTime::currentMSecsSinceEpoch() - noticeAt_ > kHandOnMs);
                 },
                 [this] {
                     QWidget* top = navigator()->pageCount() > pages_ ? navigator()->topPage() : nullptr;
                     handedTo_ = top ? top->objectName() : QString();
                     // Looks up one value in a log entry's key and value pairs, and gives an empty
                     // string if the key is missing.
                     const auto field = [](const CaptureLogEntry& e, const char* name) {
                         for (const auto& [key, value] : e.data)
                             if (key == QLatin1String(name)) return value.toString();
                         return QString();
                     };
                     // Reads from the App's log which step it skipped to. Entries for other steps
                     // are ignored, the last match wins, and next_ stays empty if there is none.
                     // It can be compared with handedTo_, which comes from the page that really
                     // opened.
                     for (const CaptureLogEntry& e : CaptureLog::instance().snapshot())
                         if (e.event == u"curriculum.step.skipped" && field(e, "step") == stepId_)
                             next_ = field(e, "next");
                     shoot("handed-on-1280");
                     if (top) navigator()->pop();
                 },
                 kHandOnMs + 60'000});
        steps_.append(Step{"back", [this] { return screen() && navigator()->pageCount() == pages_; },
                           [this] {
                               if (auto* shell = window_->findChild<HomeShell*>())
                                   shell->selectNav(NavItem::home, QStringLiteral("sidebar"));
                           },
                           30'000});
        // Home's "Up next" once the path has been read again.
        steps_.append(Step{"home-after",
                           [this] {
                               // A line that is present but still empty does not count. The null
                               // check here is also what lets the action below use the cast
                               // without one.
                               auto* line = dynamic_cast<TvText*>(shown("curriculum-continue-step-line"));
                               return line && !line->shownText().isEmpty();
                           },
                           [this] {
                               homeLine_ =
                                   dynamic_cast<TvText*>(shown("curriculum-continue-step-line"))->shownText();
                               shoot("home-after-hand-on-1280");
                               finish({});
                           },
                           30'000, 1500});
    }

  private:
    QJsonObject result() const override {
        return {{"step", stepId_},       {"kind", kind_}, {"notice", notices_.join(QStringLiteral(" | "))},
                {"handedTo", handedTo_}, {"next", next_}, {"homeLine", homeLine_}};
    }
    ShellNavigator* navigator() const { return window_ ? window_->findChild<ShellNavigator*>() : nullptr; }
    QWidget* shown(const QString& name) const { return shownNamed(window_, name); }
    CurriculumScreen* screen() const { return dynamic_cast<CurriculumScreen*>(shown("curriculum-screen")); }
    QString chip() const {
        auto* pill = dynamic_cast<PathPill*>(shown("curriculum-progress-chip"));
        return pill ? pill->text() : QString();
    }
    static void click(QWidget* target) {
        if (target) QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }

    QString stepId_, kind_, handedTo_, next_, homeLine_;
    QStringList notices_;
    qint64 noticeAt_ = 0;
    int pages_ = 0;
};

}  // namespace

// Declared outside the unnamed namespace so that it links to the definition in another source
// file.
QObject* attachWorkoutDriver(QWidget* window);

}  // namespace tarvello::app

// Entry point with C linkage and default visibility, so a host can find it in the library by its
// plain name. It starts the App in content, then attaches the driver chosen by E2E_DRIVER: "walk",
// "hand-on" or "workout", and the curriculum driver for another value or none. It returns 0 at
// once; the drivers go on from the event loop.
extern "C" __attribute__((visibility("default"))) int tarvello_app_main(void* messenger, QWidget* content) {
    // The path walk and the hand-on start the App's own exercises; the other drivers run the
    // stand-in.
    if (qEnvironmentVariable("E2E_DRIVER") == u"walk" || qEnvironmentVariable("E2E_DRIVER") == u"hand-on") {
        // The launcher table is left as it is on this branch, so the steps open the App's real
        // exercise pages.
        tarvello::app::startTarvelloApp(static_cast<tarvello::channels::BinaryMessenger*>(messenger),
                                        content);
        QObject* driver = nullptr;
        if (qEnvironmentVariable("E2E_DRIVER") == u"walk")
            driver = new tarvello::app::PathWalkDriver(content->window());
        else
            driver = new tarvello::app::HandOnDriver(content->window());
        // The window takes ownership, so the driver lives as long as the window it works on and is
        // deleted with it.
        driver->setParent(content->window());
        return 0;
    }
    tarvello::app::installStandIns(tarvello::app::appExerciseLaunchers());
    tarvello::app::pinExerciseLaunchers();
    tarvello::app::startTarvelloApp(static_cast<tarvello::channels::BinaryMessenger*>(messenger), content);
    // The same build drives today's workout when asked (see workout_e2e_app.cpp).
    if (qEnvironmentVariable("E2E_DRIVER") == u"workout") {
        tarvello::app::attachWorkoutDriver(content->window());
        return 0;
    }
    auto* driver = new tarvello::app::CurriculumDriver(content->window());
    driver->setParent(content->window());
    return 0;
}
