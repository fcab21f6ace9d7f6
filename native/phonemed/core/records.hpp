#pragma once
// phonemed's protocol records, error codes, exit statuses and line encoding. Every line is compact JSON with
// the keys sorted; absent optional fields are left out.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tarvello::phonemed {

inline constexpr int64_t WAV2VEC2_FRAME_STRIDE = 320;
inline constexpr int64_t MODEL_SAMPLE_RATE = 16000;

inline constexpr const char* kFallbackLine = R"({"error":{"code":"RUNTIME","message":"json encode failed"}})";

enum class PhonemeDaemonErrorCode { badRequest, inputDecode, inference, runtime };
std::string codeText(PhonemeDaemonErrorCode code);

enum class PhonemedExitCode : int32_t { badUsage = 1, modelNotFound = 2, runtime = 4 };

struct DaemonRequest {
    std::string req_id;
    std::optional<std::string> input_values_b64;
    std::optional<int64_t> n_samples;
    bool operator==(const DaemonRequest&) const = default;
};

// Throws DecodeError with a description of what is wrong.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
DaemonRequest decodeRequest(const std::string& line);

struct DaemonError {
    std::string code;
    std::string message;
    bool operator==(const DaemonError&) const = default;
};

struct DaemonErrorOut {
    std::string req_id;
    DaemonError error;
    bool operator==(const DaemonErrorOut&) const = default;
};

struct DaemonReadyWindow {
    std::string label;
    int64_t samples = 0;
    std::string mlmodelc;
    bool operator==(const DaemonReadyWindow&) const = default;
};

struct DaemonReady {
    std::string req_id;
    bool ready = true;
    std::vector<std::string> vocab;
    int64_t vocab_size = 0;
    std::optional<int64_t> blank_token_id;
    std::optional<int64_t> pad_token_id;
    std::optional<std::string> word_delimiter_token;
    int64_t frame_stride = WAV2VEC2_FRAME_STRIDE;
    int64_t sample_rate = MODEL_SAMPLE_RATE;
    std::string model_path;
    std::optional<std::string> layout;
    std::optional<std::vector<DaemonReadyWindow>> windows;
    bool operator==(const DaemonReady&) const = default;
};

struct DaemonSuccess {
    std::string req_id;
    std::string ipa;
    std::string logits_b64;
    std::string logits_dtype = "float16";
    std::vector<int64_t> logits_shape;
    std::string predicted_ids_b64;
    std::string predicted_ids_dtype = "int32";
    double frame_rate = 0;
    int64_t vocab_size = 0;
    std::optional<std::string> window_label;
    std::optional<int64_t> padded_samples;
    bool operator==(const DaemonSuccess&) const = default;
};

nlohmann::json toJson(const DaemonErrorOut& r);
nlohmann::json toJson(const DaemonReady& r);
nlohmann::json toJson(const DaemonSuccess& r);

// The compact, key-sorted text of a record, or the fallback line when it cannot be encoded as UTF-8 JSON.
template <typename Record>
std::string encodeLine(const Record& record);
std::string encodeJsonLine(const nlohmann::json& value);

// {"req_id":"__supervisor_status__","stage":"<stage>"}, assembled as text.
std::string statusLine(const std::string& stage);

}  // namespace tarvello::phonemed

#include <nlohmann/json.hpp>

namespace tarvello::phonemed {
template <typename Record>
std::string encodeLine(const Record& record) {
    return encodeJsonLine(toJson(record));
}
}  // namespace tarvello::phonemed
