/*
 * Turns a finished activity into the JSON payload of its usage event and translates exercise tiers
 * to and from their payload names. Both directions of the translation walk the same table, so a
 * name written here can be read back.
 */
#include "services/activity/learner_activity.hpp"

#include <array>

namespace tarvello::app {

namespace {

constexpr std::array<std::pair<ExerciseTier, const char*>, 5> kExerciseTierNames{{
    {ExerciseTier::sound, "sound"},
    {ExerciseTier::syllable, "syllable"},
    {ExerciseTier::word, "word"},
    {ExerciseTier::phrase, "phrase"},
    {ExerciseTier::passage, "passage"},
}};

}  // namespace

const char* exerciseTierName(ExerciseTier tier) {
    for (const auto& [value, name] : kExerciseTierNames)
        if (value == tier) return name;
    // Reached only for a value outside the table. The reverse lookup has no such default: unknown
    // text gives no tier.
    return "passage";
}

std::optional<ExerciseTier> exerciseTierFromName(const std::string& name) {
    for (const auto& [value, text] : kExerciseTierNames)
        if (name == text) return value;
    return std::nullopt;
}

nlohmann::ordered_json LearnerActivity::toUsagePayload() const {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    // This key is present even without a source: a null string becomes JSON null, an empty one
    // stays "".
    p["source"] = source.isNull() ? nlohmann::ordered_json() : nlohmann::ordered_json(source.toStdString());
    p["seconds"] = seconds;
    p["items"] = items;
    p["items_passed"] = itemsPassed;
    p["items_scored"] = itemsScored;
    // Tests presence, not value, so an average score of 0 is still written.
    if (averageScore) p["average_score"] = *averageScore;
    if (workspaceId) p["workspace_id"] = workspaceId->toStdString();
    if (l2Code) p["l2_code"] = l2Code->toStdString();
    p["spoken_ms"] = spokenMs;
    p["tier"] = exerciseTierName(tier);
    if (!targets.isEmpty()) {
        auto list = nlohmann::ordered_json::array();
        for (const QString& t : targets) list.push_back(t.toStdString());
        p["targets"] = std::move(list);
    }
    p["activity_kind"] = activityKind.toStdString();
    p["completed"] = completed;
    if (savedTakes > 0) p["saved_takes"] = savedTakes;
    return p;
}

}  // namespace tarvello::app
