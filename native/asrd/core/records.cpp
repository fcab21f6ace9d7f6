#include "core/records.hpp"

namespace tarvello::asrd {
namespace {

using nlohmann::json;

// Optional request fields: absent or null mean absent; any other type is an error.
template <typename T>
std::optional<T> optionalField(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    bool typeOk = false;
    if constexpr (std::is_same_v<T, bool>) {
        typeOk = it->is_boolean();
    } else {
        typeOk = it->is_string();
    }
    if (!typeOk) {
        throw RequestDecodeError(std::string("field '") + key + "' has the wrong type (" + it->type_name() +
                                 ")");
    }
    return it->get<T>();
}

}  // namespace

json toJson(const WordOut& w) {
    json j = {{"word", w.word}};
    if (w.start_s) j["start_s"] = *w.start_s;
    if (w.end_s) j["end_s"] = *w.end_s;
    return j;
}

json toJson(const DaemonError& e) {
    return {{"code", e.code}, {"message", e.message}};
}

static json wordsJson(const std::vector<WordOut>& words) {
    json array = json::array();
    for (const auto& w : words) array.push_back(toJson(w));
    return array;
}

json toJson(const DaemonResponse& r) {
    json j = {{"req_id", r.req_id}};
    if (r.text) j["text"] = *r.text;
    if (r.words) j["words"] = wordsJson(*r.words);
    if (r.error) j["error"] = toJson(*r.error);
    if (r.ready) j["ready"] = *r.ready;
    if (r.detected_language) j["detected_language"] = *r.detected_language;
    if (r.detected_language_prob) j["detected_language_prob"] = *r.detected_language_prob;
    return j;
}

json toJson(const TranscriptionOut& t) {
    return {{"text", t.text}, {"words", wordsJson(t.words)}};
}

DaemonRequest daemonRequestFromJson(std::string_view text) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {
        throw RequestDecodeError(e.what());
    }
    if (!j.is_object()) throw RequestDecodeError(std::string("expected an object, found ") + j.type_name());
    auto id = j.find("req_id");
    if (id == j.end()) throw RequestDecodeError("field 'req_id' is missing");
    if (!id->is_string()) {
        throw RequestDecodeError(std::string("field 'req_id' has the wrong type (") + id->type_name() + ")");
    }
    DaemonRequest r;
    r.req_id = id->get<std::string>();
    r.audio_path = optionalField<std::string>(j, "audio_path");
    r.audio_b64 = optionalField<std::string>(j, "audio_b64");
    r.language_code = optionalField<std::string>(j, "language_code");
    r.detect_language = optionalField<bool>(j, "detect_language");
    return r;
}

std::string encodeLine(const json& record) {
    try {
        return record.dump();
    } catch (const json::exception&) {
        return std::string(kFallbackLine);
    }
}

std::string statusLine(std::string_view stage) {
    std::string line = R"({"req_id":")";
    line += kStatusReqId;
    line += R"(","stage":")";
    line += stage;
    line += "\"}";
    return line;
}

}  // namespace tarvello::asrd
