#include "engine/takes/practice_records.hpp"

#include "engine/takes/take_records.hpp"

namespace tarvello::app {
namespace {

template <class T>
nlohmann::ordered_json orNull(const std::optional<T>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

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
    out["id"] = orNull(a.id);
    out["phoneme"] = a.phoneme;
    out["startedAt"] = isoUtc(a.startedAt);
    out["score"] = orNull(a.score);
    out["sentenceText"] = a.sentenceText;
    out["audioPath"] = orNull(a.audioPath);
    out["captureId"] = orNull(a.captureId);
    return out;
}

nlohmann::ordered_json toJson(const WordRepairAttempt& a) {
    nlohmann::ordered_json out;
    out["id"] = orNull(a.id);
    out["sessionId"] = a.sessionId;
    out["workspaceId"] = orNull(a.workspaceId);
    out["l1Code"] = orNull(a.l1Code);
    out["l2Code"] = a.l2Code;
    out["token"] = a.token;
    out["expectedIpa"] = a.expectedIpa;
    out["actualIpaBefore"] = orNull(a.actualIpaBefore);
    out["analyzedActualIpa"] = orNull(a.analyzedActualIpa);
    out["sourceCaptureId"] = orNull(a.sourceCaptureId);
    out["sourceWordIndex"] = orNull(a.sourceWordIndex);
    out["sourceStartMs"] = orNull(a.sourceStartMs);
    out["sourceEndMs"] = orNull(a.sourceEndMs);
    out["entryPoint"] = enumName(a.entryPoint);
    out["attemptNumber"] = a.attemptNumber;
    out["status"] = std::string(wireText(a.status));
    out["score"] = orNull(a.score);
    out["targetPhonemeScores"] = a.targetPhonemeScores;
    out["audioPath"] = orNull(a.audioPath);
    out["promptText"] = orNull(a.promptText);
    out["createdAt"] = isoUtc(a.createdAt);
    return out;
}

}  // namespace tarvello::app
