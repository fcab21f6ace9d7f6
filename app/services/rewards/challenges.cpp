#include "services/rewards/challenges.hpp"

#include <QCoreApplication>

#include <algorithm>
#include <memory>

#include "engine/dao/challenges_dao.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/reward_dao.hpp"
#include "services/curriculum/curriculum_path.hpp"
#include "services/curriculum/curriculum_plan.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "services/rewards/reward_ledger.hpp"
#include "util/core/future_chain.hpp"

namespace tarvello::app {
namespace {

QObject* challengeLoop() {
    return QCoreApplication::instance();
}

}  // namespace

std::string challengeKindName(ChallengeKind kind) {
    switch (kind) {
        case ChallengeKind::planDays:
            return "planDays";
        case ChallengeKind::pathStage:
            return "pathStage";
        case ChallengeKind::streakDays:
            break;
    }
    return "streakDays";
}

std::string challengeStateName(ChallengeState state) {
    switch (state) {
        case ChallengeState::won:
            return "won";
        case ChallengeState::lost:
            return "lost";
        case ChallengeState::declined:
            return "declined";
        case ChallengeState::active:
            break;
    }
    return "active";
}

ChallengeKind challengeKindFromName(const std::string& name) {
    if (name == "planDays") return ChallengeKind::planDays;
    if (name == "pathStage") return ChallengeKind::pathStage;
    return ChallengeKind::streakDays;
}

ChallengeState challengeStateFromName(const std::string& name) {
    if (name == "won") return ChallengeState::won;
    if (name == "lost") return ChallengeState::lost;
    if (name == "declined") return ChallengeState::declined;
    return ChallengeState::active;
}

std::int64_t Challenge::daysRemaining(const QDateTime& now) const {
    const std::int64_t seconds = now.secsTo(endsAt);
    return seconds > 0 ? (seconds + 86'399) / 86'400 : 0;
}

Challenge Challenge::copyWith(std::int64_t newProgress, std::optional<ChallengeState> newState,
                              std::optional<std::int64_t> newPayout) const {
    Challenge out = *this;
    out.progress = newProgress;
    if (newState) out.state = *newState;
    if (newPayout) out.payout = *newPayout;
    return out;
}

Challenge Challenge::fromRow(const ChallengeRow& row) {
    return {row.id,     challengeKindFromName(row.kind),   row.target,   row.stake, row.startedAt,
            row.endsAt, challengeStateFromName(row.state), row.progress, row.payout};
}

std::vector<std::int64_t> ChallengeOffer::stakeOptions() const {
    std::vector<std::int64_t> options;
    for (std::int64_t stake = 0; stake <= maxStake; ++stake) options.push_back(stake);
    return options;
}

std::optional<ChallengeOffer> proposeChallenge(std::int64_t crystalBalance, std::int64_t streakDays,
                                               std::optional<std::int64_t> daysSinceLastStarted,
                                               bool hasCurrentPathStep) {
    if ((daysSinceLastStarted && *daysSinceLastStarted < 7) || crystalBalance < 0) return std::nullopt;
    if (streakDays >= 14) return ChallengeOffer{ChallengeKind::streakDays, 30, 30, 0};
    if (streakDays >= 7) return ChallengeOffer{ChallengeKind::streakDays, 14, 14, 0};
    if (streakDays >= 3) return ChallengeOffer{ChallengeKind::streakDays, 7, 7, 0};
    if (hasCurrentPathStep) return ChallengeOffer{ChallengeKind::pathStage, 1, 7, 0};
    return ChallengeOffer{ChallengeKind::planDays, 5, 7, 0};
}

std::int64_t challengeProgress(const Challenge& challenge, const ChallengeProgressInput& input) {
    std::int64_t value = 0;
    switch (challenge.kind) {
        case ChallengeKind::streakDays:
            value = input.streakDays;
            break;
        case ChallengeKind::planDays:
            value = input.planDaysCompleted;
            break;
        case ChallengeKind::pathStage:
            value = input.stageCompleted ? 1 : 0;
            break;
    }
    return std::clamp<std::int64_t>(value, 0, std::max<std::int64_t>(challenge.target, 0));
}

ChallengeState settleChallenge(const Challenge& challenge, const ChallengeProgressInput& input,
                               const QDateTime& now) {
    if (challenge.state != ChallengeState::active) return challenge.state;
    if (challengeProgress(challenge, input) >= challenge.target) return ChallengeState::won;
    return challenge.hasExpired(now) ? ChallengeState::lost : ChallengeState::active;
}

QFuture<std::optional<Challenge>> ChallengeService::activeChallenge() {
    return thenOn(library_->queryActiveChallenge("active", languageCode_, workspaceId_), challengeLoop(),
                  [](const std::optional<ChallengeRow>& row) {
                      return row ? std::optional<Challenge>(Challenge::fromRow(*row)) : std::nullopt;
                  });
}

QFuture<std::int64_t> ChallengeService::crystalBalance() {
    return thenOn(library_->queryRewardBalances(languageCode_, workspaceId_), challengeLoop(),
                  [](const std::map<std::string, std::int64_t>& balances) {
                      const auto it = balances.find(kCrystalAsset);
                      return it == balances.end() ? std::int64_t{0} : it->second;
                  });
}

QFuture<std::optional<ChallengeOffer>> ChallengeService::offer(std::int64_t streakDays,
                                                               bool hasCurrentPathStep,
                                                               const QDateTime& now) {
    using Offer = std::optional<ChallengeOffer>;
    return chainFuture(activeChallenge(), challengeLoop(), [=, this](const std::optional<Challenge>& active) {
        if (active) return QtFuture::makeReadyFuture(Offer{});
        return chainFuture(library_->queryRecentChallenges(languageCode_, workspaceId_), challengeLoop(),
                           [=, this](const std::vector<ChallengeRow>& recent) {
                               std::optional<std::int64_t> daysSince;
                               if (!recent.empty())
                                   daysSince = recent.front().startedAt.toUTC().secsTo(now.toUTC()) / 86'400;
                               return thenOn(crystalBalance(), challengeLoop(), [=](std::int64_t balance) {
                                   return proposeChallenge(balance, streakDays, daysSince,
                                                           hasCurrentPathStep);
                               });
                           });
    });
}

QFuture<std::optional<Challenge>> ChallengeService::accept(const QDateTime& now, const ChallengeOffer& offer,
                                                           std::int64_t requestedStake) {
    using Started = std::optional<Challenge>;
    const std::int64_t stake =
        std::clamp<std::int64_t>(requestedStake, 0, std::clamp<std::int64_t>(offer.maxStake, 0, 3));
    return chainFuture(activeChallenge(), challengeLoop(), [=, this](const std::optional<Challenge>& active) {
        if (active) return QtFuture::makeReadyFuture(Started{});
        return chainFuture(crystalBalance(), challengeLoop(), [=, this](std::int64_t balance) {
            if (balance < stake) return QtFuture::makeReadyFuture(Started{});
            const QDateTime start = now.toUTC();
            NewChallenge row{.endsAt = start.addSecs(std::int64_t{offer.durationDays} * 24 * 3600),
                             .kind = challengeKindName(offer.kind),
                             .l2Code = languageCode_,
                             .stake = stake,
                             .startedAt = start,
                             .state = "active",
                             .target = offer.target,
                             .workspaceId = workspaceId_};
            return chainFuture(
                library_->insertChallenge(row), challengeLoop(), [=, this](const ChallengeRow& stored) {
                    auto ledger =
                        std::make_shared<RewardLedger>(*library_, account_, languageCode_, workspaceId_);
                    return thenOn(ledger->spendChallengeStake(stored.id, start, stake), challengeLoop(),
                                  [ledger, stored](bool) { return Started(Challenge::fromRow(stored)); });
                });
        });
    });
}

QFuture<std::optional<ChallengeSettlement>> ChallengeService::refresh(const ChallengeProgressInput& input,
                                                                      const QDateTime& now) {
    using Settled = std::optional<ChallengeSettlement>;
    return chainFuture(activeChallenge(), challengeLoop(), [=, this](const std::optional<Challenge>& active) {
        if (!active) return QtFuture::makeReadyFuture(Settled{});
        const Challenge challenge = *active;
        const std::int64_t progress = challengeProgress(challenge, input);
        const ChallengeState state = settleChallenge(challenge, input, now);
        if (state == ChallengeState::active) {
            const Settled out = ChallengeSettlement{challenge.copyWith(progress), 0};
            if (progress == challenge.progress) return QtFuture::makeReadyFuture(out);
            return chainFuture(library_->updateChallengeProgress(challenge.id, now, progress),
                               challengeLoop(), [out] { return QtFuture::makeReadyFuture(out); });
        }
        const std::int64_t payout = state == ChallengeState::won ? challenge.potentialPayout() : 0;
        const Challenge settled = challenge.copyWith(progress, state, payout);
        return chainFuture(
            library_->settleChallengeRow(challenge.id, now, payout, progress, challengeStateName(state)),
            challengeLoop(), [=, this] {
                if (payout < 1) return QtFuture::makeReadyFuture(Settled(ChallengeSettlement{settled, 0}));
                auto ledger =
                    std::make_shared<RewardLedger>(*library_, account_, languageCode_, workspaceId_);
                return thenOn(ledger->grantChallengePayout(challenge.id, now, payout), challengeLoop(),
                              [ledger, settled, payout](bool written) {
                                  return Settled(ChallengeSettlement{settled, written ? payout : 0});
                              });
            });
    });
}

QFuture<ChallengePathFacts> readChallengePathFacts(ErrorLibrary& library, const std::string& languageCode,
                                                   const std::optional<std::string>& workspaceId,
                                                   const std::optional<QDateTime>& since) {
    QObject* loop = QCoreApplication::instance();
    ErrorLibrary* lib = &library;
    const QString language = QString::fromStdString(languageCode);
    return chainFuture(CurriculumProgressStore(library).resolvedLevelFor(language), loop, [=](QString level) {
        return chainFuture(
            CurriculumPlanResolver(*lib).resolve(language, level), loop,
            [=](ResolvedCurriculumPlan resolved) {
                ChallengePathFacts facts;
                if (!resolved.path) return QtFuture::makeReadyFuture(facts);
                facts.hasCurrentStep = resolved.path->currentStep().has_value();
                facts.stageCompleted = resolved.path->totalSteps() > 0 && !facts.hasCurrentStep;
                if (facts.stageCompleted || !since) return QtFuture::makeReadyFuture(facts);
                return thenOn(lib->queryRewardTransactions(languageCode, workspaceId), loop,
                              [facts, since](const std::vector<RewardTransactionRow>& lines) mutable {
                                  facts.stageCompleted =
                                      std::any_of(lines.begin(), lines.end(), [&](const auto& l) {
                                          return l.reason == "path_stage_completed" && l.createdAt >= *since;
                                      });
                                  return facts;
                              });
            });
    });
}

}  // namespace tarvello::app
