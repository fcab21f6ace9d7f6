#include "services/rewards/reward_service.hpp"

#include <QCoreApplication>

#include "engine/dao/error_library.hpp"
#include "engine/dao/opened_library.hpp"
#include "services/rewards/economy_service.hpp"
#include "services/rewards/reward_ledger.hpp"
#include "util/account/active_account.hpp"
#include "util/core/future_chain.hpp"

namespace tarvello::app {
namespace {

std::optional<std::string> rewardWorkspaceOf(const std::optional<QString>& workspaceId) {
    return workspaceId ? std::optional<std::string>(workspaceId->toStdString()) : std::nullopt;
}

}  // namespace

template <typename T>
QFuture<T> RewardService::withLedger(const QString& languageCode, const std::optional<QString>& workspaceId,
                                     std::function<QFuture<T>(ErrorLibrary&, RewardLedger&)> use) const {
    return withOpenedLibrary<T>(
        open_, [use, account = account_->key().toStdString(), language = languageCode.toStdString(),
                workspace = rewardWorkspaceOf(workspaceId)](ErrorLibrary& library) {
            // The ledger lives until its work has answered.
            auto ledger = std::make_shared<RewardLedger>(library, account, language, workspace);
            return chainFuture(use(library, *ledger), QCoreApplication::instance(), [ledger](auto... result) {
                if constexpr (sizeof...(result) == 0)
                    return QtFuture::makeReadyFuture();
                else
                    return QtFuture::makeReadyFuture(result...);
            });
        });
}

QFuture<void> RewardService::reconcilePathProgress(const QString& languageCode,
                                                   const std::optional<QString>& workspaceId,
                                                   const QDateTime& time) const {
    return withLedger<void>(languageCode, workspaceId, [time](ErrorLibrary&, RewardLedger& ledger) {
        RewardLedger* kept = &ledger;  // alive until this chain answers
        return chainFuture(kept->reconcileSessionLines(), QCoreApplication::instance(),
                           [kept, time](int) { return kept->reconcilePathProgress(time); });
    });
}

QFuture<void> RewardService::reconcileEconomy(const QString& languageCode,
                                              const std::optional<QString>& workspaceId) const {
    const ActiveAccount* account = account_;
    return withOpenedLibrary<void>(
        open_, [account, language = languageCode.toStdString(),
                workspace = rewardWorkspaceOf(workspaceId)](ErrorLibrary& library) {
            auto economy = std::make_shared<EconomyService>(library, *account, language, workspace);
            return chainFuture(economy->reconcile(), QCoreApplication::instance(),
                               [economy] { return QtFuture::makeReadyFuture(); });
        });
}

QFuture<std::map<std::string, std::int64_t>> RewardService::balances(
    const QString& languageCode, const std::optional<QString>& workspaceId) const {
    return withLedger<std::map<std::string, std::int64_t>>(
        languageCode, workspaceId, [](ErrorLibrary&, RewardLedger& ledger) { return ledger.balances(); });
}

QFuture<bool> RewardService::grantDailyPlan(const QString& languageCode,
                                            const std::optional<QString>& workspaceId, const QString& planDay,
                                            const QDateTime& time, std::int64_t planRowId) const {
    return withLedger<bool>(
        languageCode, workspaceId,
        [day = planDay.toStdString(), time, planRowId](ErrorLibrary&, RewardLedger& ledger) {
            return ledger.grantDailyPlan(day, time, planRowId);
        });
}

QFuture<SessionRewardReceipt> RewardService::recordSession(
    const QString& languageCode, const std::optional<QString>& workspaceId, int dailyTargetMinutes,
    int creditedItems, int passedItems, int scoredItems, std::int64_t sessionRowId,
    const QDateTime& sessionStart, ExerciseTier tier) const {
    const ActiveAccount* account = account_;
    return withLedger<SessionRewardReceipt>(
        languageCode, workspaceId,
        [=, language = languageCode.toStdString(), workspace = rewardWorkspaceOf(workspaceId)](
            ErrorLibrary& library, RewardLedger&) {
            auto recorder = std::make_shared<SessionRewardRecorder>(library, *account, language,
                                                                    dailyTargetMinutes, workspace);
            return thenOn(recorder->recordWithReceipt(creditedItems, passedItems, scoredItems, sessionRowId,
                                                      sessionStart, tier),
                          QCoreApplication::instance(),
                          [recorder](const SessionRewardReceipt& receipt) { return receipt; });
        });
}

}  // namespace tarvello::app
