/*
 * Writes drill and word-repair attempts as JSON, debug text and hash values, and makes changed
 * copies of repair attempts. Text and hashes come from chained calls on RecordText and RecordHash,
 * one call per field, where the field's type picks the appendDebugText or hashOf overload. The
 * field lists are kept by hand, so a field added to a record is missing here until it is added,
 * although the defaulted equality compares it at once.
 */
#include "engine/takes/practice_records.hpp"

#include "engine/takes/take_records.hpp"

namespace tarvello::app {

// ordered_json keeps keys in the order they are first assigned, so moving a line here moves the
// key in the output.
nlohmann::ordered_json toJson(const DrillAttempt& a) {
    nlohmann::ordered_json out;
    out["id"] = optionalJson(a.id);
    out["phoneme"] = a.phoneme;
    out["startedAt"] = isoUtc(a.startedAt);
    out["score"] = optionalJson(a.score);
    out["sentenceText"] = a.sentenceText;
    out["audioPath"] = optionalJson(a.audioPath);
    out["captureId"] = optionalJson(a.captureId);
    return out;
}

nlohmann::ordered_json toJson(const WordRepairAttempt& a) {
    nlohmann::ordered_json out;
    out["id"] = optionalJson(a.id);
    out["sessionId"] = a.sessionId;
    out["workspaceId"] = optionalJson(a.workspaceId);
    out["l1Code"] = optionalJson(a.l1Code);
    out["l2Code"] = a.l2Code;
    out["token"] = a.token;
    out["expectedIpa"] = a.expectedIpa;
    out["actualIpaBefore"] = optionalJson(a.actualIpaBefore);
    out["analyzedActualIpa"] = optionalJson(a.analyzedActualIpa);
    out["sourceCaptureId"] = optionalJson(a.sourceCaptureId);
    out["sourceWordIndex"] = optionalJson(a.sourceWordIndex);
    out["sourceStartMs"] = optionalJson(a.sourceStartMs);
    out["sourceEndMs"] = optionalJson(a.sourceEndMs);
    out["entryPoint"] = std::string(valueName(a.entryPoint));
    out["attemptNumber"] = a.attemptNumber;
    // The status is named by wireText and the entry point by valueName, while the debug text names
    // both through the enums' own debugText.
    out["status"] = std::string(wireText(a.status));
    out["score"] = optionalJson(a.score);
    // Becomes an object with its keys in the map's sorted order, and {} when there are no scores.
    out["targetPhonemeScores"] = a.targetPhonemeScores;
    out["audioPath"] = optionalJson(a.audioPath);
    out["promptText"] = optionalJson(a.promptText);
    out["createdAt"] = isoUtc(a.createdAt);
    return out;
}

// Starts from a full copy, so fields that Changes does not name carry over. With id 7 and attempt
// number 0, withAttemptNumber(3) leaves the id out and gives id 7, number 3; withId(std::nullopt)
// passes an id that is given but empty, so the id is cleared and the number stays 0.
WordRepairAttempt WordRepairAttempt::copyWith(const Changes& changes) const {
    WordRepairAttempt a = *this;
    a.id = changes.id.valueOr(id);
    if (changes.attemptNumber) a.attemptNumber = *changes.attemptNumber;
    return a;
}

// The vector overload calls this for each element, so a repair attempt's text holds its alignments
// as nested records inside [ ].
void appendDebugText(std::string& out, const PhonemeAlignment& p) {
    out += RecordText("PhonemeAlignment")("wordIndex", p.wordIndex)("ipa", p.ipa)("startMs", p.startMs)(
               "endMs", p.endMs)("score", p.score)("scoreable", p.scoreable)("reason", p.reason)("label",
                                                                                                 p.label)
               .str();
}

// Reached through the vector overload when a repair attempt is hashed. hashCombine depends on
// order, so swapping two fields changes the result.
std::size_t hashOf(const PhonemeAlignment& p) {
    return RecordHash("PhonemeAlignment")(p.wordIndex)(p.ipa)(p.startMs)(p.endMs)(p.score)(p.scoreable)(
               p.reason)(p.label)
        .value();
}

// Absent optionals are written as null and strings without quotes, as in "DrillAttempt(id: null,
// phoneme: r, ...".
std::string debugText(const DrillAttempt& a) {
    return RecordText("DrillAttempt")("id", a.id)("phoneme", a.phoneme)("startedAt", a.startedAt)(
               "score", a.score)("sentenceText", a.sentenceText)("audioPath", a.audioPath)("captureId",
                                                                                           a.captureId)
        .str();
}

std::string debugText(const WordRepairAttempt& a) {
    return RecordText("WordRepairAttempt")("id", a.id)("sessionId", a.sessionId)(
               "workspaceId", a.workspaceId)("l1Code", a.l1Code)("l2Code", a.l2Code)("token", a.token)(
               "expectedIpa", a.expectedIpa)("actualIpaBefore", a.actualIpaBefore)(
               "analyzedActualIpa", a.analyzedActualIpa)("sourceCaptureId", a.sourceCaptureId)(
               "sourceWordIndex", a.sourceWordIndex)("sourceStartMs", a.sourceStartMs)(
               "sourceEndMs", a.sourceEndMs)("entryPoint", a.entryPoint)("attemptNumber", a.attemptNumber)(
               "status", a.status)("score", a.score)("targetPhonemeScores", a.targetPhonemeScores)(
               "phonemeAlignments", a.phonemeAlignments)("audioPath", a.audioPath)(
               "promptText", a.promptText)("createdAt", a.createdAt)
        .str();
}

}  // namespace tarvello::app

using namespace tarvello::app;

// Must use only fields that equality compares, or equal attempts could land in different buckets.
// Being noexcept, it ends the program if a field's hash throws.
std::size_t std::hash<DrillAttempt>::operator()(const DrillAttempt& a) const noexcept {
    return RecordHash("DrillAttempt")(a.id)(a.phoneme)(a.startedAt)(a.score)(a.sentenceText)(a.audioPath)(
               a.captureId)
        .value();
}

std::size_t std::hash<WordRepairAttempt>::operator()(const WordRepairAttempt& a) const noexcept {
    return RecordHash("WordRepairAttempt")(a.id)(a.sessionId)(a.workspaceId)(a.l1Code)(a.l2Code)(a.token)(
               a.expectedIpa)(a.actualIpaBefore)(a.analyzedActualIpa)(a.sourceCaptureId)(a.sourceWordIndex)(
               a.sourceStartMs)(a.sourceEndMs)(a.entryPoint)(a.attemptNumber)(a.status)(a.score)(
               a.targetPhonemeScores)(a.phonemeAlignments)(a.audioPath)(a.promptText)(a.createdAt)
        .value();
}
