#include "engine/takes/take_records.hpp"

namespace tarvello::app {

std::string isoUtc(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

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

}  // namespace tarvello::app
