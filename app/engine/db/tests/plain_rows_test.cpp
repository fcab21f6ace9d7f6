/*
 * Hands stored row structs to the conversion functions and checks the typed rows that come out,
 * without a database. Two policies meet here: preferences, text lists, statuses and skill words
 * fall back to an absent or default value when the stored text is unusable, while the payloads of
 * usage events and exercise attempts throw. A conversion moved from one policy to the other
 * changes whether a bad value is passed over or stops the read.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "engine/db/db_row_types.hpp"
#include "engine/db/workout_rows.hpp"

using namespace tarvello::app;

TEST(PlainRows, PreferenceValuesDecodeOrAreAbsent) {
    struct Case {
        const char* stored;
        std::optional<nlohmann::ordered_json> value;
    };
    // The JSON text null counts as absent, like text that does not parse. In contrast, false and 0
    // are real values and must not be lost to a test for truth.
    const std::vector<Case> cases{{"not json", std::nullopt},
                                  {"null", std::nullopt},
                                  {"false", nlohmann::ordered_json(false)},
                                  {"0", nlohmann::ordered_json(0)},
                                  {R"({"a":[1]})", nlohmann::ordered_json::parse(R"({"a":[1]})")}};
    for (const Case& k : cases) {
        AppPreference row{.key = "k", .syncId = "preference:k", .valueJson = k.stored};
        EXPECT_EQ(toAppPreferenceRow(row).value, k.value) << k.stored;
    }
    // A value read and written back must be stored as it was, keys in their stored order.
    const AppPreference unsorted{.key = "k", .syncId = "preference:k", .valueJson = R"({"b":1,"a":[2]})"};
    // The plain json type of nlohmann sorts object keys and would give {"a":[2],"b":1} here.
    EXPECT_EQ(toAppPreferenceRow(unsorted).value->dump(), unsorted.valueJson);
}

TEST(PlainRows, PayloadsMustBeObjects) {
    UsageEvent event{.id = 1, .syncId = "s", .eventKind = "open", .at = 1500, .appVersion = "1.0"};
    // No payload was stored, which gives an empty optional and not an error.
    EXPECT_FALSE(toUsageEventRow(event).payload);
    EXPECT_EQ(toUsageEventRow(event).at, QDateTime::fromMSecsSinceEpoch(1500, QTimeZone::utc()));
    event.payloadJson = R"({"screen":"home"})";
    EXPECT_EQ(toUsageEventRow(event).payload->at("screen"), "home");
    // The first text is valid JSON but an array, the second is no JSON at all; both are refused.
    for (const char* bad : {"[1]", "nope"}) {
        event.payloadJson = bad;
        EXPECT_ANY_THROW(toUsageEventRow(event)) << bad;
        ExerciseAttemptData attempt{.status = "completed", .payloadJson = std::string(bad)};
        EXPECT_ANY_THROW(toExerciseAttemptRow(attempt)) << bad;
    }
}

TEST(PlainRows, ListsAndEnumerationsFallBack) {
    struct Case {
        std::optional<std::string> json;
        std::vector<std::string> words;
    };
    // An element that is not a string is kept as its JSON text, so 1.5 becomes "1.5". Valid JSON
    // that is not an array gives an empty list.
    const std::vector<Case> lists{{std::nullopt, {}},
                                  {"  ", {}},
                                  {"{bad", {}},
                                  {R"({"a":1})", {}},
                                  {R"(["a", 2, 1.5, null])", {"a", "2", "1.5", "null"}}};
    for (const Case& k : lists) EXPECT_EQ(decodeTextList(k.json), k.words) << k.json.value_or("NULL");

    EXPECT_EQ(exerciseSessionStatusFromStored("completed"), ExerciseSessionStatus::completed);
    // Status words are compared with their case, so this one is unknown and gets the default.
    EXPECT_EQ(exerciseSessionStatusFromStored("Completed"), ExerciseSessionStatus::inProgress);
    EXPECT_EQ(workoutPlanStatusFromStored("in_progress"), WorkoutPlanStatus::inProgress);
    EXPECT_EQ(workoutPlanStatusFromStored("done"), WorkoutPlanStatus::ready);

    SkillState state{.skillId = "s", .state = "mastered", .refreshDue = 1};
    EXPECT_EQ(toSkillStateRow(state).state, "unobserved");
    EXPECT_TRUE(toSkillStateRow(state).refreshDue);
    SkillEvidenceData evidence{.confidence = "HIGH", .success = 2};
    EXPECT_EQ(toSkillEvidenceRow(evidence).confidence, "unavailable");
    // The stored 2 reads as true, so the conversion does not test for exactly 1.
    EXPECT_TRUE(toSkillEvidenceRow(evidence).success);

    WorkoutPlansRow plan{
        .id = 3, .status = "abandoned", .doneBlockIdsJson = R"(["b1","b2"])", .activeSeconds = 60};
    const WorkoutPlanRow row = toWorkoutPlanRow(plan);
    EXPECT_EQ(row.status, WorkoutPlanStatus::abandoned);
    EXPECT_EQ(row.doneBlockIds, (std::vector<std::string>{"b1", "b2"}));
}
