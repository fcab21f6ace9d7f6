#pragma once
// Data access of the learner's accepted challenges. Statements run on the database worker;
// results arrive on the caller's loop.

#include <QDateTime>
#include <QFuture>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/db/db_row_types.hpp"

namespace tarvello::app {

class AppDatabase;

// An accepted challenge to store.
struct NewChallenge {
    QDateTime endsAt{};
    std::string kind{};
    std::string l2Code{};
    std::int64_t stake = 0;
    QDateTime startedAt{};
    std::string state{};
    std::int64_t target = 0;
    std::optional<std::string> workspaceId{};
};

// The learner's challenges (challenges). A blank workspace id means none: the lists then see only
// challenges stored without a workspace. Offers, progress and outcomes are the rewards economy's.
class ChallengeDao {
  public:
    explicit ChallengeDao(AppDatabase& db) : db_(db) {}

    // The newest live challenge of the scope in `state`.
    QFuture<std::optional<ChallengeRow>> activeChallenge(const std::string& state, const std::string& l2Code,
                                                         const std::optional<std::string>& workspaceId);
    // The most recently started live challenge of the scope, whatever its state (at most one).
    QFuture<std::vector<ChallengeRow>> recentChallenges(const std::string& l2Code,
                                                        const std::optional<std::string>& workspaceId);
    QFuture<ChallengeRow> insertChallenge(const NewChallenge& challenge);
    // By id, whatever the state; an unknown id changes nothing.
    QFuture<void> updateProgress(std::int64_t id, const QDateTime& at, std::int64_t progress);
    QFuture<void> settle(std::int64_t id, const QDateTime& at, std::int64_t payout, std::int64_t progress,
                         const std::string& state);
    // Soft-deleted challenges included.
    QFuture<std::optional<std::string>> syncIdForId(std::int64_t id);

  private:
    AppDatabase& db_;
};

}  // namespace tarvello::app
