/*
 * Runs the command modes as plain functions and compares their ModeOutput: exit status, standard
 * output and standard error. Evidence goes in as JSON made by CoachingWireCodec, and the coaching
 * reply comes back as one JSON line. A missing model still counts as success with an unavailable
 * reply, while unreadable evidence gives status 2 and a message on standard error.
 */
#include "coaching/coaching_modes.hpp"

#include <gtest/gtest.h>

#include "coaching/apple_coach_generator.hpp"
#include "coaching/coaching_wire_codec.hpp"
#include "coaching_fixtures.hpp"
#include "fake_language_model.hpp"

namespace tarvello::engine {
namespace {

using testing::FakeLanguageModel;

// Compact JSON with its keys in alphabetical order and a closing line break; the comparison is
// byte for byte.
const std::string kUnavailableLine =
    R"({"available":false,"drill_sentences":[],"drill_words":[],"explanation":"","minimal_pairs":[],)"
    R"("referenced_phones":[]})"
    "\n";

TEST(CoachingModes, AvailabilityOnAMachineWithoutTheModel) {
    EXPECT_EQ(CoachingModes::coachingAvailability(),
              (CoachingModes::ModeOutput{0, "device_not_eligible\n", ""}));
    EXPECT_EQ(CoachingModes::coachingAvailable(), (CoachingModes::ModeOutput{0, "false\n", ""}));
}

TEST(CoachingModes, AvailabilityWithAModel) {
    FakeLanguageModel model;
    EXPECT_EQ(CoachingModes::coachingAvailability(model).standardOutput, "available\n");
    EXPECT_EQ(CoachingModes::coachingAvailable(model).standardOutput, "true\n");
    model.availabilityValue =
        LanguageModelAvailability::unavailable(LanguageModelUnavailableReason::modelNotReady);
    EXPECT_EQ(CoachingModes::coachingAvailability(model).standardOutput, "model_not_ready\n");
    EXPECT_EQ(CoachingModes::coachingAvailable(model).standardOutput, "false\n");
}

TEST(CoachingModes, ValidEvidenceGivesTheUnavailableLine) {
    auto input = CoachingWireCodec::encodeEvidence(testing::frenchREvidence());
    EXPECT_EQ(CoachingModes::generateCoachingJson(input),
              (CoachingModes::ModeOutput{0, kUnavailableLine, ""}));
}

TEST(CoachingModes, GeneratedContentIsWrittenAsOneLine) {
    FakeLanguageModel model;
    // The empty sentence list is valid, and the explanation's trailing line break is trimmed, so
    // no escape for it shows up in the output.
    model.contentReply = AppleCoachGenerator::CoachingDraft{"Lips round.\n", {}}.generatedContent();
    // referenced_phones holds just ʁ here: the candidate ʀ appears in neither ʁy nor ly.
    auto output = CoachingModes::generateCoachingJson(
        CoachingWireCodec::encodeEvidence(testing::frenchREvidence()), model);
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(
        output.standardOutput,
        R"({"available":true,"drill_sentences":[],"drill_words":["rue","roue"],"explanation":"Lips round.",)"
        R"("minimal_pairs":[{"confusable_ipa":"ly","confusable_word":"lu","expected_ipa":"ʁy",)"
        R"("expected_word":"rue"}],"referenced_phones":["ʁ"]})"
        "\n");
}

TEST(CoachingModes, UnreadableEvidenceIsABadRequest) {
    auto missingClaims = nlohmann::json::parse(CoachingWireCodec::encodeEvidence(testing::frenchREvidence()));
    missingClaims.erase("allowed_claims");
    // Covers empty input, an array instead of an object, cut-off JSON, an invalid UTF-8 byte and a
    // missing required key.
    for (const std::string& input :
         {std::string(), std::string("[1, 2]"), std::string("{\"target_language\":"),
          std::string("{\"x\": \"\xff\"}"), missingClaims.dump()}) {
        // The default model is unavailable, yet the result is status 2, so bad evidence outranks a
        // missing model.
        auto output = CoachingModes::generateCoachingJson(input);
        EXPECT_EQ(output.status, 2) << input;
        EXPECT_EQ(output.standardOutput, "") << input;
        // rfind with position 0 tests for a prefix without searching further.
        EXPECT_EQ(output.standardError.rfind("engined --generate-coaching-json bad request: ", 0), 0u)
            << input;
        EXPECT_EQ(output.standardError.back(), '\n');
        EXPECT_EQ(output.standardError.find('\n'), output.standardError.size() - 1) << "one line";
    }
    auto output = CoachingModes::generateCoachingJson(missingClaims.dump());
    EXPECT_NE(output.standardError.find("allowed_claims"), std::string::npos) << output.standardError;
}

}  // namespace
}  // namespace tarvello::engine
