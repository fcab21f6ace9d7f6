#pragma once
// Rewards a finished practice session: reads the streak and today's practice, computes the
// session reward and writes it to the ledger, answering what was granted now.

#include <QDateTime>
#include <QFuture>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/rewards/session_reward.hpp"

namespace tarvello::app {

class Connection;

class ActiveAccount;
class ErrorLibrary;

struct SessionRewardReceipt {
    std::vector<SessionRewardLine> grantedLines;  // written by this call
    SessionReward reward;
    int streakDays = 0;
    bool firstSessionToday = false;
    int todayMinutes = 0;
    int dailyTargetMinutes = 0;
    bool operator==(const SessionRewardReceipt&) const = default;
};

// Whether this session is the one that reached today's goal: met with it, not before it.
bool sessionReachedDailyGoal(int dailyTargetMinutes, int todayMinutes, int sessionMinutes);

// Made per finished session; `library` and `account` stay the caller's and must outlive the call.
class SessionRewardRecorder {
  public:
    SessionRewardRecorder(ErrorLibrary& library, const ActiveAccount& account, std::string languageCode,
                          int dailyTargetMinutes, std::optional<std::string> workspaceId)
        : library_(&library),
          account_(&account),
          languageCode_(std::move(languageCode)),
          dailyTargetMinutes_(dailyTargetMinutes),
          workspaceId_(std::move(workspaceId)) {}

    // "Now" is the database's practice clock. Failed streak or activity reads reward as a first
    // session without a goal; a failed ledger write fails the future.
    // `withLines` runs in the transaction that writes the lines, before them (RewardLedger).
    QFuture<SessionRewardReceipt> recordWithReceipt(int creditedItems, int passedItems, int scoredItems,
                                                    std::int64_t sessionRowId, const QDateTime& sessionStart,
                                                    ExerciseTier tier,
                                                    std::function<void(Connection&)> withLines = {});

  private:
    ErrorLibrary* library_;
    const ActiveAccount* account_;
    std::string languageCode_;
    int dailyTargetMinutes_;
    std::optional<std::string> workspaceId_;
};

}  // namespace tarvello::app
