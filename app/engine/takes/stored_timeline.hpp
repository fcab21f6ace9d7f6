#pragma once

// The review timeline and phoneme alignments as a stored take analysis holds them, read back
// for the word rows of the take.

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

#include "data/prosody/records/phoneme_alignment.hpp"
#include "data/prosody/records/review_timeline.hpp"

namespace tarvello::app {

// A stored timeline's words are review timeline words.
using StoredTimelineWord = ReviewTimelineWord;

struct StoredTimelinePhoneme {
    QString word;  // the word the phoneme claims to belong to
    PhonemeAlignment alignment;
    bool operator==(const StoredTimelinePhoneme&) const = default;
};

struct StoredTimeline {
    QString source;
    int durationMs = 0;
    int audioOffsetMs = 0;
    QList<StoredTimelineWord> words;
    QList<StoredTimelinePhoneme> phonemes;
    bool operator==(const StoredTimeline&) const = default;
};

// A "review_timeline" value: none unless it is an object with a non-empty "source" whose words
// and phonemes can be read.
std::optional<StoredTimeline> storedTimelineFromJson(const nlohmann::json& value);
QList<PhonemeAlignment> alignmentsOfTimeline(const std::optional<StoredTimeline>& timeline);

// The stored forms, keys in the order readers and peers expect; optional keys only when present.
nlohmann::ordered_json toJson(const StoredTimeline& timeline);
nlohmann::ordered_json phonemeAlignmentsToPersistedJson(const QList<PhonemeAlignment>& alignments);

// A "phoneme_alignments" value: entries that are not objects or lack a non-negative
// "word_index" are skipped; a member of the wrong type throws JsonTypeError.
QList<PhonemeAlignment> phonemeAlignmentsFromPersistedList(const nlohmann::json& value);

}  // namespace tarvello::app
