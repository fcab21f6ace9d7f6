#pragma once
// The records asrd exchanges with engined over its daemon line protocol.

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::asrd {

// One recognised word; times in seconds, both present or both absent.
struct WordOut {
    std::string word;
    std::optional<double> start_s;
    std::optional<double> end_s;
    bool operator==(const WordOut&) const = default;
};

struct DaemonRequest {
    std::string req_id;
    std::optional<std::string> audio_path;
    std::optional<std::string> audio_b64;
    std::optional<std::string> language_code;
    std::optional<bool> detect_language;
    bool operator==(const DaemonRequest&) const = default;
};

namespace DaemonErrorCode {
inline constexpr std::string_view badRequest = "BAD_REQUEST";
inline constexpr std::string_view audioNotFound = "AUDIO_NOT_FOUND";
inline constexpr std::string_view audioDecode = "AUDIO_DECODE";
inline constexpr std::string_view runtime = "RUNTIME";
}  // namespace DaemonErrorCode

struct DaemonError {
    std::string code;
    std::string message;
    bool operator==(const DaemonError&) const = default;
};

struct DaemonResponse {
    std::string req_id;
    std::optional<std::string> text;
    std::optional<std::vector<WordOut>> words;
    std::optional<DaemonError> error;
    std::optional<bool> ready;
    std::optional<std::string> detected_language;
    std::optional<double> detected_language_prob;
    bool operator==(const DaemonResponse&) const = default;
};

struct TranscriptionOut {
    std::string text;
    std::vector<WordOut> words;
    bool operator==(const TranscriptionOut&) const = default;
};

enum class AsrdExitCode : int { badUsage = 1, modelNotFound = 2, audioNotFound = 3, runtime = 4 };

inline constexpr std::string_view kReadyReqId = "__supervisor_ready__";
inline constexpr std::string_view kStatusReqId = "__supervisor_status__";
// Written in place of any record that cannot be encoded.
inline constexpr std::string_view kFallbackLine =
    R"({"error":{"code":"RUNTIME","message":"json encode failed"}})";

nlohmann::json toJson(const WordOut& w);
nlohmann::json toJson(const DaemonError& e);
nlohmann::json toJson(const DaemonResponse& r);
nlohmann::json toJson(const TranscriptionOut& t);

// Throws RequestDecodeError with a description of what is wrong.
DaemonRequest daemonRequestFromJson(std::string_view text);

struct RequestDecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Compact JSON with sorted keys, or the fallback line when it cannot be encoded
// (for instance a text that is not valid UTF-8). No trailing newline.
std::string encodeLine(const nlohmann::json& record);

// {"req_id":"__supervisor_status__","stage":"<stage>"}: assembled as text, unescaped.
std::string statusLine(std::string_view stage);

}  // namespace tarvello::asrd
