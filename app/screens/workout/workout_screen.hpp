#pragma once
// Today's workout, block by block: the plan's progress, the next block and its start, each block
// run through the host's launcher and recorded only when stored evidence shows real work; once
// the last block is done the summary, and on a plan already done the encore rounds that move the
// rings still open. While a started plan is unfinished, leaving asks first.

#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "screens/practice_session/session_leave_guard.hpp"
#include "services/activity/daily_activity_watcher.hpp"
#include "services/exercises/exercise_plan.hpp"
#include "services/workout/workout_service.hpp"
#include "util/core/notifier.hpp"

class QVBoxLayout;

namespace tarvello::app {

class DesktopHeader;
class TvText;
class TvButton;
class WorkoutEncoreRow;

// The exercise a block opens: its own exercise kind; else word practice for a word review, the
// passage for a reading, free speech for a free-speech check; else the kind of its curriculum
// step (a block without one: the passage without target sounds, the sound drill with them).
ExerciseSpec workoutBlockExercise(const WorkoutBlock& block);

struct WorkoutScreenEnv {
    std::shared_ptr<const WorkoutService> service;
    TodayWorkout workout;
    // Opens the practice of one block and completes once the learner is back; none opens nothing.
    std::function<QFuture<void>(QWidget* context, const WorkoutBlock& block)> launchBlock;
    // A block of the plan to run as soon as the screen first shows (a tapped route chip).
    std::optional<QString> openBlockId;
    int dailyMinutes = 15;
    // Runs after the plan was finished here, before the summary shows; its failure is ignored.
    std::function<QFuture<void>(QWidget* context)> afterFinish;
    // Today's activity for the rings; none: the empty day.
    DailyActivityWatcher::Read readActivity;
    Notifier<int>* ambitionMinutes = nullptr;
    Notifier<std::int64_t>* libraryRevision = nullptr;  // the process-wide revision when null
    // The script shelf, pushed above the screen; none: the reading offer's button does nothing.
    std::function<void(QWidget* context)> openScriptShelf;
    // The summary's "Check microphone" and "View path"; none: the shell's audio settings and
    // curriculum destination.
    std::function<void(QWidget* context)> openAudioSettings;
    std::function<void(QWidget* context)> viewPath;
    // Called whenever the screen closes itself (after popping its page, when it has one).
    std::function<void()> onClosed;
    std::function<QDateTime()> now;  // none: the local clock
    // What encore rounds are composed from; none: the service's.
    std::function<QFuture<EncoreInputs>()> encoreInputs;
};

class WorkoutScreen final : public QWidget {
  public:
    static constexpr int kColumnWidth = 720;
    static constexpr int kSnackMs = 4000;

    explicit WorkoutScreen(WorkoutScreenEnv env, QWidget* parent = nullptr);
    ~WorkoutScreen() override;

    const TodayWorkout& workout() const { return workout_; }
    const QList<WorkoutBlockOutcome>& outcomes() const { return outcomes_; }
    const std::optional<WorkoutFinishResult>& finishResult() const { return finish_; }
    bool busy() const { return busy_; }
    bool warnsOnLeave() const;
    const DailyActivity& activity() const;
    QList<EncoreGroup> encore() const;
    const EncoreInputs& encoreInputs() const { return encoreInputs_; }
    // The header's progress line ("2 of 3 · ~4 min left"), empty once the summary shows.
    QString progressText() const;

    // The start button's run of the next block; completes when the screen is settled again.
    QFuture<void> runNextBlock();
    QFuture<void> runEncore(const EncoreGroup& group);
    QFuture<void> onSummaryAction(MotivationAction action);
    // The back control and the "Leave" button: asks when a started plan is unfinished, then closes.
    QFuture<bool> leave();
    // The question alone: true when the learner may go.
    QFuture<bool> confirmLeave();

  protected:
    void keyPressEvent(QKeyEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    QFuture<void> runBlock(const WorkoutBlock& block);
    QFuture<void> launch(const WorkoutBlock& block);
    void rebuild();
    void refreshEncore();
    // What the encore card is drawn from besides the rings' values.
    struct EncoreShape {
        bool gold = false;
        QList<EncoreGroup> groups;
        QList<int> openRings;  // indexes into the day's rings
        bool operator==(const EncoreShape&) const = default;
    };
    EncoreShape encoreShape() const;
    void syncBusy();
    void closeScreen();
    QDateTime now() const;
    QWidget* buildNextBlockCard(const WorkoutBlock& block);
    QWidget* buildPlanCard();
    QWidget* buildEncoreCard();
    QWidget* buildReadingOffer();
    QWidget* buildProgressBar();

    WorkoutScreenEnv env_;
    TodayWorkout workout_;
    QList<WorkoutBlockOutcome> outcomes_;
    std::optional<WorkoutFinishResult> finish_;
    bool busy_ = false;
    bool built_ = false;
    EncoreInputs encoreInputs_;
    SessionLeaveGuard::Handle leaveGuard_;
    DailyActivityWatcher* watcher_ = nullptr;
    DesktopHeader* header_ = nullptr;
    TvText* progress_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* encoreCard_ = nullptr;
    EncoreShape encoreShape_;
    QList<QPointer<TvText>> ringValues_;
    QVBoxLayout* column_ = nullptr;
    QList<QPointer<QWidget>> busyControls_;
    QList<QPointer<WorkoutEncoreRow>> encoreRows_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
