#pragma once
// The learner's first screen: one load gathers the dashboard record (economy reconcile, the
// dashboard query and sound mastery side by side, then today's workout, the curriculum path,
// rewards still owed, balances and the active challenge) and the screen lays it out under its
// dated header.
// It loads again on a new workspace id, on a new library revision, and on economy changes or a
// return to the foreground while no load runs; a take deleted here is gone everywhere.

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/dao/home_dashboard.hpp"
#include "engine/library_events/library_events.hpp"
#include "screens/home_dashboard/home_dashboard_views.hpp"
#include "services/curriculum/curriculum_path.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "services/exercises/problem_sounds.hpp"
#include "services/rewards/challenges.hpp"
#include "services/workout/workout_plan.hpp"
#include "services/workspace/active_workspace.hpp"
#include "util/core/notifier.hpp"

class QScrollArea;
class QVBoxLayout;

namespace tarvello::app {

class ActiveAccount;
class ErrorLibrary;
class SettingsStore;

// The training loop a load reads: the sound mastery's focus and improving records, and the daily
// tasks they suggest.
struct HomeTrainingLoop {
    std::map<QString, SoundMastery> focusRecords;
    QList<DailyPracticeTask> dailyTasks;
};

struct HomeScreenData {
    ActiveWorkspace workspace;
    HomeDashboard dashboard;
    std::optional<Textbook> textbook;
    std::optional<TodayWorkout> todayWorkout;
    std::optional<std::map<std::string, std::int64_t>> balances;  // "path_xp" and "crystal"
    std::optional<Challenge> activeChallenge;
    bool planLoadFailed = false;
    std::optional<CurriculumPath> path;
    HomeTrainingLoop trainingLoop;
};

// The steps of one load, each on the load's own library handle.
struct HomeLoadSteps {
    using Library = std::shared_ptr<ErrorLibrary>;
    std::function<QFuture<Library>()> openLibrary;
    std::function<QFuture<void>(const Library&)> closeLibrary;
    std::function<QFuture<void>(const Library&, const ActiveWorkspace&)> reconcileEconomy;
    std::function<QFuture<HomeDashboard>(const Library&, const ActiveWorkspace&)> dashboard;
    std::function<QFuture<HomeTrainingLoop>(const Library&, const ActiveWorkspace&)> soundMastery;
    std::function<QFuture<TodayWorkout>(const Library&, const ActiveWorkspace&, int goalMinutes)>
        todayWorkout;
    // The completed ids, the resolved plan, its reported position; none: no curriculum.
    std::function<QFuture<std::optional<CurriculumPath>>(const Library&, const ActiveWorkspace&,
                                                         const QString& level)>
        path;
    std::function<QFuture<void>(const Library&, const ActiveWorkspace&)> grantPathRewards;
    std::function<QFuture<std::map<std::string, std::int64_t>>(const Library&, const ActiveWorkspace&)>
        balances;
    std::function<QFuture<std::optional<Challenge>>(const Library&, const ActiveWorkspace&)> challenge;
    std::function<QFuture<bool>(const Library&, const Capture&)> deleteCapture;
    // One local day's practice, each take an entry of its own (a calendar day's tooltip).
    std::function<QFuture<PracticeActivityDay>(const Library&, const ActiveWorkspace&, const QDate&)>
        practiceDay;
};

// The App's steps over the learner's database.
HomeLoadSteps appHomeLoadSteps(const ActiveAccount& account,
                               std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary,
                               RecordUsageEvent recordEvent);

// One full load (also what the benchmark times).
QFuture<HomeScreenData> loadHomeScreenData(const HomeLoadSteps& steps, const ActiveWorkspace& workspace,
                                           int goalMinutes, const QString& level,
                                           std::optional<Textbook> textbook);

// What the shell does for the screen's taps.
struct HomeScreenCallbacks {
    std::function<void()> onOpenCapture;                      // free speech
    std::function<void(const Capture&)> onOpenCaptureDetail;  // a take's detail
    std::function<void(const QString& phoneme)> onOpenSound;
    std::function<void()> onOpenPitch, onReadText, onOpenHistory, onOpenErrors;
    std::function<void(const QString& tab)> onOpenErrorsTab;
    std::function<void()> onFindText, onGenerateText, onOpenLibrary, onAllExercises;
    std::function<QFuture<void>()> onStartWorkout;
};

class HomeScreen final : public QWidget, private LibraryRevisionListener, private ActiveWorkspaceListener {
  public:
    struct Env {
        SettingsStore* settings = nullptr;
        HomeLoadSteps steps;
        HomeScreenCallbacks callbacks;
        // Asks before a take is deleted; the catalogue's delete dialog when none.
        std::function<QFuture<bool>(QWidget* over, const QString& title, const QString& body)> confirmDelete;
        // Views of other areas the body places: the workout hero with the growth panel and the
        // challenge, the curriculum continue card, the model upgrades. None: left out.
        std::function<QWidget*(QWidget*parent)> heroCards, continueCard, modelUpgrades;
        Notifier<std::int64_t>* libraryRevision = nullptr;           // the App's when null
        Notifier<std::int64_t>* economyRevision = nullptr;           // the App's when null
        std::function<bool(const QString& feature)> featureEnabled;  // the app configuration's when none
        std::function<QDateTime()> now;                              // the clock when none
    };
    explicit HomeScreen(Env env, QWidget* parent = nullptr);
    ~HomeScreen() override;

    // The application came back to the foreground.
    void resumed();
    // Shows a record as a finished load would (the gallery and the benchmark start from one).
    void showRecord(HomeScreenData data);
    QFuture<void> deleteCapture(const Capture& take);
    // What the streak calendar reads a day's tooltip with; none without the steps for it.
    StreakCalendarGrid::DayReader practiceDayReader() const;

    const std::optional<HomeScreenData>& data() const { return data_; }
    const ActiveWorkspace& workspace() const { return workspace_; }
    int loadsInFlight() const { return inFlight_; }
    int loadsStarted() const { return started_; }
    std::optional<QString> failure() const { return failure_; }
    HomeActionPlan* actionPlan() const { return plan_; }
    bool wideLayout() const { return wide_; }
    QWidget* header() const { return header_; }
    QWidget* bodyContent() const { return content_; }

  protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    void onLibraryRevisionChanged() override;
    const ActiveWorkspace& activeWorkspace() const override { return workspace_; }
    void updateActiveWorkspace(const ActiveWorkspace& workspace) override;
    void onEconomyChanged();
    void startLoad();
    int goalMinutes() const;
    QString level() const;
    QDateTime now() const;
    bool feature(const QString& name) const;
    void rebuildHeader();
    void rebuildBody();
    int bodyAreaWidth() const;

    Env env_;
    ActiveWorkspace workspace_ = ActiveWorkspace::defaultWorkspace();
    std::optional<Textbook> textbook_;
    std::optional<HomeScreenData> data_;
    // Loads shown, and the one the hero cards were last handed.
    std::uint64_t dataVersion_ = 0;
    std::uint64_t cardsVersion_ = 0;
    std::optional<QString> failure_;
    bool failedOnForeignFile_ = false;  // the failure was another program's file in the library's place
    int inFlight_ = 0;
    int started_ = 0;
    std::uint64_t generation_ = 0;
    bool wide_ = false;
    bool headerStats_ = false;
    QString headerEyebrow_, headerTitle_;  // what the header standing shows
    bool built_ = false;
    QVBoxLayout* column_;
    QWidget* header_ = nullptr;
    QWidget* state_ = nullptr;  // the loading or failure view
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    HomeActionPlan* plan_ = nullptr;
    QWidget* heroCards_ = nullptr;
    QWidget* growthSlot_ = nullptr;  // the right column's growth panel when wide
    QWidget* continueCard_ = nullptr;
    QWidget* upgrades_ = nullptr;
    std::vector<QWidget*> sections_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace tarvello::app
