#pragma once
// The record of the learner-data sync as it travels, the synced kinds, the preferences that
// travel, and the fingerprints by which the sync store tells a changed record from a sent one.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/db/sql_value.hpp"

namespace tarvello::app {

using SyncJson = nlohmann::ordered_json;

// The synced tables in collection order; a table's record kind is its name.
const std::vector<std::string>& learnerSyncTables();
bool isLearnerSyncTable(std::string_view kind);
inline constexpr const char* kPassageKind = "passage";
inline constexpr const char* kPassageFolderKind = "passage_folder";

// Of the app preferences only these travel, in both directions.
bool syncPreferenceAllowed(std::string_view key);

// One record to push: the fingerprint stays on the device; the rest is the wire form.
struct LearnerSyncRecord {
    std::string kind;
    std::string syncId;
    std::string fingerprint;
    std::int64_t revision = 0;
    bool deleted = false;
    SyncJson payload = SyncJson::object();

    // {kind, syncId, revision, deleted, payload}, in this order.
    SyncJson json() const;
    bool operator==(const LearnerSyncRecord&) const = default;
};

// Lower-case hexadecimal SHA-256 of the value's canonical compact JSON (object keys sorted,
// recursively; arrays in order).
std::string syncFingerprint(const SyncJson& value);
// The fingerprint of [payload, deleted].
std::string syncRecordFingerprint(const SyncJson& payload, bool deleted);
// The canonical JSON text behind fingerprints, appended to `out`.
void appendCanonicalJson(const SyncJson& value, std::string& out);
void appendCanonicalJson(const SqlValue& value, std::string& out);
void appendCanonicalString(std::string_view text, std::string& out);
std::string sha256Hex(std::string_view bytes);

SyncJson jsonOfSql(const SqlValue& value);

}  // namespace tarvello::app
