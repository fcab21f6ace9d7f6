/*
 * Builds one canonical text for a JSON or SQL value and hashes it with SHA-256, so that equal
 * content gets the same fingerprint whatever its key order or number type. The JSON and SQL
 * overloads share the same string and number writers, which is what makes a database row and a
 * JSON record comparable. The writers only append to the caller's buffer, and hashing happens
 * once, over the finished text. Beside this stand two fixed filters, the synced tables and the
 * allowed preference prefixes. Any change to the text format changes the fingerprints and makes
 * unchanged records look changed.
 */
#include "services/account/sync/learner_sync_record.hpp"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tarvello::app {
namespace {

// Scans first, so that text without special characters is copied in one piece and only the rest
// goes byte by byte. Bytes from 0x80 up pass through unchanged, which keeps UTF-8 text as it is.
void appendEscaped(std::string_view text, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    const bool plain = std::none_of(text.begin(), text.end(), [](char ch) {
        // Without the unsigned cast, a platform with signed char would see UTF-8 bytes as negative
        // and take them for control characters.
        return ch == '"' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20;
    });
    if (plain) {
        out.append(text);
        out.push_back('"');
        return;
    }
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[byte >> 4]);
                    out.push_back(kHex[byte & 0xf]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

template <class N>
void appendNumber(N value, std::string& out) {
    // 32 characters hold the longest 64-bit integer (20) and the longest shortest-form double
    // (24). The to_chars output does not depend on the locale, which keeps fingerprints equal
    // across devices.
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), ec == std::errc() ? end : buffer.data());
}

void appendDouble(double value, std::string& out) {
    // Whole values read like integers, so 2 and 2.0 from either side fingerprint alike.
    if (value == static_cast<double>(static_cast<std::int64_t>(value)) && std::abs(value) < 9.0e15) {
        // Negative zero also comes through here and is written as 0, like the integer.
        appendNumber(static_cast<std::int64_t>(value), out);
        return;
    }
    // Fractions get the shortest text that reads back as the same double, so 0.1 stays 0.1.
    appendNumber(value, out);
}

}  // namespace

const std::vector<std::string>& learnerSyncTables() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<std::string> tables{"captures",
                                                 "exercise_session",
                                                 "app_preferences",
                                                 "error_entries",
                                                 "drill_attempts",
                                                 "word_occurrences",
                                                 "word_repair_attempts",
                                                 "exercise_attempt",
                                                 "workout_plans",
                                                 "skill_evidence",
                                                 "skill_states",
                                                 "motivation_impressions",
                                                 "reward_transactions",
                                                 "challenges",
                                                 "economy_language_state",
                                                 "streak_protected_days"};
    return tables;
}

bool isLearnerSyncTable(std::string_view kind) {
    const auto& tables = learnerSyncTables();
    return std::find(tables.begin(), tables.end(), kind) != tables.end();
}

// Each prefix ends in a dot, so "kana_progress.x" passes while "kana_progress" and
// "kana_progress_old.x" do not.
bool syncPreferenceAllowed(std::string_view key) {
    // The size must match the list: a spare slot would hold an empty prefix, and every key starts
    // with that.
    static constexpr std::array<std::string_view, 9> kPrefixes{
        "curriculum_progress.",     "sound_mastery.",
        "kana_progress.",           "length_progress.",
        "pinyin_progress.",         "stress_progress.",
        "training.personal_words.", "settings.targetProficiencyLevel.",
        "learner_activity."};
    return std::any_of(kPrefixes.begin(), kPrefixes.end(),
                       [key](std::string_view prefix) { return key.starts_with(prefix); });
}

SyncJson LearnerSyncRecord::json() const {
    SyncJson out = SyncJson::object();
    // SyncJson keeps insertion order, so the order of these assignments is the order on the wire.
    out["kind"] = kind;
    out["syncId"] = syncId;
    out["revision"] = revision;
    out["deleted"] = deleted;
    out["payload"] = payload;
    return out;
}

void appendCanonicalJson(const SyncJson& value, std::string& out) {
    switch (value.type()) {
        case SyncJson::value_t::object: {
            // SyncJson objects keep insertion order, so the members must be sorted here. Sorting
            // pointers avoids copying whole subtrees. For example, {"b":1,"a":[2.0,true]} becomes
            // {"a":[2,true],"b":1}.
            std::vector<const std::pair<const std::string, SyncJson>*> entries;
            entries.reserve(value.size());
            for (const auto& entry : value.get_ref<const SyncJson::object_t&>()) entries.push_back(&entry);
            std::sort(entries.begin(), entries.end(),
                      [](const auto* a, const auto* b) { return a->first < b->first; });
            out.push_back('{');
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (i) out.push_back(',');
                appendEscaped(entries[i]->first, out);
                out.push_back(':');
                appendCanonicalJson(entries[i]->second, out);
            }
            out.push_back('}');
            return;
        }
        case SyncJson::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const SyncJson& element : value) {
                if (!first) out.push_back(',');
                first = false;
                appendCanonicalJson(element, out);
            }
            out.push_back(']');
            return;
        }
        case SyncJson::value_t::string:
            appendEscaped(value.get_ref<const std::string&>(), out);
            return;
        case SyncJson::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            return;
        case SyncJson::value_t::number_integer:
            appendNumber(value.get<std::int64_t>(), out);
            return;
        // Kept apart from the signed case, because values above the int64 maximum would not
        // survive a conversion to it.
        case SyncJson::value_t::number_unsigned:
            appendNumber(value.get<std::uint64_t>(), out);
            return;
        case SyncJson::value_t::number_float:
            appendDouble(value.get<double>(), out);
            return;
        // Null lands here, and so would a binary or discarded value.
        default:
            out += "null";
            return;
    }
}

// Gives the same text as the JSON overload for integers, doubles, strings and null. There is no
// boolean here: an SQL 1 is written as 1 but a JSON true as true, so their fingerprints differ.
void appendCanonicalJson(const SqlValue& value, std::string& out) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        appendNumber(*i, out);
    } else if (const auto* d = std::get_if<double>(&value)) {
        appendDouble(*d, out);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        appendEscaped(*s, out);
    } else {
        out += "null";
    }
}

std::string sha256Hex(std::string_view bytes) {
    // OpenSSL uses the processor's SHA instructions: a collection hashes every row twice.
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(2 * SHA256_DIGEST_LENGTH, '0');
    for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) {
        // Each byte becomes two digits, the high half first: 0xa7 gives "a7".
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0xf];
    }
    return out;
}

void appendCanonicalString(std::string_view text, std::string& out) {
    appendEscaped(text, out);
}

std::string syncFingerprint(const SyncJson& value) {
    std::string text;
    appendCanonicalJson(value, text);
    return sha256Hex(text);
}

// Writes the two-element array around the payload by hand, for example [{},true] for a deleted
// record with an empty payload. Deleting a record therefore changes its fingerprint even when the
// payload stays the same.
std::string syncRecordFingerprint(const SyncJson& payload, bool deleted) {
    std::string text = "[";
    appendCanonicalJson(payload, text);
    text += deleted ? ",true]" : ",false]";
    return sha256Hex(text);
}

// Keeps the SQL type, so the canonical text of the result equals that of the value passed in.
SyncJson jsonOfSql(const SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    return nullptr;
}

}  // namespace tarvello::app
