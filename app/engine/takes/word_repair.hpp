#pragma once
// Word repair: the seed a repair starts from, its attempts and the result they add up to.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/takes/practice_records.hpp"
#include "engine/takes/take_enums.hpp"

namespace tarvello::app {

// A call given an argument it cannot work with; nothing was done.
class InvalidArgumentError : public std::invalid_argument {
  public:
    InvalidArgumentError(std::string argumentName, std::string message);
    const std::string& argumentName() const { return argumentName_; }
    const std::string& message() const { return message_; }

  private:
    std::string argumentName_;
    std::string message_;
};

// What a word-repair session starts from.
struct WordRepairSeed {
    std::string word;  // as shown
    std::string expectedIpa;
    std::string l2Code;
    std::optional<std::string> l1Code;
    WordRepairEntryPoint entryPoint = WordRepairEntryPoint::wordCoach;
    std::optional<std::string> actualIpaBefore;  // heard in the source take
    std::vector<std::string> missedPhonemes;     // expected phonemes that did not match there
    std::optional<std::string> workspaceId;
    std::optional<std::int64_t> sourceCaptureId;
    std::optional<std::int64_t> sourceWordIndex;
    std::optional<std::chrono::milliseconds> sourceStart;
    std::optional<std::chrono::milliseconds> sourceEnd;
    std::optional<std::string> sourceAudioPath;  // replays the original slice
};

// The outcome of one word-repair session. A skipped session has no attempts and is built
// directly with status skipped.
struct WordRepairResult {
    WordRepairStatus status = WordRepairStatus::skipped;

    // `status` when given, else the status the attempts resolve to. Throws InvalidArgumentError
    // ("attempts", "must not be empty") for an empty list, status given or not.
    static WordRepairResult fromAttempts(const std::vector<WordRepairAttempt>& attempts,
                                         std::optional<WordRepairStatus> status = std::nullopt);
    // passed over failed over unscored over skipped.
    static WordRepairStatus _resolveStatus(const std::vector<WordRepairAttempt>& attempts);
};

// The best scored attempt of a session: a passed one beats a failed one, then the higher score,
// then the earlier attempt. Attempts without a score or with another status never qualify.
std::optional<WordRepairAttempt> bestRepairTake(const std::vector<WordRepairAttempt>& attempts);

}  // namespace tarvello::app
