#include "services/rewards/session_reward_recorder.hpp"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/dao/error_library.hpp"
#include "engine/dao/practice_activity.hpp"
#include "engine/db/app_database.hpp"
#include "services/rewards/reward_ledger.hpp"
#include "util/account/active_account.hpp"
#include "util/core/future_chain.hpp"

namespace tarvello::app {
namespace {

int wholeMinutesUp(double seconds) {
    return seconds <= 0 ? 0 : static_cast<int>(std::ceil(seconds / 60.0));
}

// The reads a session reward starts from; a failed activity read leaves the defaults.
struct SessionRewardFacts {
    int streakDays = 0;
    bool firstSessionToday = true;
    int todayMinutes = 0;
    bool activityRead = false;
    // The takes the finished session saved (a reading session's takes are captures), each also a
    // session of the day's activity: the finished session counts once, by its own activity.
    int ownTakes = 0;
};

}  // namespace

bool sessionReachedDailyGoal(int dailyTargetMinutes, int todayMinutes, int sessionMinutes) {
    return dailyTargetMinutes >= 1 && todayMinutes >= dailyTargetMinutes &&
           todayMinutes - sessionMinutes < dailyTargetMinutes;
}

QFuture<SessionRewardReceipt> SessionRewardRecorder::recordWithReceipt(
    int creditedItems, int passedItems, int scoredItems, std::int64_t sessionRowId,
    const QDateTime& sessionStart, ExerciseTier tier, std::function<void(Connection&)> withLines) {
    QObject* loop = QCoreApplication::instance();
    ErrorLibrary* library = library_;
    const QDateTime now = library->database().lazyDao<PracticeCalendarClock>().now();
    const std::string account = account_->key().toStdString();
    const std::string language = languageCode_;
    const auto workspace = workspaceId_;
    const int target = dailyTargetMinutes_;
    auto facts = std::make_shared<SessionRewardFacts>();

    QFuture<int> streak =
        thenOn(library->queryPracticeStreak(*account_, workspace), loop, [](QFuture<int> done) {
            try {
                return done.result();
            } catch (...) {
                return 0;
            }
        });
    auto takes = chainFuture(streak, loop, [library, workspace, now, facts, loop, sessionStart](int days) {
        facts->streakDays = days;
        const QTimeZone zone = library->database().lazyDao<PracticeCalendarClock>().zone();
        return thenOn(library->queryCapturesGroupedByDay(1, now, workspace, zone), loop,
                      [facts, sessionStart, now](QFuture<std::vector<CaptureDay>> done) {
                          try {
                              for (const CaptureDay& day : done.result())
                                  for (const Capture& take : day.captures)
                                      if (take.startedAt >= sessionStart && take.startedAt <= now)
                                          ++facts->ownTakes;
                          } catch (...) {
                          }
                      });
    });
    auto activity = chainFuture(takes, loop, [library, workspace, now, facts, loop]() {
        return thenOn(library->queryPracticeActivityGroupedByDay(1, {.now = now, .workspaceId = workspace}),
                      loop, [facts](QFuture<std::vector<PracticeActivityDay>> done) {
                          try {
                              const auto today = done.result();
                              // The finished session is among today's sessions once: as its takes when it
                              // stored some (its event then repeats them and is not counted), else as its
                              // event.
                              const int others =
                                  today.empty() ? 0 : today.front().sessions() - std::max(facts->ownTakes, 1);
                              facts->firstSessionToday = others < 1;
                              facts->todayMinutes =
                                  wholeMinutesUp(today.empty() ? 0.0 : today.front().durationS());
                              facts->activityRead = true;
                          } catch (...) {
                          }
                      });
    });
    return chainFuture(activity, loop, [=, withLines = std::move(withLines)]() {
        const int sessionMinutes = wholeMinutesUp(static_cast<double>(sessionStart.secsTo(now)));
        const bool goal =
            facts->activityRead && sessionReachedDailyGoal(target, facts->todayMinutes, sessionMinutes);
        const SessionReward reward = computeSessionReward({.tier = tier,
                                                           .creditedItems = creditedItems,
                                                           .passedItems = passedItems,
                                                           .scoredItems = scoredItems,
                                                           .firstSessionToday = facts->firstSessionToday,
                                                           .streakDays = facts->streakDays,
                                                           .dailyGoalReached = goal});
        auto ledger = std::make_shared<RewardLedger>(*library, account, language, workspace);
        return thenOn(ledger->grantSessionReward(now, reward, sessionRowId, withLines), loop,
                      [ledger, reward, facts, target](const std::vector<SessionRewardLine>& granted) {
                          return SessionRewardReceipt{.grantedLines = granted,
                                                      .reward = reward,
                                                      .streakDays = facts->streakDays,
                                                      .firstSessionToday = facts->firstSessionToday,
                                                      .todayMinutes = facts->todayMinutes,
                                                      .dailyTargetMinutes = target};
                      });
    });
}

}  // namespace tarvello::app
