/*
 * Converts timelines between JSON and the record types, and moves their times. Reading goes
 * through reviewTimelineFromObject, which hands the list elements to the word and phoneme readers;
 * reviewTimelineFromJson puts a validity check around it. Writing uses the same keys, so what
 * toJson produces can be read back. The two transformations return a new timeline, leave their
 * argument alone and treat words and phonemes alike, which keeps both on one time axis.
 */
#include "data/prosody/records/review_timeline_json.hpp"

#include <cmath>
#include <limits>

#include "data/prosody/records/json_reading.hpp"

namespace tarvello::app {

namespace {

// Limits the result to the int range before the cast, since casting an out-of-range double to int
// is undefined. The comparisons are negated so that a value that compares false, NaN included,
// also takes a limit and never reaches the cast. 2.5 gives 3 and -2.5 gives -3.
int roundedMs(double value) {
    const double rounded = std::round(value);  // halves away from zero
    if (!(rounded < static_cast<double>(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    if (!(rounded > static_cast<double>(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

// An empty optional leaves its key out instead of writing null, and the readers turn the missing
// key back into an empty optional. QString needs its own branch because it is written as a
// std::string in UTF-8.
template <typename Row>
void putOptional(nlohmann::ordered_json& out, const char* key, const std::optional<Row>& value) {
    if (!value) return;
    if constexpr (std::is_same_v<Row, QString>) {
        out[key] = value->toStdString();
    } else {
        out[key] = *value;
    }
}

}  // namespace

ReviewTimelineWord reviewTimelineWordFromJson(const nlohmann::json& object) {
    ReviewTimelineWord word;
    word.wordIndex = readTruncatedInt(object, "word_index").value_or(0);
    word.word = readText(object, "word").value_or(QString());
    word.startMs = readTruncatedInt(object, "start_ms").value_or(0);
    word.endMs = readTruncatedInt(object, "end_ms").value_or(0);
    word.expectedIpa = readText(object, "expected_ipa").value_or(QString());
    // No value_or here or for score, reason and label: absent stays distinct from an empty text or
    // a score of 0.
    word.actualIpa = readText(object, "actual_ipa");
    word.score = readTruncatedInt(object, "score_0_100");
    word.scoreable = readBool(object, "scoreable").value_or(true);
    word.reason = readText(object, "reason");
    word.label = readText(object, "label");
    return word;
}

ReviewTimelinePhoneme reviewTimelinePhonemeFromJson(const nlohmann::json& object) {
    ReviewTimelinePhoneme phoneme;
    phoneme.wordIndex = readTruncatedInt(object, "word_index").value_or(0);
    phoneme.word = readText(object, "word").value_or(QString());
    phoneme.ipa = readText(object, "ipa").value_or(QString());
    phoneme.startMs = readTruncatedInt(object, "start_ms").value_or(0);
    phoneme.endMs = readTruncatedInt(object, "end_ms").value_or(0);
    phoneme.score = readTruncatedInt(object, "score_0_100");
    phoneme.scoreable = readBool(object, "scoreable").value_or(true);
    phoneme.reason = readText(object, "reason");
    phoneme.label = readText(object, "label");
    return phoneme;
}

ReviewTimeline reviewTimelineFromObject(const nlohmann::json& object) {
    ReviewTimeline timeline;
    timeline.source = readText(object, "source").value_or(QString());
    timeline.durationMs = readTruncatedInt(object, "duration_ms").value_or(0);
    timeline.audioOffsetMs = readTruncatedInt(object, "audio_offset_ms").value_or(0);
    // Without a list the loop is skipped and the timeline simply has no words. As elements can be
    // dropped, a position in the result may differ from the position in the JSON; wordIndex comes
    // from the element itself.
    if (const nlohmann::json* words = readList(object, "words")) {
        for (const nlohmann::json& element : *words) {
            if (element.is_object()) timeline.words.append(reviewTimelineWordFromJson(element));
        }
    }
    if (const nlohmann::json* phonemes = readList(object, "phonemes")) {
        for (const nlohmann::json& element : *phonemes) {
            if (element.is_object()) timeline.phonemes.append(reviewTimelinePhonemeFromJson(element));
        }
    }
    return timeline;
}

std::optional<ReviewTimeline> reviewTimelineFromJson(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    ReviewTimeline timeline = reviewTimelineFromObject(value);
    // reviewTimelineFromObject gives an empty source for a missing key, so this one test covers
    // both cases. A member of the wrong kind still throws and does not end up as nullopt.
    if (timeline.source.isEmpty()) return std::nullopt;
    return timeline;
}

nlohmann::ordered_json toJson(const ReviewTimelineWord& w) {
    nlohmann::ordered_json row;
    row["word_index"] = w.wordIndex;
    row["word"] = w.word.toStdString();
    row["start_ms"] = w.startMs;
    row["end_ms"] = w.endMs;
    row["expected_ipa"] = w.expectedIpa.toStdString();
    putOptional(row, "actual_ipa", w.actualIpa);
    putOptional(row, "score_0_100", w.score);
    row["scoreable"] = w.scoreable;
    putOptional(row, "reason", w.reason);
    putOptional(row, "label", w.label);
    return row;
}

nlohmann::ordered_json toJson(const ReviewTimeline& timeline) {
    nlohmann::ordered_json out;
    out["source"] = timeline.source.toStdString();
    out["duration_ms"] = timeline.durationMs;
    out["audio_offset_ms"] = timeline.audioOffsetMs;
    // Starts as an explicit array because a default-constructed value is null; a timeline without
    // words thus writes [] here, and likewise for phonemes.
    nlohmann::ordered_json words = nlohmann::ordered_json::array();
    for (const ReviewTimelineWord& w : timeline.words) words.push_back(toJson(w));
    out["words"] = std::move(words);
    nlohmann::ordered_json phonemes = nlohmann::ordered_json::array();
    for (const ReviewTimelinePhoneme& p : timeline.phonemes) {
        nlohmann::ordered_json row;
        row["word_index"] = p.wordIndex;
        row["word"] = p.word.toStdString();
        row["ipa"] = p.ipa.toStdString();
        row["start_ms"] = p.startMs;
        row["end_ms"] = p.endMs;
        putOptional(row, "score_0_100", p.score);
        row["scoreable"] = p.scoreable;
        putOptional(row, "reason", p.reason);
        putOptional(row, "label", p.label);
        phonemes.push_back(std::move(row));
    }
    out["phonemes"] = std::move(phonemes);
    return out;
}

ReviewTimeline timeScaled(const ReviewTimeline& timeline, double factor) {
    if (!std::isfinite(factor) || std::abs(factor - 1.0) < 0.0001) return timeline;
    // Each time is scaled from its own old value, so an end equal to the next start stays equal to
    // it. With factor 1.5, 333 becomes 499.5 and then 500 in both places.
    const auto scale = [factor](int ms) { return roundedMs(static_cast<double>(ms) * factor); };
    ReviewTimeline out = timeline;
    out.durationMs = scale(timeline.durationMs);
    out.audioOffsetMs = scale(timeline.audioOffsetMs);
    for (ReviewTimelineWord& w : out.words) {
        w.startMs = scale(w.startMs);
        w.endMs = scale(w.endMs);
    }
    for (ReviewTimelinePhoneme& p : out.phonemes) {
        p.startMs = scale(p.startMs);
        p.endMs = scale(p.endMs);
    }
    return out;
}

ReviewTimeline shifted(const ReviewTimeline& timeline, int offsetMs, int wordOffset) {
    if (offsetMs == 0 && wordOffset == 0) return timeline;
    ReviewTimeline out = timeline;
    // Adds to the earlier offset, so successive shifts accumulate. With offsetMs 1000 and
    // wordOffset 3, a word 0 at 200 to 450 becomes word 3 at 1200 to 1450.
    out.audioOffsetMs += offsetMs;
    for (ReviewTimelineWord& w : out.words) {
        w.wordIndex += wordOffset;
        w.startMs += offsetMs;
        w.endMs += offsetMs;
    }
    for (ReviewTimelinePhoneme& p : out.phonemes) {
        // Must be the same step as for the words, or the phonemes would point at other words.
        p.wordIndex += wordOffset;
        p.startMs += offsetMs;
        p.endMs += offsetMs;
    }
    return out;
}

}  // namespace tarvello::app
