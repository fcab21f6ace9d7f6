#include "engine/dao/practice_records.hpp"

#include "engine/takes/take_records.hpp"

namespace tarvello::app {
namespace {

template <class T>
nlohmann::ordered_json orNull(const std::optional<T>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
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

}  // namespace tarvello::app
