#include "engine/dao/phoneme_alignment_json.hpp"

#include "data/prosody/records/json_reading.hpp"

namespace tarvello::app {

nlohmann::ordered_json phonemeAlignmentsToPersistedJson(const std::vector<PhonemeAlignment>& alignments) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const PhonemeAlignment& a : alignments) {
        nlohmann::ordered_json o;
        o["word_index"] = a.wordIndex;
        o["ipa"] = a.ipa.toStdString();
        o["start_ms"] = a.startMs;
        o["end_ms"] = a.endMs;
        if (a.score) o["score_0_100"] = *a.score;
        o["scoreable"] = a.scoreable;
        if (a.reason) o["reason"] = a.reason->toStdString();
        if (a.label) o["label"] = a.label->toStdString();
        out.push_back(std::move(o));
    }
    return out;
}

std::vector<PhonemeAlignment> phonemeAlignmentsFromPersistedList(const nlohmann::json& value) {
    std::vector<PhonemeAlignment> out;
    if (!value.is_array()) return out;
    for (const nlohmann::json& entry : value) {
        if (!entry.is_object()) continue;
        const std::optional<int> wordIndex = readTruncatedInt(entry, "word_index");
        if (!wordIndex || *wordIndex < 0) continue;
        PhonemeAlignment a;
        a.wordIndex = *wordIndex;
        a.ipa = readText(entry, "ipa").value_or(QString());
        a.startMs = readTruncatedInt(entry, "start_ms").value_or(0);
        a.endMs = readTruncatedInt(entry, "end_ms").value_or(0);
        a.score = readTruncatedInt(entry, "score_0_100");
        if (const nlohmann::json* scoreable = jsonMember(entry, "scoreable")) {
            if (!scoreable->is_boolean())
                throw JsonTypeError(QStringLiteral("\"scoreable\" must be a boolean"));
            a.scoreable = scoreable->get<bool>();
        }
        a.reason = readText(entry, "reason");
        a.label = readText(entry, "label");
        out.push_back(std::move(a));
    }
    return out;
}

}  // namespace tarvello::app
