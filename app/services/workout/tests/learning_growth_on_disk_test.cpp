// The weekly clarity read from a real database's quarter-hour slots of takes, as the home reads
// it, against the same estimate from every take of those twelve weeks.

#include <gtest/gtest.h>

#include "../../rewards/tests/rewards_on_disk.hpp"
#include "services/workout/learning_growth.hpp"
#include "util/account/active_account.hpp"

namespace tarvello::app {
namespace {

using testing::settle;

class ClarityOnDisk : public testing::RewardsOnDisk {
  protected:
    void addTake(double daysAgo, std::optional<std::int64_t> score) {
        Capture c;
        c.title = "take";
        c.startedAt = now_.addSecs(static_cast<qint64>(-daysAgo * 86400));
        c.durationS = 6.0;
        c.score = score;
        c.transcriptJson = "{}";
        c.workspaceId = "ws-1";
        c.l2Code = "en-US";
        settle(library_->addCapture(c));
    }
};

TEST_F(ClarityOnDisk, TheSlotsOfTheTakesGiveTheEstimateTheTakesGive) {
    // Several takes in one quarter hour, unscored ones, every week of the twelve, one too old.
    struct Take {
        double daysAgo;
        std::optional<std::int64_t> score;
    };
    const Take takes[] = {{0.1, 80},  {0.1, 61},  {0.1, std::nullopt}, {2.5, 90},  {8.2, 40},  {9.0, 44},
                          {15.5, 70}, {22.3, 55}, {29.1, 65},          {36.4, 30}, {43.2, 71}, {50.6, 20},
                          {57.1, 99}, {64.8, 15}, {71.3, 50},          {76.9, 52}, {77.2, 58}, {100.0, 100}};
    for (const Take& t : takes) addTake(t.daysAgo, t.score);
    const HomeDashboard board = settle(library_->queryHomeDashboard(
        ActiveAccount(), std::string("en-US"), std::string("ws-1"), HomeDashboardTakes::included));
    std::map<std::string, std::vector<Capture>> byDay;
    for (const CaptureDay& day : board.capturesByDay)
        byDay[day.day.date().toString(Qt::ISODate).toStdString()] = day.captures;
    const ClarityEstimate fromTakes = deriveClarityEstimate(std::nullopt, byDay, {}, now_);
    ASSERT_EQ(fromTakes.totalSamples, 16);  // the unscored take and the one of 100 days ago left out
    EXPECT_EQ(deriveClarityEstimate(std::nullopt, board.takeSlots, now_), fromTakes);

    // The board that leaves its takes out holds the same slots.
    const HomeDashboard slotsOnly = settle(library_->queryHomeDashboard(
        ActiveAccount(), std::string("en-US"), std::string("ws-1"), HomeDashboardTakes::leftOut));
    EXPECT_TRUE(slotsOnly.capturesByDay.empty());
    EXPECT_EQ(deriveClarityEstimate(std::nullopt, slotsOnly.takeSlots, now_), fromTakes);
}

}  // namespace
}  // namespace tarvello::app
