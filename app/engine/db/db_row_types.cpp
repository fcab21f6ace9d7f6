/*
 * Turns stored rows into the records the rest of the App reads: epoch milliseconds become UTC
 * times, integers become booleans, and texts become enumerations or JSON. Decoding is lenient for
 * enumerated texts, preferences and word lists, which fall back to a default or to absent, and
 * strict for payloads, which throw. The functions share no state and can be called in any order.
 */
#include "engine/db/db_row_types.hpp"

#include <QTimeZone>

#include <algorithm>
#include <cctype>

namespace tarvello::app {
namespace {

// Readers never fail on an enumerated text: anything outside the set reads as the fallback.
std::string oneOf(const std::string& text, std::initializer_list<const char*> set, const char* fallback) {
    // The comparison is exact and case-sensitive, so "High" reads as the fallback where "high" is
    // kept.
    for (const char* s : set)
        if (text == s) return text;
    return fallback;
}

// A NULL column stays absent and does not become the epoch; a stored 0 is a real time, the start
// of 1970.
std::optional<QDateTime> optionalTime(const std::optional<std::int64_t>& ms) {
    if (!ms) return std::nullopt;
    return utcFromMs(*ms);
}

}  // namespace

QDateTime utcFromMs(std::int64_t epochMs) {
    return QDateTime::fromMSecsSinceEpoch(epochMs, QTimeZone::utc());
}

// The inverse of utcFromMs. The result counts from the UTC epoch whatever time zone the argument
// carries.
std::int64_t msOf(const QDateTime& time) {
    return time.toMSecsSinceEpoch();
}

// These texts are in stored rows, so changing one makes existing rows read back as inProgress.
const char* storedText(ExerciseSessionStatus status) {
    switch (status) {
        case ExerciseSessionStatus::completed:
            return "completed";
        case ExerciseSessionStatus::abandoned:
            return "abandoned";
        case ExerciseSessionStatus::inProgress:
            break;
    }
    return "in_progress";
}

// Compares against storedText, so both directions share one spelling. A new status must be added
// to this list as well, or its text reads as inProgress.
ExerciseSessionStatus exerciseSessionStatusFromStored(const std::string& text) {
    for (auto s : {ExerciseSessionStatus::inProgress, ExerciseSessionStatus::completed,
                   ExerciseSessionStatus::abandoned})
        if (text == storedText(s)) return s;
    return ExerciseSessionStatus::inProgress;
}

std::vector<std::string> decodeTextList(const std::optional<std::string>& json) {
    // The character is taken as unsigned because isspace is undefined for negative values, which
    // UTF-8 bytes can be where char is signed.
    if (!json || std::all_of(json->begin(), json->end(), [](unsigned char c) { return std::isspace(c); }))
        return {};
    const nlohmann::json value = nlohmann::json::parse(*json, nullptr, /*allow_exceptions=*/false);
    // Without exceptions a failed parse gives a discarded value, which is not an array, so this
    // test covers bad JSON too.
    if (!value.is_array()) return {};
    std::vector<std::string> out;
    // Strings are taken without their quotes, other elements as JSON text: ["a", 1, null] gives
    // "a", "1" and "null".
    for (const auto& element : value)
        out.push_back(element.is_string() ? element.get<std::string>() : element.dump());
    return out;
}

JsonObject decodeObject(const std::string& json) {
    const nlohmann::json value = nlohmann::json::parse(json);
    // Text that is not JSON has already thrown a parse error above; this rejects valid JSON of
    // another kind, such as [1] or null.
    if (!value.is_object())
        throw nlohmann::json::type_error::create(302, "payload is not a JSON object", &value);
    return value.get<JsonObject>();
}

AppPreferenceRow toAppPreferenceRow(const AppPreference& row) {
    nlohmann::ordered_json value =
        nlohmann::ordered_json::parse(row.valueJson, nullptr, /*allow_exceptions=*/false);
    // The key is kept either way, so a caller can tell an unreadable preference from a missing
    // row.
    if (value.is_discarded() || value.is_null()) return {row.key, std::nullopt};
    return {row.key, std::move(value)};
}

UsageEventRow toUsageEventRow(const UsageEvent& row) {
    std::optional<JsonObject> payload;
    // Only NULL means no payload; an empty text is not JSON and throws.
    if (row.payloadJson) payload = decodeObject(*row.payloadJson);
    return {row.eventKind, utcFromMs(row.at), row.appVersion, std::move(payload), row.syncId};
}

// Never fails on bad text: an unknown status reads as inProgress and an unreadable word list as
// empty.
ExerciseSessionRow toExerciseSessionRow(const ExerciseSessionData& row) {
    return {row.id,
            exerciseSessionStatusFromStored(row.status),
            utcFromMs(row.startedAt),
            optionalTime(row.endedAt),
            row.workspaceId,
            row.l1Code,
            row.l2Code,
            row.plannedCount,
            row.doneCount,
            decodeTextList(row.wordListJson)};
}

ExerciseAttemptRow toExerciseAttemptRow(const ExerciseAttemptData& row) {
    std::optional<JsonObject> payload;
    if (row.payloadJson) payload = decodeObject(*row.payloadJson);
    return {row.target, row.expectedIpa, row.actualIpa, row.score, row.status, std::move(payload)};
}

// The values fill the record by position, so their order must match its fields; two swapped texts
// would still compile.
SkillEvidenceRow toSkillEvidenceRow(const SkillEvidenceData& row) {
    return {utcFromMs(row.at), oneOf(row.confidence, {"unavailable", "low", "usable", "high"}, "unavailable"),
            row.success != 0,  row.contextKey,
            row.sessionKey,    row.delayedCheck != 0};
}

// An unknown state reads as "unobserved", the lowest standing, so a bad text never counts as
// progress.
SkillStateRow toSkillStateRow(const SkillState& row) {
    return {row.skillId,
            row.workspaceId,
            row.l2Code,
            oneOf(row.state, {"unobserved", "introduced", "forming", "reliable", "stable"}, "unobserved"),
            row.refreshDue != 0,
            row.trustedSessions,
            row.trustedContexts,
            row.consecutiveMisses,
            optionalTime(row.lastTrustedAt),
            row.policyVersion};
}

RewardTransactionRow toRewardTransactionRow(const RewardTransaction& row) {
    return {row.workspaceId,         row.l2Code, row.assetId, row.amount, row.reason, row.sourceEventId,
            utcFromMs(row.createdAt)};
}

// Kind and state are passed on as stored, with no fallback for unknown texts.
ChallengeRow toChallengeRow(const ChallengeEntry& row) {
    return {row.id,
            row.kind,
            row.target,
            row.stake,
            row.progress,
            row.payout,
            row.state,
            utcFromMs(row.startedAt),
            utcFromMs(row.endsAt)};
}

EconomyLanguageStateRow toEconomyLanguageStateRow(const EconomyLanguageStateData& row) {
    return {row.accountId,       row.workspaceId,      row.l2Code,         row.shieldsOwned,
            row.shieldsEquipped, row.equippedSinceDay, row.equippedFrameId};
}

}  // namespace tarvello::app
