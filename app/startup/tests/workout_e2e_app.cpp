// The workout's driver in the curriculum test's build of the App library (whose launcher table
// holds the stand-in exercise screen, see curriculum_e2e_app.cpp): from the home screen's hero
// card into today's workout, every block run through the stand-in and its debrief, the summary,
// and "Done for today" back to the home screen. Everything else is the App's. Test-only code.
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include "screens/home/routed_shell.hpp"
#include "screens/practice_session/session_debrief_flow.hpp"
#include "screens/workout/workout_screen.hpp"
#include "startup/tests/whole_app_steps.hpp"

namespace tarvello::app {
namespace {

// A name can belong to several widgets at once, for instance on a page kept hidden, so the first
// visible match wins. The search covers descendants only, never `root` itself, and a null root
// gives null.
QWidget* shownNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Null is accepted, so a lookup can be passed straight in and a widget that isn't there makes the
// move a no-op.
void click(QWidget* target) {
    if (target) QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

// Two mechanisms share the work: `steps_` covers the fixed landmarks, while `pump_` repeats
// advance() between "workout" and "summary", because the number of blocks is known only from the
// plan. What is gathered on the way leaves through result().
class WorkoutDriver final : public wholeapp::StepDriver {
  public:
    explicit WorkoutDriver(QWidget* window) : StepDriver(window, QStringLiteral("workout")) {
        window_->resize(1280, 860);
        connect(&pump_, &QTimer::timeout, this, [this] { advance(); });
        steps_.append(Step{"home", [this] { return shown("workout-hero-cta") != nullptr; },
                           [this] {
                               shoot("home-1280");
                               click(shown("workout-hero-cta"));
                           },
                           120'000, 1500});
        steps_.append(Step{"workout", [this] { return screen() && shown("workout-block-start"); },
                           [this] {
                               // Plan size, row id and block ids are read before the pump starts,
                               // so they describe the plan before this run has started a block.
                               blocks_ = static_cast<int>(screen()->workout().plan.blocks.size());
                               planRowId_ = screen()->workout().planRowId;
                               for (const WorkoutBlock& b : screen()->workout().plan.blocks) kinds_ << b.id;
                               shoot("fresh-1280");
                               pump_.start(700);
                           },
                           30'000, 1200});
        // The blocks, each through the stand-in lesson and its debrief, until the summary shows.
        steps_.append(Step{"summary", [this] { return shown("workout-summary-done") != nullptr; },
                           [this] {
                               // Stopped first, so no tick of advance() clicks anything while the
                               // summary is read, resized and shot.
                               pump_.stop();
                               // -1 tells a missing screen apart from a summary with zero
                               // outcomes.
                               outcomes_ = screen() ? static_cast<int>(screen()->outcomes().size()) : -1;
                               if (QWidget* summary = screen())
                                   for (QWidget* w : summary->findChildren<QWidget*>())
                                       if (w->isVisibleTo(summary) && !w->accessibleName().isEmpty())
                                           summaryTexts_ << w->accessibleName();
                               shoot("summary-1280");
                               // The new size is requested here and awaited by the next step's
                               // condition, so the texts are measured only once the window has
                               // that width.
                               wholeapp::resizeOnScreen(window_, 1600, 1000);
                           },
                           120'000, 1500});
        // The summary wide and narrow: the same lines, each whole in the window.
        steps_.append(Step{"summary-1600",
                           [this] { return wholeapp::wholeOnScreenAt(window_, 1600) && screen(); },
                           [this] {
                               noteSummaryAt(1600);
                               shoot("summary-1600");
                               wholeapp::resizeOnScreen(window_, 390, 844);
                           },
                           20'000, 1200});
        steps_.append(Step{"summary-390",
                           [this] { return wholeapp::wholeOnScreenAt(window_, 390) && screen(); },
                           [this] {
                               noteSummaryAt(390);
                               shoot("summary-390");
                               // Back to the starting size, so the last home shot is comparable
                               // with the first.
                               window_->resize(1280, 860);
                               click(shown("workout-summary-done"));
                           },
                           20'000, 1200});
        // screen() finds visible widgets only, so this holds once the workout screen is hidden or
        // gone and the hero card shows again.
        steps_.append(Step{"home-after", [this] { return !screen() && shown("workout-hero-card"); },
                           [this] {
                               shoot("home-after-1280");
                               finish({});
                           },
                           30'000, 1500});
    }

  private:
    QJsonObject result() const override {
        return {{"blocks", blocks_},
                {"blockIds", QJsonArray::fromStringList(kinds_)},
                {"started", starts_},
                {"outcomes", outcomes_},
                {"summaryTexts", QJsonArray::fromStringList(summaryTexts_)},
                {"summaryAt", summaryAt_},
                {"planRowId", static_cast<qint64>(planRowId_)}};
    }
    QWidget* shown(const char* name) const { return shownNamed(window_, QString::fromLatin1(name)); }
    ShellNavigator* navigator() const { return window_ ? window_->findChild<ShellNavigator*>() : nullptr; }
    // Limited to the navigator's top page, so a button of the same name on a page beneath is not
    // clicked.
    QWidget* onTop(const char* name) const {
        ShellNavigator* nav = navigator();
        return nav ? shownNamed(nav->topPage(), QString::fromLatin1(name)) : nullptr;
    }
    WorkoutScreen* screen() const { return dynamic_cast<WorkoutScreen*>(shown("workout-screen")); }
    SessionDebriefFlow* openFlow() const {
        if (!window_) return nullptr;
        for (QWidget* w : window_->findChildren<QWidget*>("session-debrief")) {
            // The cast is unchecked: the object name "session-debrief" must stay reserved for
            // SessionDebriefFlow. Finished flows are passed over, so one still visible does not
            // hold up the next block.
            auto* flow = static_cast<SessionDebriefFlow*>(w);
            if (w->isVisible() && !flow->finished()) return flow;
        }
        return nullptr;
    }

    // The summary's texts at `width`, and those of them that reach past the window's sides (the
    // summary scrolls up and down).
    void noteSummaryAt(int width) {
        // Not checked for null: call this only while the workout screen is visible, as both
        // summary steps require in their conditions.
        QWidget* summary = screen();
        QJsonArray texts, outside;
        for (QWidget* w : summary->findChildren<QWidget*>())
            if (w->isVisibleTo(summary) && !w->accessibleName().isEmpty()) {
                texts.append(w->accessibleName());
                // The left edge in window coordinates. At 390, a widget at 10 that is 380 wide
                // ends at 390 and fits; at 20 it ends at 400 and is listed as outside.
                const int left = w->mapTo(window_, QPoint()).x();
                if (left < 0 || left + w->width() > window_->width()) outside.append(w->accessibleName());
            }
        summaryAt_[QString::number(width)] = QJsonObject{{"texts", texts}, {"outside", outside}};
    }

    // One move of the learner: on through the debrief, through the lesson, or the next block's start.
    void advance() {
        // The order matters: an open debrief is handled before the lesson, and a block is started
        // only when neither is there. Each tick makes one move at most.
        if (SessionDebriefFlow* flow = openFlow()) {
            for (QWidget* w : flow->findChildren<QWidget*>("debrief-primary"))
                if (w->isVisible()) return click(w);
            return click(onTop("debrief-primary"));
        }
        if (QWidget* answer = onTop("stand-in-answer-all")) {
            // A tick that meets the same lesson again must not answer it twice.
            if (answered_ == answer) return;
            answered_ = answer;
            click(answer);
            // The finish button is looked up when the timer fires, and 500 ms falls before the
            // pump's next 700 ms tick.
            QTimer::singleShot(500, this, [this] { click(onTop("stand-in-finish")); });
            return;
        }
        WorkoutScreen* s = screen();
        QWidget* start = onTop("workout-block-start");
        // While the screen is busy the tick is skipped, since a second click would also be counted
        // in `starts_`.
        if (!s || s->busy() || !start) return;
        const int done = static_cast<int>(s->workout().doneBlockIds.size());
        // Taken once only; with the six shots of the steps it makes the seven the test expects.
        if (done == 1 && !halfShot_) {
            halfShot_ = true;
            shoot("one-done-1280");
        }
        // The test compares this with the number of blocks: a block started twice in a plan of
        // three would give 4.
        ++starts_;
        click(start);
    }

    QTimer pump_;
    // A QPointer clears itself when the widget is deleted, so a later lesson's button at the same
    // address is not taken for the answered one.
    QPointer<QWidget> answered_;
    int blocks_ = 0, starts_ = 0, outcomes_ = 0;
    qint64 planRowId_ = 0;
    QStringList kinds_, summaryTexts_;
    QJsonObject summaryAt_;  // by width
    bool halfShot_ = false;
};

}  // namespace

// The window owns the driver and deletes it; the returned pointer is not the caller's to delete.
QObject* attachWorkoutDriver(QWidget* window) {
    auto* driver = new WorkoutDriver(window);
    driver->setParent(window);
    return driver;
}

}  // namespace tarvello::app
