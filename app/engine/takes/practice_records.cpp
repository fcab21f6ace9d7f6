#include "engine/takes/practice_records.hpp"

#include "engine/takes/take_records.hpp"

namespace tarvello::app {
namespace {

const char* enumName(WordRepairEntryPoint point) {
    switch (point) {
        case WordRepairEntryPoint::wordHistory:
            return "wordHistory";
        case WordRepairEntryPoint::errorsWord:
            return "errorsWord";
        case WordRepairEntryPoint::wordCoach:
            break;
    }
    return "wordCoach";
}

}  // namespace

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
    out["entryPoint"] = enumName(a.entryPoint);
    out["attemptNumber"] = a.attemptNumber;
    out["status"] = std::string(wireText(a.status));
    out["score"] = optionalJson(a.score);
    out["targetPhonemeScores"] = a.targetPhonemeScores;
    out["audioPath"] = optionalJson(a.audioPath);
    out["promptText"] = optionalJson(a.promptText);
    out["createdAt"] = isoUtc(a.createdAt);
    return out;
}

}  // namespace tarvello::app
