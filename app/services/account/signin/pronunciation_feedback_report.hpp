#pragma once
// A learner's report that the word coach judged a word wrongly: the sounds concerned, a
// reason, the learner's languages and levels, an optional comment and the diagnostic payload
// the word coach builds. Its JSON is what the feedback queue stores and the account server
// receives, keys in a fixed order.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvello::app {

enum class PronunciationFeedbackReason {
    falsePositive,
    closeSoundTooStrict,
    wrongTargetIpa,
    badWordSlice,
    wrongTranscript,
    recordingIssue,
    other
};

// The reasons in the form's order.
const std::array<PronunciationFeedbackReason, 7>& pronunciationFeedbackReasons();
// "false_positive", ...
QString wireValue(PronunciationFeedbackReason reason);
// "False positive", ...
QString feedbackReasonLabel(PronunciationFeedbackReason reason);
// "PronunciationFeedbackReason.falsePositive", ...
std::string debugText(PronunciationFeedbackReason reason);

// A stored report that cannot be read back: a required key is missing or of the wrong kind.
class PronunciationFeedbackReportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct PronunciationFeedbackReport {
    QString syncId;
    QDateTime createdAt;  // UTC
    QString appVersion;
    QString reason;  // wire value
    QString word;
    QString targetLanguage;
    QString l1Language;
    std::optional<QString> l1Level;
    QString l2Level;
    std::vector<nlohmann::ordered_json> selectedSounds;  // phoneme objects
    std::optional<QString> comment;                      // as typed; trimmed when written
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();

    bool operator==(const PronunciationFeedbackReport&) const = default;

    // Keys in the record's order; `l1Level` only when present, `comment` only when it is not
    // blank, trimmed.
    nlohmann::ordered_json toJson() const;
    // The same object for the queue (which keeps JSON text).
    QJsonObject toJsonObject() const;
    // The texts and the payload object must be there; `l1Level` and `comment` may be missing
    // or null; `selectedSounds` that is not a list reads as none, and its elements that are
    // not objects are dropped. Throws PronunciationFeedbackReportError.
    static PronunciationFeedbackReport fromJson(const nlohmann::ordered_json& json);
};

}  // namespace tarvello::app
