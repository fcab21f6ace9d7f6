#pragma once
// Records of practice outside takes: sound-drill and word-repair attempts, exercise
// sessions and their numbered attempts.

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/prosody/records/phoneme_alignment.hpp"
#include "engine/takes/record_support.hpp"
#include "engine/takes/take_enums.hpp"

namespace tarvello::app {

// One recorded sentence of a sound drill. startedAt is UTC.
struct DrillAttempt {
    std::optional<std::int64_t> id;  // absent until stored
    std::string phoneme;
    QDateTime startedAt;
    std::optional<std::int64_t> score;
    std::string sentenceText;
    std::optional<std::string> audioPath;
    std::optional<std::int64_t> captureId;  // the take the drill came from

    bool operator==(const DrillAttempt&) const = default;
    DrillAttempt withId(std::optional<std::int64_t> newId) const {
        DrillAttempt a = *this;
        a.id = newId;
        return a;
    }
};
nlohmann::ordered_json toJson(const DrillAttempt& attempt);
std::string debugText(const DrillAttempt& attempt);

// One recorded attempt at repairing a word. createdAt is UTC.
struct WordRepairAttempt {
    std::optional<std::int64_t> id;  // absent until stored
    std::string sessionId;
    std::optional<std::string> workspaceId;
    std::optional<std::string> l1Code;
    std::string l2Code;
    std::string token;  // practice punctuation stripped
    std::string expectedIpa;
    std::optional<std::string> actualIpaBefore;    // heard in the source take
    std::optional<std::string> analyzedActualIpa;  // heard in this attempt
    std::optional<std::int64_t> sourceCaptureId;
    std::optional<std::int64_t> sourceWordIndex;
    std::optional<std::int64_t> sourceStartMs;
    std::optional<std::int64_t> sourceEndMs;
    WordRepairEntryPoint entryPoint = WordRepairEntryPoint::wordCoach;
    std::int64_t attemptNumber = 0;  // assigned when stored
    WordRepairStatus status = WordRepairStatus::unscored;
    std::optional<std::int64_t> score;
    std::map<std::string, std::int64_t> targetPhonemeScores;
    std::vector<PhonemeAlignment> phonemeAlignments;
    std::optional<std::string> audioPath;
    std::optional<std::string> promptText;
    QDateTime createdAt;

    // What copyWith replaces: an id given as none clears it; an attempt number left as none
    // keeps the current one.
    struct Changes {
        Omittable<std::optional<std::int64_t>> id{};
        std::optional<std::int64_t> attemptNumber{};
    };

    bool operator==(const WordRepairAttempt&) const = default;
    WordRepairAttempt copyWith(const Changes& changes) const;
    WordRepairAttempt withId(std::optional<std::int64_t> newId) const { return copyWith({.id = newId}); }
    WordRepairAttempt withAttemptNumber(std::int64_t number) const {
        return copyWith({.attemptNumber = number});
    }
};
// The debug map; the phoneme alignments are not in it.
nlohmann::ordered_json toJson(const WordRepairAttempt& attempt);
std::string debugText(const WordRepairAttempt& attempt);  // the alignments included

}  // namespace tarvello::app

template <>
struct std::hash<tarvello::app::DrillAttempt> {
    std::size_t operator()(const tarvello::app::DrillAttempt& attempt) const noexcept;
};
template <>
struct std::hash<tarvello::app::WordRepairAttempt> {
    std::size_t operator()(const tarvello::app::WordRepairAttempt& attempt) const noexcept;
};
