#pragma once
// What a finished exercise screen shows in place of its item: a headline, an optional line
// under it, the session's rewards in a strip and the screen's own rows.

#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "services/rewards/session_reward.hpp"
#include "widgets/tv_icons.hpp"

namespace tarvello::app {

class AppLocalizations;

struct PracticeReward {
    TvIcon icon = TvIcon::bolt;
    QString label;
    QString value;  // "+" and the amount
    QRgb colour = 0;
    bool operator==(const PracticeReward&) const = default;
};

// XP first when above 0 (bolt, "XP"), then crystals when above 0 (diamond, "Crystals").
std::vector<PracticeReward> practiceRewardsFor(const AppLocalizations& texts, std::int64_t crystals,
                                               std::int64_t points);
// The sums of the lines' "path_xp" and "crystal" amounts.
std::vector<PracticeReward> practiceRewardsFromLedger(const AppLocalizations& texts,
                                                      const std::vector<SessionRewardLine>& lines);

// A card with one column per reward, spaced evenly across the width.
class PracticeRewardStrip final : public QWidget {
  public:
    explicit PracticeRewardStrip(std::vector<PracticeReward> rewards, QWidget* parent = nullptr);
};

class PracticeSessionSummary final : public QWidget {
  public:
    struct Config {
        QString headline;
        std::optional<QString> subhead{};
        std::vector<QWidget*> rows{};  // the screen's; the summary takes them over
        std::vector<PracticeReward> rewards{};
        // The closing "Done" button, leaving the session without asking; none: no button.
        std::function<void()> onDone{};
    };
    explicit PracticeSessionSummary(Config config, QWidget* parent = nullptr);
    // The strip, or null when there are no rewards.
    PracticeRewardStrip* rewardStrip() const { return strip_; }

  private:
    PracticeRewardStrip* strip_ = nullptr;
};

}  // namespace tarvello::app
