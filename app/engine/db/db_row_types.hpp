#pragma once

// Plain row records: the decoded values (JSON, times, enumerations) that the data access layer
// hands to the rest of the App, made from the stored row records.

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/db/rows.hpp"

namespace tarvello::app {

// Stored times are epoch milliseconds; read, they are UTC date-times.
QDateTime utcFromMs(std::int64_t epochMs);
std::int64_t msOf(const QDateTime& time);

// The state of a practice session, stored as "in_progress", "completed" or "abandoned".
enum class ExerciseSessionStatus { inProgress, completed, abandoned };
const char* storedText(ExerciseSessionStatus status);
// The first value whose stored text equals `text` exactly; any other text gives inProgress.
ExerciseSessionStatus exerciseSessionStatusFromStored(const std::string& text);

using JsonObject = std::map<std::string, nlohmann::json>;

struct AppPreferenceRow {
    std::string key;
    // Keeps the stored key order, so that a value read and written back is stored as it was.
    // Absent when value_json is not JSON, or is JSON null.
    std::optional<nlohmann::ordered_json> value;
    bool operator==(const AppPreferenceRow&) const = default;
};

struct UsageEventRow {
    std::string eventKind;
    QDateTime at;
    std::string appVersion;
    std::optional<JsonObject> payload;  // absent when payload_json is NULL
    std::string syncId;
    bool operator==(const UsageEventRow&) const = default;
};

struct ExerciseSessionRow {
    std::int64_t id = 0;
    ExerciseSessionStatus status = ExerciseSessionStatus::inProgress;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    std::optional<std::string> workspaceId;
    std::optional<std::string> l1Code;
    std::optional<std::string> l2Code;
    std::optional<std::int64_t> plannedCount;
    std::int64_t doneCount = 0;
    std::vector<std::string> words;
    bool operator==(const ExerciseSessionRow&) const = default;
};

struct ExerciseAttemptRow {
    std::optional<std::string> target;
    std::optional<std::string> expectedIpa;
    std::optional<std::string> actualIpa;
    std::optional<std::int64_t> score;
    std::string status;
    std::optional<JsonObject> payload;
    bool operator==(const ExerciseAttemptRow&) const = default;
};

struct SkillEvidenceRow {
    QDateTime at;
    std::string confidence;  // "unavailable", "low", "usable" or "high"
    bool success = false;
    std::string contextKey;
    std::string sessionKey;
    bool delayedCheck = false;
    bool operator==(const SkillEvidenceRow&) const = default;
};

struct SkillStateRow {
    std::string skillId;
    std::string workspaceId;
    std::string l2Code;
    std::string state;  // "unobserved", "introduced", "forming", "reliable" or "stable"
    bool refreshDue = false;
    std::int64_t trustedSessions = 0;
    std::int64_t trustedContexts = 0;
    std::int64_t consecutiveMisses = 0;
    std::optional<QDateTime> lastTrustedAt;
    std::int64_t policyVersion = 0;
    bool operator==(const SkillStateRow&) const = default;
};

struct RewardTransactionRow {
    std::optional<std::string> workspaceId;
    std::string l2Code;
    std::string assetId;
    std::int64_t amount = 0;  // negative for a spend
    std::string reason;
    std::string sourceEventId;
    QDateTime createdAt;
    bool operator==(const RewardTransactionRow&) const = default;
};

struct ChallengeRow {
    std::int64_t id = 0;
    std::string kind;  // "streakDays", "planDays", "pathStage"
    std::int64_t target = 0;
    std::int64_t stake = 0;
    std::int64_t progress = 0;
    std::int64_t payout = 0;
    std::string state;  // "active", then the settled state ("won", "lost"); the settlement time is not read
    QDateTime startedAt;
    QDateTime endsAt;
    bool operator==(const ChallengeRow&) const = default;
};

struct EconomyLanguageStateRow {
    std::string accountId;
    std::string workspaceId;
    std::string l2Code;
    std::int64_t shieldsOwned = 0;
    std::int64_t shieldsEquipped = 0;
    std::optional<std::string> equippedSinceDay;  // local "YYYY-MM-DD"
    std::optional<std::string> equippedFrameId;
    bool operator==(const EconomyLanguageStateRow&) const = default;
};

AppPreferenceRow toAppPreferenceRow(const AppPreference& row);
// Throws nlohmann::json errors when payload_json is not a JSON object.
UsageEventRow toUsageEventRow(const UsageEvent& row);
ExerciseSessionRow toExerciseSessionRow(const ExerciseSessionData& row);
// Throws nlohmann::json errors when payload_json is set but not a JSON object.
ExerciseAttemptRow toExerciseAttemptRow(const ExerciseAttemptData& row);
SkillEvidenceRow toSkillEvidenceRow(const SkillEvidenceData& row);
SkillStateRow toSkillStateRow(const SkillState& row);
RewardTransactionRow toRewardTransactionRow(const RewardTransaction& row);
ChallengeRow toChallengeRow(const ChallengeEntry& row);
EconomyLanguageStateRow toEconomyLanguageStateRow(const EconomyLanguageStateData& row);

// A JSON array text as its elements' text forms; anything else (NULL, blank, not JSON, not an array) is
// empty.
std::vector<std::string> decodeTextList(const std::optional<std::string>& json);
// A JSON object text as its members; throws when it is not one.
JsonObject decodeObject(const std::string& json);

}  // namespace tarvello::app
