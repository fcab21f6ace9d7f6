#pragma once

// The path XP of one target language in a sheet: the total with its way to the next
// milestone, the whole milestone ladder and the XP lines of the ledger, newest first.

#include "engine/db/db_row_types.hpp"
#include "screens/rewards/rewards_env.hpp"

#include <QFuture>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace tarvello::app {

class XpHistorySheet final : public QWidget {
    Q_OBJECT
  public:
    XpHistorySheet(RewardsEnvPtr env, QString languageCode, QWidget* parent = nullptr);
    ~XpHistorySheet() override;

    const std::optional<std::vector<RewardTransactionRow>>& rows() const { return rows_; }
    bool failed() const { return failed_; }
    bool expanded() const { return expanded_; }
    std::int64_t total() const;
    std::function<void()> onClose;

  private:
    void load();
    void rebuild();

    RewardsEnvPtr env_;
    QString languageCode_;
    std::optional<std::vector<RewardTransactionRow>> rows_;  // newest first
    bool failed_ = false;
    bool expanded_ = false;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Opens the sheet of `languageCode` over the window of `context`; completes when it closes.
QFuture<void> showXpHistorySheet(QWidget* context, RewardsEnvPtr env, const QString& languageCode);

}  // namespace tarvello::app
