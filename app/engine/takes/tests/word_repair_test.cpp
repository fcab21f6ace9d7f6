/*
 * Checks how a repair session is summed up: which attempt is shown as the best and which status
 * the whole session gets. Sessions are built from short status and score pairs, and each table row
 * is one session with its expected outcome. An empty session has no best take but is an error when
 * a result is asked for.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/takes/word_repair.hpp"

namespace tarvello::app {
namespace {

using S = WordRepairStatus;

struct Try {
    S status;
    std::optional<std::int64_t> score;
};

// Attempts carry their position as id, so a case names the winner by index.
std::vector<WordRepairAttempt> session(const std::vector<Try>& tries) {
    std::vector<WordRepairAttempt> out;
    for (std::size_t i = 0; i < tries.size(); ++i) {
        WordRepairAttempt a;
        // Ids start at 0, so the first attempt is 0 and a best of 1 means the second one.
        a.id = static_cast<std::int64_t>(i);
        a.status = tries[i].status;
        a.score = tries[i].score;
        out.push_back(a);
    }
    return out;
}

TEST(BestRepairTake, PicksPassedOverFailedThenHigherScoreThenEarlier) {
    struct Case {
        const char* name;
        std::vector<Try> tries;
        std::optional<std::int64_t> best;
    };
    // In the first case the failed 95 loses to the passed 70 at index 1, and the equal 70 at index
    // 2 does not replace it, so the answer is 1.
    const std::vector<Case> cases = {
        {"passed beats a higher failed; tie keeps first",
         {{S::failed, 95}, {S::passed, 70}, {S::passed, 70}},
         1},
        {"failed never replaces passed", {{S::passed, 40}, {S::failed, 99}}, 0},
        {"higher passed replaces", {{S::passed, 70}, {S::passed, 90}, {S::passed, 85}}, 1},
        {"higher failed replaces", {{S::failed, 50}, {S::failed, 60}}, 1},
        {"equal failed keeps first", {{S::failed, 60}, {S::failed, 60}}, 0},
        {"unscored passed is ignored", {{S::passed, std::nullopt}, {S::failed, 40}}, 1},
        {"scored skipped and unscored are ignored",
         {{S::skipped, 100}, {S::unscored, 100}, {S::failed, 10}},
         2},
        {"nothing decided", {{S::skipped, std::nullopt}, {S::unscored, std::nullopt}}, std::nullopt},
        {"no attempts", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto best = bestRepairTake(session(c.tries));
        // Every attempt made by the helper has an id, so a none here can only mean that no attempt
        // won.
        EXPECT_EQ(best ? best->id : std::nullopt, c.best) << c.name;
    }
}

TEST(WordRepairResult, GivenStatusWinsElseTheAttemptsResolveIt) {
    struct Case {
        std::vector<S> statuses;
        std::optional<S> given;
        S expected;
    };
    // Without a given status the order is passed, failed, unscored, skipped: one unscored among
    // two skipped gives unscored. The last two cases show a given status winning in either
    // direction, even skipped over a passed attempt.
    const std::vector<Case> cases = {
        {{S::skipped, S::unscored, S::skipped}, std::nullopt, S::unscored},
        {{S::skipped}, std::nullopt, S::skipped},
        {{S::unscored, S::failed, S::skipped}, std::nullopt, S::failed},
        {{S::failed, S::unscored, S::passed}, std::nullopt, S::passed},
        {{S::passed}, S::skipped, S::skipped},
        {{S::failed, S::failed}, S::passed, S::passed},
    };
    for (const auto& c : cases) {
        std::vector<Try> tries;
        // Every attempt scores 50, so the score cannot be what decides the status.
        for (S s : c.statuses) tries.push_back({s, 50});
        EXPECT_EQ(WordRepairResult::fromAttempts(session(tries), c.given).status, c.expected)
            << "case with " << c.statuses.size() << " attempts";
    }
}

TEST(WordRepairResult, AnEmptySessionIsAnInvalidArgumentEvenWithAStatus) {
    // The second round gives a status, which would settle the result for a session with attempts,
    // yet the empty list must still throw.
    for (std::optional<S> given : {std::optional<S>(), std::optional<S>(S::passed)}) {
        try {
            WordRepairResult::fromAttempts({}, given);
            // ADD_FAILURE does not leave the test, so the other round still runs.
            ADD_FAILURE() << "no error for an empty list";
        } catch (const InvalidArgumentError& e) {
            EXPECT_EQ(e.argumentName(), "attempts");
            EXPECT_EQ(e.message(), "must not be empty");
            EXPECT_STREQ(e.what(), "Invalid argument (attempts): must not be empty");
        }
    }
}

}  // namespace
}  // namespace tarvello::app
