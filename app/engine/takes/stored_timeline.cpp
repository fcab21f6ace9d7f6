#include "engine/takes/stored_timeline.hpp"

#include "data/prosody/records/json_reading.hpp"

namespace tarvello::app {
namespace {

std::optional<bool> readBool(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = jsonMember(object, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) throw JsonTypeError(QStringLiteral("%1 is not a boolean").arg(QLatin1String(key)));
    return v->get<bool>();
}

// One phoneme entry; none when it is not an object or has no non-negative word index.
std::optional<PhonemeAlignment> alignmentFrom(const nlohmann::json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const std::optional<int> index = readTruncatedInt(entry, "word_index");
    if (!index || *index < 0) return std::nullopt;
    PhonemeAlignment a;
    a.wordIndex = *index;
    a.ipa = readText(entry, "ipa").value_or(QString());
    a.startMs = readTruncatedInt(entry, "start_ms").value_or(0);
    a.endMs = readTruncatedInt(entry, "end_ms").value_or(0);
    a.score = readTruncatedInt(entry, "score_0_100");
    a.scoreable = readBool(entry, "scoreable").value_or(true);
    a.reason = readText(entry, "reason");
    a.label = readText(entry, "label");
    return a;
}

}  // namespace

QList<PhonemeAlignment> phonemeAlignmentsFromPersistedList(const nlohmann::json& value) {
    QList<PhonemeAlignment> out;
    if (!value.is_array()) return out;
    for (const auto& entry : value)
        if (auto a = alignmentFrom(entry)) out.append(*a);
    return out;
}

std::optional<StoredTimeline> storedTimelineFromJson(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    try {
        StoredTimeline t;
        t.source = readText(value, "source").value_or(QString());
        if (t.source.isEmpty()) return std::nullopt;
        const nlohmann::json* words = jsonMember(value, "words");
        if (words && words->is_array()) {
            for (const auto& w : *words) {
                if (!w.is_object()) continue;
                StoredTimelineWord word;
                word.wordIndex = readTruncatedInt(w, "word_index").value_or(0);
                word.word = readText(w, "word").value_or(QString());
                word.startMs = readTruncatedInt(w, "start_ms").value_or(0);
                word.endMs = readTruncatedInt(w, "end_ms").value_or(0);
                word.expectedIpa = readText(w, "expected_ipa").value_or(QString());
                word.actualIpa = readText(w, "actual_ipa");
                word.score = readTruncatedInt(w, "score_0_100");
                word.scoreable = readBool(w, "scoreable").value_or(true);
                word.reason = readText(w, "reason");
                t.words.append(word);
            }
        }
        const nlohmann::json* phonemes = jsonMember(value, "phonemes");
        if (phonemes && phonemes->is_array()) {
            for (const auto& p : *phonemes) {
                auto a = alignmentFrom(p);
                if (!a) continue;
                t.phonemes.append({readText(p, "word").value_or(QString()), *a});
            }
        }
        return t;
    } catch (const JsonTypeError&) {
        return std::nullopt;  // an unreadable timeline counts as none
    }
}

QList<PhonemeAlignment> alignmentsOfTimeline(const std::optional<StoredTimeline>& timeline) {
    QList<PhonemeAlignment> out;
    if (!timeline) return out;
    for (const auto& p : timeline->phonemes) out.append(p.alignment);
    return out;
}

}  // namespace tarvello::app
