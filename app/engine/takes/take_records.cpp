/*
 * Turns the records of a saved take into JSON, one-line debug text and hash values, and holds the
 * copy and comparison code too long for the header. The JSON form writes times through isoUtc,
 * enumerations through wireText and absent values as null, so a key stays in place even when its
 * field is empty. The debug texts and hashes instead hand the raw fields to the RecordText and
 * RecordHash builders, one call per field, and end the chain with str() or value(). Field lists
 * are written by hand here, so a new field must be added to each list that should show, compare or
 * hash it.
 */
#include "engine/takes/take_records.hpp"

#include <tuple>

namespace tarvello::app {

// Converts to UTC before formatting, so a time held in local time gives the same text as the same
// instant in UTC. The epoch gives "1970-01-01T00:00:00.000Z"; an invalid time gives an empty
// string.
std::string isoUtc(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// The list of key and value pairs becomes a JSON object whose keys keep this order. transcriptJson
// goes in as a plain string, so its quotes are escaped when the object is dumped.
// fromAnotherDevice is not written.
nlohmann::ordered_json toJson(const Capture& c) {
    return {{"id", optionalJson(c.id)},
            {"title", c.title},
            {"startedAt", isoUtc(c.startedAt)},
            {"durationS", c.durationS},
            {"score", optionalJson(c.score)},
            {"audioPath", optionalJson(c.audioPath)},
            {"transcriptJson", c.transcriptJson},
            {"workspaceId", optionalJson(c.workspaceId)},
            {"l1Code", optionalJson(c.l1Code)},
            {"l2Code", optionalJson(c.l2Code)},
            {"captureMode", std::string(wireText(c.captureMode))},
            {"sourceMode", optionalJson(c.sourceMode)}};
}

// Unlike a take's transcriptJson, details is already a JSON value and nests as such, with its own
// key order kept.
nlohmann::ordered_json toJson(const ErrorEntry& e) {
    return {{"id", optionalJson(e.id)},
            {"kind", std::string(wireText(e.kind))},
            {"token", e.token},
            {"severity", e.severity},
            {"summary", e.summary},
            {"createdAt", isoUtc(e.createdAt)},
            {"captureId", optionalJson(e.captureId)},
            {"workspaceId", optionalJson(e.workspaceId)},
            {"l1Code", optionalJson(e.l1Code)},
            {"l2Code", optionalJson(e.l2Code)},
            {"captureMode", std::string(wireText(e.captureMode))},
            {"sourceMode", optionalJson(e.sourceMode)},
            {"grammarProvider", optionalJson(e.grammarProvider)},
            {"grammarConfidence", optionalJson(e.grammarConfidence)},
            {"targetNotationStamp", optionalJson(e.targetNotationStamp)},
            {"details", e.details}};
}

// Starts from a full copy, so fields that Changes does not name, fromAnotherDevice among them,
// carry over. id and score need two levels of absence: withId(std::nullopt) passes a given but
// empty id and clears it, while an omitted one falls back to the current value. A plain optional
// such as title can only replace, never clear.
Capture Capture::copyWith(const Changes& changes) const {
    Capture c = *this;
    c.id = changes.id.valueOr(id);
    if (changes.title) c.title = *changes.title;
    c.score = changes.score.valueOr(score);
    if (changes.transcriptJson) c.transcriptJson = *changes.transcriptJson;
    return c;
}

std::string debugText(const Capture& c) {
    return RecordText("Capture")("id", c.id)("title", c.title)("startedAt", c.startedAt)(
               "durationS", c.durationS)("score", c.score)("audioPath", c.audioPath)(
               "transcriptJson", c.transcriptJson)("workspaceId", c.workspaceId)("l1Code", c.l1Code)(
               "l2Code", c.l2Code)("captureMode", c.captureMode)("sourceMode", c.sourceMode)
        .str();
}

// The tied references are compared first, so the two sorted copies of details are built only when
// the other fields agree. Both lists must name the fields in the same order. Details {"a":1,"b":2}
// and {"b":2,"a":1} count as equal.
bool ErrorEntry::operator==(const ErrorEntry& o) const {
    // The details compare as JSON values: their sorted form ignores the order keys were set in.
    return std::tie(id, kind, token, severity, summary, createdAt, captureId, workspaceId, l1Code, l2Code,
                    captureMode, sourceMode, grammarProvider, grammarConfidence, targetNotationStamp) ==
               std::tie(o.id, o.kind, o.token, o.severity, o.summary, o.createdAt, o.captureId, o.workspaceId,
                        o.l1Code, o.l2Code, o.captureMode, o.sourceMode, o.grammarProvider,
                        o.grammarConfidence, o.targetNotationStamp) &&
           nlohmann::json(details) == nlohmann::json(o.details);
}

std::string debugText(const ErrorEntry& e) {
    return RecordText("ErrorEntry")("id", e.id)("kind", e.kind)("token", e.token)("severity", e.severity)(
               "summary", e.summary)("createdAt", e.createdAt)("captureId", e.captureId)(
               "workspaceId", e.workspaceId)("l1Code", e.l1Code)("l2Code", e.l2Code)(
               "captureMode", e.captureMode)("sourceMode", e.sourceMode)(
               "grammarProvider", e.grammarProvider)("grammarConfidence", e.grammarConfidence)(
               "targetNotationStamp", e.targetNotationStamp)("details", e.details)
        .str();
}

std::string debugText(const WordOccurrenceRow& r) {
    return RecordText("WordOccurrenceRow")("captureId", r.captureId)("wordIndex", r.wordIndex)(
               "token", r.token)("expectedIpa", r.expectedIpa)("actualIpa", r.actualIpa)("score", r.score)(
               "start", r.start)("end", r.end)("audioPath", r.audioPath)("failedPhonemes", r.failedPhonemes)(
               "captureStartedAt", r.captureStartedAt)("targetNotationStamp", r.targetNotationStamp)
        .str();
}

std::string debugText(const PersistedCaptureContext& c) {
    return RecordText("PersistedCaptureContext")("workspaceId", c.workspaceId)("l1Code", c.l1Code)(
               "l2Code", c.l2Code)("captureMode", c.captureMode)("sourceMode", c.sourceMode)(
               "intonationIntent", c.intonationIntent)("targetNotationStamp", c.targetNotationStamp)(
               "expectedText", c.expectedText)
        .str();
}

}  // namespace tarvello::app

using namespace tarvello::app;

// fromAnotherDevice counts in equality but not here: two takes that differ only in it share a hash
// yet stay separate keys. Equal takes must hash alike, so a field ignored by equality must not be
// added.
std::size_t std::hash<Capture>::operator()(const Capture& c) const noexcept {
    return RecordHash("Capture")(c.id)(c.title)(c.startedAt)(c.durationS)(c.score)(c.audioPath)(
               c.transcriptJson)(c.workspaceId)(c.l1Code)(c.l2Code)(c.captureMode)(c.sourceMode)
        .value();
}

std::size_t std::hash<ErrorEntry>::operator()(const ErrorEntry& e) const noexcept {
    return RecordHash("ErrorEntry")(e.id)(e.kind)(e.token)(e.severity)(e.summary)(e.createdAt)(e.captureId)(
               e.workspaceId)(e.l1Code)(e.l2Code)(e.captureMode)(e.sourceMode)(e.grammarProvider)(
               e.grammarConfidence)(e.targetNotationStamp)(e.details)
        .value();
}

// Covers the same fields as the defaulted equality, the list of failed phonemes included. As the
// function is noexcept, an exception thrown while hashing would end the program.
std::size_t std::hash<WordOccurrenceRow>::operator()(const WordOccurrenceRow& r) const noexcept {
    return RecordHash("WordOccurrenceRow")(r.captureId)(r.wordIndex)(r.token)(r.expectedIpa)(r.actualIpa)(
               r.score)(r.start)(r.end)(r.audioPath)(r.failedPhonemes)(r.captureStartedAt)(
               r.targetNotationStamp)
        .value();
}

std::size_t std::hash<PersistedCaptureContext>::operator()(const PersistedCaptureContext& c) const noexcept {
    return RecordHash("PersistedCaptureContext")(c.workspaceId)(c.l1Code)(c.l2Code)(c.captureMode)(
               c.sourceMode)(c.intonationIntent)(c.targetNotationStamp)(c.expectedText)
        .value();
}
