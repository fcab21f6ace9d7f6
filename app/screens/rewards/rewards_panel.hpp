#pragma once

// The learner's wallet and shop for one practice language, in a modal sheet: the crystal
// balance and what it buys, the language's streak shields, the frames for the language card
// and the latest crystal lines. Every purchase and change of equipment goes through the
// economy service; the panel reloads itself after each of its own actions.

#include "screens/rewards/rewards_env.hpp"
#include "services/rewards/economy_service.hpp"
#include "widgets/context/context_sheet.hpp"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace tarvello::app {

class AppLocalizations;

// The sheet's placement: centred from 720 wide, at most 920 wide, at most 820 high.
ContextSheetPlacement rewardsSheetPlacement(int maxWidth = 920);
// Frame shop columns for the width it has: 3 from 600, 2 from 440, else 1.
int frameShopColumns(int width);
// "Enough for 4 shields · Ember in 3 more".
QString rewardsWhatItBuys(const AppLocalizations& texts, std::int64_t balance,
                          const std::set<std::string>& owned);
QString rewardsFrameName(const AppLocalizations& texts, const std::string& frameId);
// The crystal lines the panel lists: newest first, ten at most.
std::vector<RewardTransactionRow> rewardsPanelHistory(std::vector<RewardTransactionRow> lines);

class RewardsPanel final : public QWidget {
    Q_OBJECT
  public:
    RewardsPanel(RewardsEnvPtr env, QString languageCode, std::optional<QString> workspaceId,
                 QWidget* parent = nullptr);
    ~RewardsPanel() override;

    const std::optional<EconomyLanguageSnapshot>& snapshot() const { return snapshot_; }
    const std::vector<RewardTransactionRow>& history() const { return history_; }
    const std::optional<QString>& message() const { return message_; }
    bool busy() const { return busy_; }
    bool loadFailed() const { return loadFailed_; }
    // Finished loads, for tests and the benchmark to wait on.
    int loadsFinished() const { return loadsFinished_; }
    // Closes the sheet that holds the panel (the header's close button).
    std::function<void()> onClose;

  private:
    using Operation = std::function<QFuture<SpendAttempt>(EconomyService&)>;
    QFuture<void> reload();
    void run(Operation operation);
    void rebuild();
    QWidget* buildLoaded();
    QWidget* buildShieldCard(const AppLocalizations& texts);
    QWidget* buildHistory(const AppLocalizations& texts);

    RewardsEnvPtr env_;
    QString languageCode_;
    std::optional<QString> workspaceId_;
    std::optional<EconomyLanguageSnapshot> snapshot_;
    std::vector<RewardTransactionRow> history_;
    std::optional<QString> message_;
    bool busy_ = false;
    bool loadFailed_ = false;
    int loadsFinished_ = 0;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Opens the panel for the store's pair ("en-US" without a workspace when there is no store)
// over the window of `context`; completes when the sheet has closed.
QFuture<void> showRewardsPanel(QWidget* context, RewardsEnvPtr env);

}  // namespace tarvello::app
