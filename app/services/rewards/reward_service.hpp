#pragma once
// The reward ledger as the running App offers it: every call opens the active account's
// library, works through a ledger of the given language and workspace and closes the library
// on every path.

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "services/rewards/session_reward_recorder.hpp"

namespace tarvello::app {

class ActiveAccount;
class ErrorLibrary;
class RewardLedger;

class RewardService {
  public:
    using OpenLibrary = std::function<QFuture<std::shared_ptr<ErrorLibrary>>()>;
    // `account` is the App's one instance and outlives the service.
    RewardService(OpenLibrary open, const ActiveAccount& account)
        : open_(std::move(open)), account_(&account) {}

    // Fills the session lines a cut-off session cost (RewardLedger::reconcileSessionLines), then
    // the path lines the learner's completed steps have earned (each home load runs it).
    QFuture<void> reconcilePathProgress(const QString& languageCode,
                                        const std::optional<QString>& workspaceId,
                                        const QDateTime& time) const;
    // Settles equipped shields against missed days and gives the one free shield.
    QFuture<void> reconcileEconomy(const QString& languageCode,
                                   const std::optional<QString>& workspaceId) const;
    QFuture<std::map<std::string, std::int64_t>> balances(const QString& languageCode,
                                                          const std::optional<QString>& workspaceId) const;
    QFuture<bool> grantDailyPlan(const QString& languageCode, const std::optional<QString>& workspaceId,
                                 const QString& planDay, const QDateTime& time, std::int64_t planRowId) const;
    // What a finished session earned and what this call wrote.
    QFuture<SessionRewardReceipt> recordSession(const QString& languageCode,
                                                const std::optional<QString>& workspaceId,
                                                int dailyTargetMinutes, int creditedItems, int passedItems,
                                                int scoredItems, std::int64_t sessionRowId,
                                                const QDateTime& sessionStart, ExerciseTier tier) const;

  private:
    template <typename T>
    QFuture<T> withLedger(const QString& languageCode, const std::optional<QString>& workspaceId,
                          std::function<QFuture<T>(ErrorLibrary&, RewardLedger&)> use) const;

    OpenLibrary open_;
    const ActiveAccount* account_;
};

}  // namespace tarvello::app
