/*
 * Converts review timelines and phoneme alignments to stored JSON and back. Both writers share
 * putScoring and both readers share alignmentFrom, so a phoneme has the same fields in either
 * place; a key changed on one side must change on the other. Reading skips entries of the wrong
 * shape, but a member of the wrong type raises JsonTypeError. That error leaves
 * phonemeAlignmentsFromPersistedList, whereas storedTimelineFromJson catches it and reports no
 * timeline.
 */
#include "engine/takes/stored_timeline.hpp"

#include "data/prosody/records/json_reading.hpp"
#include "data/prosody/records/review_timeline_json.hpp"

namespace tarvello::app {
namespace {

// One phoneme entry; none when it is not an object or has no non-negative word index.
std::optional<PhonemeAlignment> alignmentFrom(const nlohmann::json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const std::optional<int> index = readTruncatedInt(entry, "word_index");
    // Without a usable index the phoneme can't be tied to a word, so the entry is dropped. The
    // other members have a default or stay unset.
    if (!index || *index < 0) return std::nullopt;
    PhonemeAlignment a;
    a.wordIndex = *index;
    a.ipa = readText(entry, "ipa").value_or(QString());
    a.startMs = readTruncatedInt(entry, "start_ms").value_or(0);
    a.endMs = readTruncatedInt(entry, "end_ms").value_or(0);
    // Stays unset when missing, so an unscored phoneme remains distinct from one that scored 0.
    a.score = readTruncatedInt(entry, "score_0_100");
    // The writer always stores this key; the default applies to entries that lack it.
    a.scoreable = readBool(entry, "scoreable").value_or(true);
    a.reason = readText(entry, "reason");
    a.label = readText(entry, "label");
    return a;
}

using nlohmann::ordered_json;

// A missing value leaves no key at all, and readText then gives none again on the way back.
void putOptional(ordered_json& out, const char* key, const std::optional<QString>& v) {
    if (v) out[key] = v->toStdString();
}

// The keys after the times, shared by persisted alignments and timeline phonemes.
void putScoring(ordered_json& out, const std::optional<int>& score, bool scoreable,
                const std::optional<QString>& reason, const std::optional<QString>& label) {
    // Tests presence, not value, so a score of 0 is still written.
    if (score) out["score_0_100"] = *score;
    out["scoreable"] = scoreable;
    putOptional(out, "reason", reason);
    putOptional(out, "label", label);
}

}  // namespace

ordered_json phonemeAlignmentsToPersistedJson(const QList<PhonemeAlignment>& alignments) {
    ordered_json out = ordered_json::array();
    for (const PhonemeAlignment& a : alignments) {
        ordered_json j;
        j["word_index"] = a.wordIndex;
        j["ipa"] = a.ipa.toStdString();
        j["start_ms"] = a.startMs;
        j["end_ms"] = a.endMs;
        putScoring(j, a.score, a.scoreable, a.reason, a.label);
        out.push_back(std::move(j));
    }
    return out;
}

// Phonemes carry the same keys as persisted alignments, plus "word" between the index and the IPA.
// "words" and "phonemes" are written even when empty.
ordered_json toJson(const StoredTimeline& t) {
    ordered_json words = ordered_json::array();
    for (const StoredTimelineWord& w : t.words) words.push_back(app::toJson(w));
    ordered_json phonemes = ordered_json::array();
    for (const StoredTimelinePhoneme& p : t.phonemes) {
        ordered_json j;
        j["word_index"] = p.alignment.wordIndex;
        j["word"] = p.word.toStdString();
        j["ipa"] = p.alignment.ipa.toStdString();
        j["start_ms"] = p.alignment.startMs;
        j["end_ms"] = p.alignment.endMs;
        putScoring(j, p.alignment.score, p.alignment.scoreable, p.alignment.reason, p.alignment.label);
        phonemes.push_back(std::move(j));
    }
    ordered_json out;
    out["source"] = t.source.toStdString();
    out["duration_ms"] = t.durationMs;
    out["audio_offset_ms"] = t.audioOffsetMs;
    out["words"] = std::move(words);
    out["phonemes"] = std::move(phonemes);
    return out;
}

// Anything but an array gives an empty list. One entry with a wrongly typed member ends the whole
// read with an exception, so a caller must be ready to catch it.
QList<PhonemeAlignment> phonemeAlignmentsFromPersistedList(const nlohmann::json& value) {
    QList<PhonemeAlignment> out;
    if (!value.is_array()) return out;
    for (const auto& entry : value)
        if (auto a = alignmentFrom(entry)) out.append(*a);
    return out;
}

std::optional<StoredTimeline> storedTimelineFromJson(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    // The try spans the whole read, so a type error in the last phoneme discards everything read
    // before it; a caller never gets half a timeline.
    try {
        StoredTimeline t;
        t.source = readText(value, "source").value_or(QString());
        if (t.source.isEmpty()) return std::nullopt;
        t.durationMs = readTruncatedInt(value, "duration_ms").value_or(0);
        t.audioOffsetMs = readTruncatedInt(value, "audio_offset_ms").value_or(0);
        // A missing or non-array "words" leaves the list empty and the timeline still counts; the
        // same holds for "phonemes".
        const nlohmann::json* words = jsonMember(value, "words");
        if (words && words->is_array()) {
            for (const auto& w : *words) {
                if (!w.is_object()) continue;
                t.words.append(reviewTimelineWordFromJson(w));
            }
        }
        const nlohmann::json* phonemes = jsonMember(value, "phonemes");
        if (phonemes && phonemes->is_array()) {
            for (const auto& p : *phonemes) {
                auto a = alignmentFrom(p);
                if (!a) continue;
                // The braces fill StoredTimelinePhoneme in declaration order: the word text, then
                // the alignment.
                t.phonemes.append({readText(p, "word").value_or(QString()), *a});
            }
        }
        return t;
    } catch (const JsonTypeError&) {
        return std::nullopt;  // an unreadable timeline counts as none
    }
}

// Drops the word texts and keeps the order. No timeline and a timeline without phonemes both give
// an empty list.
QList<PhonemeAlignment> alignmentsOfTimeline(const std::optional<StoredTimeline>& timeline) {
    QList<PhonemeAlignment> out;
    if (!timeline) return out;
    for (const auto& p : timeline->phonemes) out.append(p.alignment);
    return out;
}

}  // namespace tarvello::app
