/*
 * Translates between JSON lines and the daemon's records. decodeRequest checks a line field by
 * field and throws DecodeError at the first problem; the toJson overloads build reply objects,
 * which encodeJsonLine turns into one line of text. Status lines skip the JSON library and are
 * assembled directly.
 */
#include "core/records.hpp"

#include <nlohmann/json.hpp>

namespace tarvello::phonemed {
namespace {

using nlohmann::json;

template <typename T>
void putOptional(json& j, const char* key, const std::optional<T>& value) {
    // Leaves the key out altogether instead of writing null.
    if (value) j[key] = *value;
}

std::string typeName(const json& v) {
    return v.type_name();
}

}  // namespace

std::string codeText(PhonemeDaemonErrorCode code) {
    switch (code) {
        case PhonemeDaemonErrorCode::badRequest:
            return "BAD_REQUEST";
        case PhonemeDaemonErrorCode::inputDecode:
            return "INPUT_DECODE";
        case PhonemeDaemonErrorCode::inference:
            return "INFERENCE";
        case PhonemeDaemonErrorCode::runtime:
            return "RUNTIME";
    }
    // Reached only by a value outside the enumerators, which is reported as a runtime error.
    return "RUNTIME";
}

// Only req_id is required. The other two fields may be missing or null and then stay empty, which
// leaves it to the caller to decide whether that is acceptable. Unknown keys are ignored.
DaemonRequest decodeRequest(const std::string& line) {
    json j;
    try {
        j = json::parse(line);
    } catch (const json::exception& e) {  // syntax, and numbers beyond the double range
        throw DecodeError(std::string("dataCorrupted: ") + e.what());
    }
    if (!j.is_object()) throw DecodeError("typeMismatch: expected an object, found " + typeName(j));
    DaemonRequest r;
    auto id = j.find("req_id");
    // A null id gets the same message as a missing one.
    if (id == j.end() || id->is_null()) throw DecodeError("keyNotFound: req_id");
    if (!id->is_string()) throw DecodeError("typeMismatch: req_id expected a string, found " + typeName(*id));
    r.req_id = id->get<std::string>();
    if (auto b64 = j.find("input_values_b64"); b64 != j.end() && !b64->is_null()) {
        if (!b64->is_string()) {
            throw DecodeError("typeMismatch: input_values_b64 expected a string, found " + typeName(*b64));
        }
        r.input_values_b64 = b64->get<std::string>();
    }
    if (auto n = j.find("n_samples"); n != j.end() && !n->is_null()) {
        // Whole numbers written as 5.0 are refused too, as the library stores them as floating
        // point.
        if (!n->is_number_integer()) {
            throw DecodeError("typeMismatch: n_samples expected an integer, found " + typeName(*n));
        }
        // The library keeps large positive integers as unsigned, and reading one as int64_t would
        // wrap: 9223372036854775808 would turn negative. The check has to come before get.
        if (n->is_number_unsigned() && n->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
            throw DecodeError("dataCorrupted: n_samples does not fit in a 64-bit integer");
        }
        r.n_samples = n->get<int64_t>();
    }
    return r;
}

json toJson(const DaemonErrorOut& r) {
    return {{"req_id", r.req_id}, {"error", {{"code", r.error.code}, {"message", r.error.message}}}};
}

json toJson(const DaemonReady& r) {
    json j = {{"req_id", r.req_id},
              {"ready", r.ready},
              {"vocab", r.vocab},
              {"vocab_size", r.vocab_size},
              {"frame_stride", r.frame_stride},
              {"sample_rate", r.sample_rate},
              {"model_path", r.model_path}};
    putOptional(j, "blank_token_id", r.blank_token_id);
    putOptional(j, "pad_token_id", r.pad_token_id);
    putOptional(j, "word_delimiter_token", r.word_delimiter_token);
    putOptional(j, "layout", r.layout);
    // An empty window list is still written, as []; only an unset one is left out.
    if (r.windows) {
        json windows = json::array();
        for (const DaemonReadyWindow& w : *r.windows) {
            windows.push_back({{"label", w.label}, {"samples", w.samples}, {"mlmodelc", w.mlmodelc}});
        }
        j["windows"] = std::move(windows);
    }
    return j;
}

json toJson(const DaemonSuccess& r) {
    json j = {{"req_id", r.req_id},
              {"ipa", r.ipa},
              {"logits_b64", r.logits_b64},
              {"logits_dtype", r.logits_dtype},
              {"logits_shape", r.logits_shape},
              {"predicted_ids_b64", r.predicted_ids_b64},
              {"predicted_ids_dtype", r.predicted_ids_dtype},
              {"frame_rate", r.frame_rate},
              {"vocab_size", r.vocab_size}};
    putOptional(j, "window_label", r.window_label);
    putOptional(j, "padded_samples", r.padded_samples);
    return j;
}

// Text without indentation holds no raw line break, because breaks inside strings are escaped, so
// one record stays one line. Invalid UTF-8 in a string makes dump throw, and the fixed fallback,
// which carries no req_id, goes out instead.
std::string encodeJsonLine(const json& value) {
    try {
        // nlohmann's object keeps its keys sorted; strict UTF-8 handling throws on invalid bytes.
        return value.dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const std::exception&) {
        return kFallbackLine;
    }
}

// The stage is inserted without escaping, so it must not contain quotes, backslashes or control
// characters. The engine's own stages, such as "loading", are plain words.
std::string statusLine(const std::string& stage) {
    return "{\"req_id\":\"__supervisor_status__\",\"stage\":\"" + stage + "\"}";
}

}  // namespace tarvello::phonemed
