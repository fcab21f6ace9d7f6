#pragma once
// Self-chosen short goals for one language of a workspace: keep a streak, finish the daily plan
// on some days, or finish the current path stage, each within a fixed number of days. Offers are
// free (a win pays 1 crystal); a stake, where an offer allows one, pays three times on a win.

#include <QDateTime>
#include <QFuture>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/db/db_row_types.hpp"

namespace tarvello::app {

class ErrorLibrary;

enum class ChallengeKind { streakDays, planDays, pathStage };
enum class ChallengeState { active, won, lost, declined };
std::string challengeKindName(ChallengeKind kind);
std::string challengeStateName(ChallengeState state);
// Unknown texts read as streakDays and active.
ChallengeKind challengeKindFromName(const std::string& name);
ChallengeState challengeStateFromName(const std::string& name);

struct Challenge {
    std::int64_t id = 0;
    ChallengeKind kind = ChallengeKind::streakDays;
    std::int64_t target = 0;
    std::int64_t stake = 0;
    QDateTime startedAt, endsAt;  // UTC
    ChallengeState state = ChallengeState::active;
    std::int64_t progress = 0;
    std::int64_t payout = 0;

    std::int64_t potentialPayout() const { return stake > 0 ? 3 * stake : 1; }
    bool hasExpired(const QDateTime& now) const { return !(now < endsAt); }
    std::int64_t daysRemaining(const QDateTime& now) const;
    Challenge copyWith(std::int64_t newProgress, std::optional<ChallengeState> newState = std::nullopt,
                       std::optional<std::int64_t> newPayout = std::nullopt) const;
    static Challenge fromRow(const ChallengeRow& row);
    bool operator==(const Challenge&) const = default;
};

struct ChallengeOffer {
    ChallengeKind kind = ChallengeKind::streakDays;
    std::int64_t target = 0;
    int durationDays = 0;
    std::int64_t maxStake = 0;
    std::vector<std::int64_t> stakeOptions() const;  // 0 … maxStake
    bool operator==(const ChallengeOffer&) const = default;
};

struct ChallengeProgressInput {
    std::int64_t streakDays = 0;
    std::int64_t planDaysCompleted = 0;
    bool stageCompleted = false;
};

struct ChallengeSettlement {
    Challenge challenge;
    std::int64_t creditedCrystals = 0;  // written by this refresh
};

// None while a challenge started less than 7 days ago, or for a negative balance.
std::optional<ChallengeOffer> proposeChallenge(std::int64_t crystalBalance, std::int64_t streakDays,
                                               std::optional<std::int64_t> daysSinceLastStarted,
                                               bool hasCurrentPathStep);
std::int64_t challengeProgress(const Challenge& challenge, const ChallengeProgressInput& input);
// A goal met at the last moment wins; expiry is checked after it.
ChallengeState settleChallenge(const Challenge& challenge, const ChallengeProgressInput& input,
                               const QDateTime& now);

// What the challenges read of the learner's path: whether it has a current step (the offer),
// and whether a stage was completed (the settlement of a path-stage challenge): a stage's
// milestone line in the ledger since `since`, or every step of the path done.
struct ChallengePathFacts {
    bool hasCurrentStep = false;
    bool stageCompleted = false;
    bool operator==(const ChallengePathFacts&) const = default;
};
// `since` is the running challenge's start (none: no milestone counts). A language without a
// path has neither.
QFuture<ChallengePathFacts> readChallengePathFacts(ErrorLibrary& library, const std::string& languageCode,
                                                   const std::optional<std::string>& workspaceId,
                                                   const std::optional<QDateTime>& since);

// `library` stays the caller's and, with the service, outlives the calls' futures.
class ChallengeService {
  public:
    ChallengeService(ErrorLibrary& library, std::string accountKey, std::string languageCode,
                     std::optional<std::string> workspaceId)
        : library_(&library),
          account_(std::move(accountKey)),
          languageCode_(std::move(languageCode)),
          workspaceId_(std::move(workspaceId)) {}

    QFuture<std::optional<Challenge>> activeChallenge();
    QFuture<std::optional<ChallengeOffer>> offer(std::int64_t streakDays, bool hasCurrentPathStep,
                                                 const QDateTime& now);
    // None when one is running or the balance does not cover the stake.
    QFuture<std::optional<Challenge>> accept(const QDateTime& now, const ChallengeOffer& offer,
                                             std::int64_t requestedStake);
    QFuture<std::optional<ChallengeSettlement>> refresh(const ChallengeProgressInput& input,
                                                        const QDateTime& now);

  private:
    QFuture<std::int64_t> crystalBalance();

    ErrorLibrary* library_;
    std::string account_;
    std::string languageCode_;
    std::optional<std::string> workspaceId_;
};

}  // namespace tarvello::app
