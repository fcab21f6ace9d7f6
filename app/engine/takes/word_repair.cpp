#include "engine/takes/word_repair.hpp"

#include <algorithm>
#include <utility>

namespace tarvello::app {

InvalidArgumentError::InvalidArgumentError(std::string argumentName, std::string message)
    : std::invalid_argument("Invalid argument (" + argumentName + "): " + message),
      argumentName_(std::move(argumentName)),
      message_(std::move(message)) {}

WordRepairResult WordRepairResult::fromAttempts(const std::vector<WordRepairAttempt>& attempts,
                                                std::optional<WordRepairStatus> status) {
    if (attempts.empty()) throw InvalidArgumentError("attempts", "must not be empty");
    return {status.value_or(_resolveStatus(attempts))};
}

WordRepairStatus WordRepairResult::_resolveStatus(const std::vector<WordRepairAttempt>& attempts) {
    const auto any = [&](WordRepairStatus s) {
        return std::any_of(attempts.begin(), attempts.end(), [s](const auto& a) { return a.status == s; });
    };
    for (WordRepairStatus s :
         {WordRepairStatus::passed, WordRepairStatus::failed, WordRepairStatus::unscored})
        if (any(s)) return s;
    return WordRepairStatus::skipped;
}

std::optional<WordRepairAttempt> bestRepairTake(const std::vector<WordRepairAttempt>& attempts) {
    const WordRepairAttempt* best = nullptr;
    for (const auto& a : attempts) {
        const bool decided = a.status == WordRepairStatus::passed || a.status == WordRepairStatus::failed;
        if (!decided || !a.score) continue;
        const bool better =
            !best || (a.status == WordRepairStatus::passed && best->status == WordRepairStatus::failed) ||
            (a.status == best->status && *a.score > *best->score);
        if (better) best = &a;
    }
    if (!best) return std::nullopt;
    return *best;
}

}  // namespace tarvello::app
