#pragma once
// The reward ledger of one account, target language and workspace: every grant and stake of a
// practice session, a path lesson or stage, the daily plan and a challenge, each under a
// deterministic key so that asking again (after a crash, from a reconcile pass, from lines of
// another device) writes it at most once. A short-lived value made per operation; no cache.

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/db/db_row_types.hpp"
#include "services/rewards/session_reward.hpp"

namespace tarvello::app {

class Connection;
class ErrorLibrary;
struct CurriculumScenarioCatalog;
struct CurriculumScenario;
struct CurriculumScenarioStage;

class RewardLedger {
  public:
    // `library` stays the caller's; it and the ledger must outlive the calls' futures; `catalog` is the
    // curriculum the path grants follow (none: nothing authored, so no path grants).
    RewardLedger(ErrorLibrary& library, std::string accountKey, std::string languageCode,
                 std::optional<std::string> workspaceId,
                 std::shared_ptr<const CurriculumScenarioCatalog> catalog);
    // The same over the loaded curriculum catalogue.
    RewardLedger(ErrorLibrary& library, std::string accountKey, std::string languageCode,
                 std::optional<std::string> workspaceId);

    // The language segment of every key: the language trimmed and lower-cased.
    const std::string& targetKey() const { return target_; }

    // The lines newly written, in the reward's order. All lines, and `withLines` (the session's
    // own closing write) before them, go in one transaction: a failure or a killed process
    // leaves none of them, and asking again writes only what is missing.
    QFuture<std::vector<SessionRewardLine>> grantSessionReward(
        const QDateTime& time, const SessionReward& reward, std::int64_t sessionRowId,
        std::function<void(Connection&)> withLines = {});
    // The first-of-the-day line a day's first completed session missed because an unfinished
    // session before it that day (a killed or crashed process) had already counted as practice:
    // that day's earliest completed session gets the line under its own key. Idempotent; the
    // number of lines written.
    QFuture<int> reconcileSessionLines();
    QFuture<bool> grantCompletedLesson(const std::string& lessonId, const QDateTime& time);
    // The rows this call wrote: the stage's bundle once every lesson of the stage is completed.
    QFuture<std::vector<RewardTransactionRow>> grantCompletedMilestone(
        const std::string& lessonId, const QDateTime& time, const std::optional<std::string>& scenarioId);
    // Fills every lesson and stage line the completed path steps have earned.
    QFuture<void> reconcilePathProgress(const QDateTime& time);
    // `planDay` is the day key stored with the plan.
    QFuture<bool> grantDailyPlan(const std::string& planDay, const QDateTime& time, std::int64_t planRowId);
    // True at once for a stake below 1.
    QFuture<bool> spendChallengeStake(std::int64_t challengeRowId, const QDateTime& time, std::int64_t stake);
    // False at once for a payout below 1.
    QFuture<bool> grantChallengePayout(std::int64_t challengeRowId, const QDateTime& time,
                                       std::int64_t payout);
    // Asset → sum of the live lines of the language and workspace; an asset without lines is absent.
    QFuture<std::map<std::string, std::int64_t>> balances();

  private:
    const CurriculumScenario* scenarioFor(const std::optional<std::string>& scenarioId) const;
    // The stage's bundle lines when every lesson is in `completed`; the keys written.
    QFuture<std::vector<std::string>> writeMilestone(const CurriculumScenario& scenario,
                                                     const CurriculumScenarioStage& stage,
                                                     const QSet<QString>& completed, const QDateTime& time);
    // The stake (a spend) or the payout of a challenge, keyed by its sync id.
    QFuture<bool> writeChallengeLine(std::int64_t challengeRowId, const QDateTime& time, std::int64_t amount,
                                     bool stake);
    QFuture<bool> writeLesson(const std::string& lessonId, const QDateTime& time);
    QFuture<QSet<QString>> completedSteps(const CurriculumScenario& scenario);
    QFuture<std::vector<bool>> writeInOrder(std::vector<std::function<QFuture<bool>()>> writes);

    ErrorLibrary* library_;
    std::string account_;
    std::string languageCode_;
    std::string target_;
    std::optional<std::string> workspaceId_;
    std::shared_ptr<const CurriculumScenarioCatalog> catalog_;
};

}  // namespace tarvello::app
