/*
 * Converts the workout plan and its blocks to stored JSON and back, and answers progress questions
 * from the plan and the set of finished block ids. Writing goes from plan to block and turns enum
 * values into names; reading goes from text to JSON to plan to block and looks the names up in the
 * same tables. Unknown enum names fall back to defaults, while a block without a text id, or a
 * wrongly typed minute count or optional text, throws WorkoutPlanFormatError and fails the whole
 * plan. A database row enters through TodayWorkout::fromRow, which relies on that entire reading
 * path.
 */
#include "services/workout/workout_plan.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace tarvello::app {

namespace {

// In these four tables the position of a name is the numeric value of its enumerator: nameOf
// indexes with the enum and planEnumByName casts the index back. A name moved or inserted without
// the same change in the enum would mislabel new plans and misread stored ones.
constexpr std::array kSituationNames{"firstDay",  "normal",    "caughtUp",
                                     "lowSignal", "voiceRest", "returnAfterAbsence"};
constexpr std::array kBlockKindNames{"wordReview", "pathStep", "reading", "freeSpeech", "exercise"};
constexpr std::array kBlockReasonNames{"dueReview",  "currentPathStep", "transferCheck", "habitPreservation",
                                       "signalSafe", "warmup",          "errorRepair",   "connectedSpeech"};
constexpr std::array kStepKindNames{"sounds", "minimalPairs", "passage", "checkpoint"};

// The first value whose name equals the text, in declaration order.
template <typename Enum, std::size_t N>
std::optional<Enum> planEnumByName(const std::array<const char*, N>& names, const std::string& text) {
    // The comparison is exact and case-sensitive. For "voiceRest" the loop stops at i = 4, which
    // casts to WorkoutSituation::voiceRest.
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i]) return static_cast<Enum>(i);
    return std::nullopt;
}

// A missing key, a non-text value and an unknown name all give none, so the caller's value_or
// decides the default. Nothing is thrown here, unlike in planIntOf and planTextOf.
template <typename Enum, std::size_t N>
std::optional<Enum> planEnumOfValue(const std::array<const char*, N>& names, const nlohmann::json& json,
                                    const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return planEnumByName<Enum>(names, it->get<std::string>());
}

// A stored whole number: a JSON number truncated toward zero; absent gives the fallback.
int planIntOf(const nlohmann::json& json, const char* key, int fallback) {
    const auto it = json.find(key);
    if (it == json.end()) return fallback;
    // Only an absent key takes the fallback; an explicit null is not a number and throws.
    if (!it->is_number())
        throw WorkoutPlanFormatError(std::string("workout plan: \"") + key + "\" is not a number");
    if (it->is_number_integer()) {
        const auto v = it->get<std::int64_t>();
        // The bounds are checked in 64 bits before narrowing: 3000000000 is above 2147483647 and
        // throws instead of wrapping to a negative int.
        if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
            throw WorkoutPlanFormatError(std::string("workout plan: \"") + key + "\" is out of range");
        return static_cast<int>(v);
    }
    // Truncation comes before the range check, so 2.9 gives 2, -2.9 gives -2 and 2147483647.5
    // still fits. The check must precede the cast, because converting a double outside the int
    // range is undefined behaviour.
    const double v = std::trunc(it->get<double>());
    if (!std::isfinite(v) || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        throw WorkoutPlanFormatError(std::string("workout plan: \"") + key + "\" is out of range");
    return static_cast<int>(v);
}

// Absent and null both mean none, empty text stays a present value, and any other type throws.
std::optional<QString> planTextOf(const nlohmann::json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    if (!it->is_string())
        throw WorkoutPlanFormatError(std::string("workout plan: \"") + key + "\" is not text");
    return QString::fromStdString(it->get<std::string>());
}

// The text form of a list element, as a stored list of phonemes may hold numbers.
QString planElementText(const nlohmann::json& v) {
    // Text is taken with get because dump would keep the JSON quotes; a number such as 5 becomes
    // "5".
    return QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump());
}

// An empty optional writes no key at all, which planTextOf reads back as none.
void putOptionalText(nlohmann::ordered_json& out, const char* key, const std::optional<QString>& value) {
    if (value) out[key] = value->toStdString();
}

}  // namespace

const char* nameOf(WorkoutSituation situation) {
    return kSituationNames[static_cast<std::size_t>(situation)];
}
const char* nameOf(WorkoutBlockKind kind) {
    return kBlockKindNames[static_cast<std::size_t>(kind)];
}
const char* nameOf(WorkoutBlockReason reason) {
    return kBlockReasonNames[static_cast<std::size_t>(reason)];
}
const char* nameOf(CurriculumStepKind kind) {
    return kStepKindNames[static_cast<std::size_t>(kind)];
}

QString debugText(WorkoutSituation situation) {
    return QStringLiteral("WorkoutSituation.") + QLatin1String(nameOf(situation));
}
QString debugText(WorkoutBlockKind kind) {
    return QStringLiteral("WorkoutBlockKind.") + QLatin1String(nameOf(kind));
}
QString debugText(WorkoutBlockReason reason) {
    return QStringLiteral("WorkoutBlockReason.") + QLatin1String(nameOf(reason));
}
// These names are kept apart from the stored ones: the wire form is "in_progress", so this text
// cannot be read back as a status.
QString debugText(WorkoutPlanStatus status) {
    static constexpr std::array names{"ready", "inProgress", "completed", "abandoned"};
    return QStringLiteral("WorkoutPlanStatus.") + QLatin1String(names[static_cast<std::size_t>(status)]);
}

// The ordered JSON type keeps keys in the order they are assigned, so equal blocks give identical
// text. The first five keys are written for every block, the others only when they hold something.
nlohmann::ordered_json WorkoutBlock::toJson() const {
    nlohmann::ordered_json out;
    out["id"] = id.toStdString();
    out["kind"] = nameOf(kind);
    out["reason"] = nameOf(reason);
    out["estimated_minutes"] = estimatedMinutes;
    out["counts_for_stability"] = countsForStability;
    putOptionalText(out, "curriculum_step_id", curriculumStepId);
    if (curriculumStepKind) out["curriculum_step_kind"] = nameOf(*curriculumStepKind);
    putOptionalText(out, "curriculum_scenario_id", curriculumScenarioId);
    if (curriculumScenarioRevision) out["curriculum_scenario_revision"] = *curriculumScenarioRevision;
    putOptionalText(out, "target_skill_id", targetSkillId);
    putOptionalText(out, "evidence_policy_id", evidencePolicyId);
    if (!targetPhonemes.isEmpty()) {
        auto list = nlohmann::ordered_json::array();
        for (const QString& p : targetPhonemes) list.push_back(p.toStdString());
        out["target_phonemes"] = std::move(list);
    }
    putOptionalText(out, "exercise_kind_id", exerciseKindId);
    return out;
}

// The id is the one required field, because progress is tracked by id; the other fields have a
// default or may stay empty.
WorkoutBlock WorkoutBlock::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw WorkoutPlanFormatError("workout plan: a block is not an object");
    const auto id = json.find("id");
    if (id == json.end() || !id->is_string())
        throw WorkoutPlanFormatError("workout plan: a block has no text id");
    WorkoutBlock b;
    b.id = QString::fromStdString(id->get<std::string>());
    b.kind =
        planEnumOfValue<WorkoutBlockKind>(kBlockKindNames, json, "kind").value_or(WorkoutBlockKind::reading);
    b.reason = planEnumOfValue<WorkoutBlockReason>(kBlockReasonNames, json, "reason")
                   .value_or(WorkoutBlockReason::warmup);
    b.estimatedMinutes = planIntOf(json, "estimated_minutes", 3);
    const auto counts = json.find("counts_for_stability");
    // The type test guards get<bool>, which throws on other types. Anything but a literal true
    // leaves the block out of skill evidence.
    b.countsForStability = counts != json.end() && counts->is_boolean() && counts->get<bool>();
    b.curriculumStepId = planTextOf(json, "curriculum_step_id");
    // A missing kind stays none, but an unknown name becomes sounds. The two differ later:
    // evidenceContextKey gives "path:legacy" for the first and "path:sounds" for the second.
    if (const auto kind = json.find("curriculum_step_kind"); kind != json.end() && kind->is_string())
        b.curriculumStepKind = planEnumByName<CurriculumStepKind>(kStepKindNames, kind->get<std::string>())
                                   .value_or(CurriculumStepKind::sounds);
    b.curriculumScenarioId = planTextOf(json, "curriculum_scenario_id");
    // A revision that is not a number is ignored rather than rejected, yet a number outside the
    // int range still throws in planIntOf. The fallback 0 is never used, since the key is known to
    // exist.
    if (const auto rev = json.find("curriculum_scenario_revision"); rev != json.end() && rev->is_number())
        b.curriculumScenarioRevision = planIntOf(json, "curriculum_scenario_revision", 0);
    b.targetSkillId = planTextOf(json, "target_skill_id");
    b.evidencePolicyId = planTextOf(json, "evidence_policy_id");
    if (const auto phonemes = json.find("target_phonemes"); phonemes != json.end() && phonemes->is_array())
        for (const auto& p : *phonemes) b.targetPhonemes.append(planElementText(p));
    b.exerciseKindId = planTextOf(json, "exercise_kind_id");
    return b;
}

// Skill evidence compares these strings, so changing one makes the same practice look like a new
// context. The word "legacy" stands in where a path or exercise block lacks its detail.
QString WorkoutBlock::evidenceContextKey() const {
    switch (kind) {
        case WorkoutBlockKind::pathStep:
            return QStringLiteral("path:") + (curriculumStepKind ? QLatin1String(nameOf(*curriculumStepKind))
                                                                 : QLatin1String("legacy"));
        case WorkoutBlockKind::exercise:
            return QStringLiteral("exercise:") + exerciseKindId.value_or(QStringLiteral("legacy"));
        default:
            return QLatin1String(nameOf(kind));
    }
}

int WorkoutPlan::totalEstimatedMinutes() const {
    int total = 0;
    for (const WorkoutBlock& b : blocks) total += b.estimatedMinutes;
    return total;
}

nlohmann::ordered_json WorkoutPlan::toJson() const {
    nlohmann::ordered_json out;
    out["situation"] = nameOf(situation);
    out["daily_budget_minutes"] = dailyBudgetMinutes;
    auto list = nlohmann::ordered_json::array();
    for (const WorkoutBlock& b : blocks) list.push_back(b.toJson());
    out["blocks"] = std::move(list);
    return out;
}

WorkoutPlan WorkoutPlan::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw WorkoutPlanFormatError("workout plan: not a JSON object");
    WorkoutPlan plan;
    plan.situation = planEnumOfValue<WorkoutSituation>(kSituationNames, json, "situation")
                         .value_or(WorkoutSituation::normal);
    plan.dailyBudgetMinutes = planIntOf(json, "daily_budget_minutes", 15);
    // Elements that are not objects are dropped before WorkoutBlock::fromJson could throw on them,
    // but an object without a text id still fails the whole plan. A missing list leaves a plan
    // without blocks.
    if (const auto blocks = json.find("blocks"); blocks != json.end() && blocks->is_array())
        for (const auto& b : *blocks)
            if (b.is_object()) plan.blocks.append(WorkoutBlock::fromJson(b));
    return plan;
}

WorkoutPlan WorkoutPlan::fromJsonText(const std::string& text) {
    nlohmann::json json;
    // Only the parsing is wrapped: it turns the library's exception into the one type callers
    // expect, while fromJson below raises that type itself.
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw WorkoutPlanFormatError(std::string("workout plan: the JSON does not decode: ") + e.what());
    }
    return fromJson(json);
}

// Ids in the done set that match no block have no effect, so only the plan's own blocks decide.
bool TodayWorkout::isComplete() const {
    if (plan.blocks.isEmpty()) return false;
    for (const WorkoutBlock& b : plan.blocks)
        if (!doneBlockIds.contains(b.id)) return false;
    return true;
}

// Sums estimates, not time spent: blocks of 3, 5 and 4 minutes with the first one done leave 9.
int TodayWorkout::remainingMinutes() const {
    int total = 0;
    for (const WorkoutBlock& b : plan.blocks)
        if (!doneBlockIds.contains(b.id)) total += b.estimatedMinutes;
    return total;
}

// Follows plan order, not completion order: if the second block was done first, the first one is
// still returned. None can mean a finished plan or one without blocks; isComplete tells them
// apart.
std::optional<WorkoutBlock> TodayWorkout::nextBlock() const {
    for (const WorkoutBlock& b : plan.blocks)
        if (!doneBlockIds.contains(b.id)) return b;
    return std::nullopt;
}

TodayWorkout TodayWorkout::fromRow(const WorkoutPlanRow& row) {
    TodayWorkout today;
    today.planRowId = row.id;
    today.dayKey = QString::fromStdString(row.day);
    today.plan = WorkoutPlan::fromJsonText(row.planJson);
    for (const std::string& id : row.doneBlockIds) today.doneBlockIds.insert(QString::fromStdString(id));
    today.activeSeconds = row.activeSeconds;
    // The status is taken from the row and not derived from the done ids, so it can still be in
    // progress when isComplete is true.
    today.status = row.status;
    return today;
}

}  // namespace tarvello::app
