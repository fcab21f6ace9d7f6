/*
 * Drives AppleCoachGenerator from evidence to reply, with a scripted fake in place of the language
 * model. A test sets the fake's availability and contentReply, calls the generator, then checks
 * the returned record and, in places, what the fake recorded of sessions and requests. The
 * explanation and drill sentences come from the model's draft, while drill words, phones and
 * minimal pairs are taken from the evidence. Calls without a model argument expect the unavailable
 * result of a platform that has no model.
 */
#include "coaching/apple_coach_generator.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "coaching/coaching_prompt.hpp"
#include "coaching_fixtures.hpp"
#include "fake_language_model.hpp"

namespace tarvello::engine {
namespace {

using ::testing::ElementsAre;
using testing::FakeLanguageModel;
using testing::frenchREvidence;
using Reason = LanguageModelUnavailableReason;

// Builds the reply through CoachingDraft's own conversion, so the property names match the ones
// the generator reads back.
GeneratedContent draft(const std::string& explanation, std::vector<std::string> sentences) {
    return AppleCoachGenerator::CoachingDraft{explanation, std::move(sentences)}.generatedContent();
}

TEST(AppleCoachGenerator, ThisPlatformHasNoModel) {
    EXPECT_EQ(AppleCoachGenerator::availabilityReason(), "device_not_eligible");
    EXPECT_FALSE(AppleCoachGenerator::isAvailable());
    EXPECT_EQ(AppleCoachGenerator::generate(frenchREvidence()), CoachingContentWire::unavailable());
}

TEST(AppleCoachGenerator, AvailabilityWords) {
    // The reason other shares its word with deviceNotEligible, so a word cannot always be mapped
    // back to a single reason.
    const std::pair<LanguageModelAvailability, const char*> cases[] = {
        {LanguageModelAvailability::isAvailable(), "available"},
        {LanguageModelAvailability::unavailable(Reason::deviceNotEligible), "device_not_eligible"},
        {LanguageModelAvailability::unavailable(Reason::appleIntelligenceNotEnabled), "not_enabled"},
        {LanguageModelAvailability::unavailable(Reason::modelNotReady), "model_not_ready"},
        {LanguageModelAvailability::unavailable(Reason::other), "device_not_eligible"},
    };
    for (const auto& [availability, word] : cases) {
        FakeLanguageModel model;
        model.availabilityValue = availability;
        EXPECT_EQ(AppleCoachGenerator::availabilityReason(model), word);
        // word is a char pointer; without the std::string this would compare addresses instead of
        // text.
        EXPECT_EQ(AppleCoachGenerator::isAvailable(model), std::string(word) == "available");
    }
}

TEST(AppleCoachGenerator, ReplyIsTheCleanedDraftAndTheAssembledRest) {
    FakeLanguageModel model;
    // White space around the draft's texts goes and blank sentences vanish: four sentences come
    // in, three are expected.
    model.contentReply = draft("  Round your lips and press the back of the tongue up.\n",
                               {" ", "La rue est longue.  ", "Une roue.", "\tUn rire."});
    auto evidence = frenchREvidence();
    // This pair puts ʀ in a confusable transcription. With the fixture's own pair alone, ʁy
    // against ly, the heard candidate ʀ would match no segment and be left out of
    // referencedPhones.
    evidence.minimalPairs.push_back({"roue", "loue", "ʁu", "ʀu"});
    evidence.minimalPairs.push_back({"riz", "lit", "ʁi", "li"});

    auto reply = AppleCoachGenerator::generate(evidence, model);
    EXPECT_TRUE(reply.available);
    EXPECT_EQ(reply.explanation, "Round your lips and press the back of the tongue up.");
    EXPECT_THAT(reply.drillSentences,
                ElementsAre("La rue est longue.", "Une roue.", "Un rire."));  // not capped
    EXPECT_EQ(reply.minimalPairs, evidence.minimalPairs);  // all three, though the prompt names one
    EXPECT_THAT(reply.referencedPhones, ElementsAre("ʁ", "ʀ"));
    // The example words rue and roue come first, then the pairs' expected words; rue and roue
    // repeat there, so riz is the one addition.
    EXPECT_THAT(reply.drillWords, ElementsAre("rue", "roue", "riz"));

    auto requests = model.requests();
    // Stops the test on a wrong count, since the lines below index requests[0].
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(model.sessionsMade(), 1);
    EXPECT_EQ(requests[0].instructions, CoachingPrompt::instructions());
    EXPECT_EQ(requests[0].prompt, CoachingPrompt::userPrompt(evidence));
    EXPECT_EQ(requests[0].schema, AppleCoachGenerator::CoachingDraft::generationSchema());
    EXPECT_TRUE(requests[0].includeSchemaInPrompt);
    EXPECT_EQ(requests[0].options, GenerationOptions{});
}

TEST(AppleCoachGenerator, DraftSchemaHasTwoUnguidedProperties) {
    auto schema = AppleCoachGenerator::CoachingDraft::generationSchema();
    EXPECT_FALSE(schema.description.has_value());
    ASSERT_EQ(schema.properties.size(), 2u);
    EXPECT_EQ(schema.properties[0].name, "explanation");
    EXPECT_EQ(schema.properties[0].description,
              "1\u20132 sentence, plain-language coaching explanation. No phonetic symbols, no jargon.");
    EXPECT_EQ(schema.properties[1].name, "drillSentences");
    EXPECT_EQ(schema.properties[1].description,
              "Zero to two short, natural practice sentences in the target language. May be empty.");
}

TEST(AppleCoachGenerator, EveryFailureGivesTheUnavailableReply) {
    struct Case {
        const char* name;
        void (*setUp)(FakeLanguageModel&);
    };
    const Case cases[] = {
        {"model not ready",
         [](FakeLanguageModel& m) {
             m.availabilityValue = LanguageModelAvailability::unavailable(Reason::modelNotReady);
         }},
        {"request refused", [](FakeLanguageModel& m) { m.failRequests = true; }},
        {"blank explanation with sentences",
         [](FakeLanguageModel& m) { m.contentReply = draft(" \n\t ", {"Une rue."}); }},
        {"content without sentences",
         [](FakeLanguageModel& m) {
             // drillSentences is missing, which fails the whole draft; an empty list would be
             // accepted.
             m.contentReply = {{"explanation", "Lips."}};
         }},
        {"content of the wrong kind", [](FakeLanguageModel& m) { m.contentReply = "Lips."; }},
    };
    for (const auto& c : cases) {
        // A fresh fake for each case keeps one failure from hiding behind another.
        FakeLanguageModel model;
        c.setUp(model);
        EXPECT_EQ(AppleCoachGenerator::generate(frenchREvidence(), model), CoachingContentWire::unavailable())
            << c.name;
    }
}

TEST(AppleCoachGenerator, UnavailableModelIsNeverAsked) {
    FakeLanguageModel model;
    model.availabilityValue = LanguageModelAvailability::unavailable(Reason::appleIntelligenceNotEnabled);
    AppleCoachGenerator::generate(frenchREvidence(), model);
    // A failed request would give the same unavailable reply, so the session count is what shows
    // that availability was checked first.
    EXPECT_EQ(model.sessionsMade(), 0);
}

TEST(AppleCoachGenerator, DraftConvertsToAndFromGeneratedContent) {
    AppleCoachGenerator::CoachingDraft original{"Lips.", {"Une rue."}};
    EXPECT_EQ(AppleCoachGenerator::CoachingDraft::fromGeneratedContent(original.generatedContent()),
              original);
}

}  // namespace
}  // namespace tarvello::engine
