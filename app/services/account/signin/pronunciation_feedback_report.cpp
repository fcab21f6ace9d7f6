#include "services/account/signin/pronunciation_feedback_report.hpp"

#include <QJsonDocument>
#include <QTimeZone>

namespace tarvello::app {

namespace {

struct FeedbackReasonRow {
    PronunciationFeedbackReason reason;
    const char* name;
    const char* wire;
    const char* label;
};

constexpr std::array<FeedbackReasonRow, 7> kFeedbackReasonRows = {{
    {PronunciationFeedbackReason::falsePositive, "falsePositive", "false_positive", "False positive"},
    {PronunciationFeedbackReason::closeSoundTooStrict, "closeSoundTooStrict", "close_sound_too_strict",
     "Close sound too strict"},
    {PronunciationFeedbackReason::wrongTargetIpa, "wrongTargetIpa", "wrong_target_ipa", "Wrong target IPA"},
    {PronunciationFeedbackReason::badWordSlice, "badWordSlice", "bad_word_slice", "Bad word slice"},
    {PronunciationFeedbackReason::wrongTranscript, "wrongTranscript", "wrong_transcript", "Wrong transcript"},
    {PronunciationFeedbackReason::recordingIssue, "recordingIssue", "recording_issue", "Recording issue"},
    {PronunciationFeedbackReason::other, "other", "other", "Other"},
}};

const FeedbackReasonRow& feedbackReasonRow(PronunciationFeedbackReason reason) {
    return kFeedbackReasonRows[static_cast<std::size_t>(reason)];
}

QString requiredReportText(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        throw PronunciationFeedbackReportError(std::string("feedback report: ") + key + " must be a text");
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> optionalReportText(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    if (!it->is_string())
        throw PronunciationFeedbackReportError(std::string("feedback report: ") + key + " must be a text");
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

const std::array<PronunciationFeedbackReason, 7>& pronunciationFeedbackReasons() {
    static const std::array<PronunciationFeedbackReason, 7> reasons = [] {
        std::array<PronunciationFeedbackReason, 7> out{};
        for (std::size_t i = 0; i < kFeedbackReasonRows.size(); ++i) out[i] = kFeedbackReasonRows[i].reason;
        return out;
    }();
    return reasons;
}

QString wireValue(PronunciationFeedbackReason reason) {
    return QString::fromLatin1(feedbackReasonRow(reason).wire);
}

QString feedbackReasonLabel(PronunciationFeedbackReason reason) {
    return QString::fromLatin1(feedbackReasonRow(reason).label);
}

std::string debugText(PronunciationFeedbackReason reason) {
    return std::string("PronunciationFeedbackReason.") + feedbackReasonRow(reason).name;
}

nlohmann::ordered_json PronunciationFeedbackReport::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["syncId"] = syncId.toStdString();
    j["createdAt"] = createdAt.toUTC().toString(Qt::ISODateWithMs).toStdString();
    j["appVersion"] = appVersion.toStdString();
    j["reason"] = reason.toStdString();
    j["word"] = word.toStdString();
    j["targetLanguage"] = targetLanguage.toStdString();
    j["l1Language"] = l1Language.toStdString();
    if (l1Level) j["l1Level"] = l1Level->toStdString();
    j["l2Level"] = l2Level.toStdString();
    nlohmann::ordered_json sounds = nlohmann::ordered_json::array();
    for (const auto& s : selectedSounds) sounds.push_back(s);
    j["selectedSounds"] = std::move(sounds);
    if (comment && !comment->trimmed().isEmpty()) j["comment"] = comment->trimmed().toStdString();
    j["payload"] = payload;
    return j;
}

QJsonObject PronunciationFeedbackReport::toJsonObject() const {
    return QJsonDocument::fromJson(QByteArray::fromStdString(toJson().dump())).object();
}

PronunciationFeedbackReport PronunciationFeedbackReport::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) throw PronunciationFeedbackReportError("feedback report: not an object");
    PronunciationFeedbackReport r;
    r.syncId = requiredReportText(json, "syncId");
    const QString created = requiredReportText(json, "createdAt");
    r.createdAt = QDateTime::fromString(created, Qt::ISODateWithMs);
    if (!r.createdAt.isValid())
        throw PronunciationFeedbackReportError("feedback report: createdAt is no time");
    r.createdAt = r.createdAt.toUTC();
    r.appVersion = requiredReportText(json, "appVersion");
    r.reason = requiredReportText(json, "reason");
    r.word = requiredReportText(json, "word");
    r.targetLanguage = requiredReportText(json, "targetLanguage");
    r.l1Language = requiredReportText(json, "l1Language");
    r.l1Level = optionalReportText(json, "l1Level");
    r.l2Level = requiredReportText(json, "l2Level");
    if (const auto it = json.find("selectedSounds"); it != json.end() && it->is_array())
        for (const auto& item : *it)
            if (item.is_object()) r.selectedSounds.push_back(item);
    r.comment = optionalReportText(json, "comment");
    const auto payload = json.find("payload");
    if (payload == json.end() || !payload->is_object())
        throw PronunciationFeedbackReportError("feedback report: payload must be an object");
    r.payload = *payload;
    return r;
}

}  // namespace tarvello::app
