#pragma once
// The home destination's cards over the learner's database: the workout hero card beside (or
// above) the learning growth panel, and the active challenge under them. Reloads when the
// library or the economy moves; after today's workout it settles the running challenge and may
// offer a new one.

#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/dao/home_dashboard.hpp"
#include "services/activity/daily_activity.hpp"
#include "services/rewards/challenges.hpp"
#include "services/workout/workout_plan.hpp"
#include "util/core/notifier.hpp"

class QVBoxLayout;

namespace tarvello::app {

class ActiveAccount;
class ErrorLibrary;
class SettingsStore;
class WorkoutHeroCard;
class LearningGrowthPanel;
class ChallengeCard;

struct HomeCardsEnv {
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    std::function<QFuture<void>(const std::shared_ptr<ErrorLibrary>&)> closeLibrary;
    const ActiveAccount* account = nullptr;
    SettingsStore* settings = nullptr;  // none: the French-for-English workspace and the defaults
    std::function<QFuture<TodayWorkout>(const std::shared_ptr<ErrorLibrary>&)> loadTodayWorkout;
    // The shell's start of today's workout; completes when the learner is back.
    std::function<QFuture<void>()> startWorkout;
    std::function<void(const WorkoutBlock&)> openBlock;
    std::function<void(QWidget* context)> openXpHistory;
    std::function<void(QWidget* context)> openRewards;
};

struct HomeCardsData {
    HomeDashboard dashboard;
    std::optional<TodayWorkout> workout;
    bool planLoadFailed = false;
    std::map<std::string, std::int64_t> balances;
    std::optional<Challenge> challenge;
};

class HomeDashboardCards final : public QWidget {
  public:
    static constexpr int kPairedWidth = 860;  // narrower: the growth panel goes under the hero card

    explicit HomeDashboardCards(HomeCardsEnv env, QWidget* parent = nullptr);
    ~HomeDashboardCards() override;

    QFuture<void> reload();
    // The host (the home screen) reads what the cards show in its own load: from a call of this in
    // the turn that made them the cards read nothing of their own, and the host hands over each
    // of its loads with `showHostData` (which calls this too).
    void awaitHost();
    void showHostData(HomeCardsData data);
    // Today's workout through the shell, then the challenge step.
    QFuture<void> startWorkout();
    // Settles the running challenge, shows the outcome, and offers a new one when none runs.
    QFuture<void> challengeStep();
    // The same over `over`'s window for `env`'s learner, `running` the challenge the page showed; a
    // new one is offered only while `asker` (the page that asked) is what the learner sees.
    static QFuture<void> runChallengeStep(HomeCardsEnv env, QWidget* over, std::optional<Challenge> running,
                                          QPointer<QWidget> asker);

    const std::optional<HomeCardsData>& data() const { return data_; }
    int loadsFinished() const { return loads_; }
    WorkoutHeroCard* hero() const { return hero_; }
    LearningGrowthPanel* growth() const { return growth_; }
    ChallengeCard* challengeCard() const { return challenge_; }
    bool paired() const { return paired_; }
    // Where the growth panel goes instead of beside the hero (the home body's right column when
    // wide): its layout takes the panel; none puts it back in the pair.
    void setGrowthHost(QWidget* host);

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    static void settleAndOffer(std::shared_ptr<ChallengeService> service, QPointer<QWidget> ctx,
                               QPointer<QWidget> asker, ChallengeProgressInput input, bool hasCurrentPathStep,
                               QDateTime now, std::function<void(bool changed)> done);
    void rebuild();
    QString languageCode() const;
    QString workspaceId() const;

    HomeCardsEnv env_;
    std::optional<HomeCardsData> data_;
    int loads_ = 0;
    std::uint64_t generation_ = 0;
    bool hostFed_ = false;
    // Today's activity as read when the cards were made, for their first hero.
    struct ActivityAhead {
        DailyActivityTargets targets;
        std::int64_t revision = 0;
        QFuture<DailyActivity> read;
        bool taken = false;
    };
    std::shared_ptr<ActivityAhead> activityAhead_;
    bool paired_ = false;
    QVBoxLayout* column_;
    QWidget* pair_ = nullptr;
    QPointer<QWidget> growthHost_;
    WorkoutHeroCard* hero_ = nullptr;
    LearningGrowthPanel* growth_ = nullptr;
    ChallengeCard* challenge_ = nullptr;
    std::vector<Subscription> subscriptions_;
};

}  // namespace tarvello::app
