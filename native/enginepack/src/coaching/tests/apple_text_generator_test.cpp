/*
 * Checks the two plain-text jobs of AppleTextGenerator, a short title for a transcript and a
 * practice passage, against a scripted fake model. Blank input ends the call before a session is
 * made; otherwise the trimmed input is sent, and the reply is trimmed and, for titles, unquoted
 * and shortened. The failures tried here come back as nullopt rather than as an exception, so
 * nullopt and an empty title mean different things.
 */
#include "coaching/apple_text_generator.hpp"

#include <gtest/gtest.h>

#include "fake_language_model.hpp"

namespace tarvello::engine {
namespace {

using testing::FakeLanguageModel;

TEST(AppleTextGenerator, ThisPlatformGivesNothing) {
    EXPECT_FALSE(AppleTextGenerator::isAvailable());
    EXPECT_EQ(AppleTextGenerator::availabilityReason(), "device_not_eligible");
    EXPECT_EQ(AppleTextGenerator::summarise("We went to the market.", 40, std::nullopt), std::nullopt);
    EXPECT_EQ(AppleTextGenerator::generatePracticeText("A short B1 text about trains.", "French"),
              std::nullopt);
}

// The order of the clean-up matters: outer white space goes, then one pair of enclosing quotes,
// then the cut to maxLen characters. Blankness is judged before the quotes go, which is why a lone
// quote gives an empty title but spaces give nullopt.
TEST(AppleTextGenerator, TitleCleanUp) {
    struct Case {
        const char* reply;
        int maxLen;
        std::optional<std::string> title;
    };
    // With maxLen 20, the first 20 characters of the longer title are "A trip to the market"; the
    // ellipsis is added beyond the limit, giving 21. A negative maxLen cuts like 0.
    const Case cases[] = {
        {"\"Market day\"", 40, "Market day"},
        {"\"Market day", 40, "\"Market day"},
        {"  Market day \n", 40, "Market day"},
        {"\"", 40, ""},  // empty after the quotes go, but still a title
        {"\"\"", 40, ""},
        {"A trip to the market at dawn!", 20, "A trip to the market\u2026"},
        {"A trip to the market", 20, "A trip to the market"},           // exactly maxLen: whole
        {"A trip to the   market at dawn", 15, "A trip to the\u2026"},  // trailing spaces trimmed before "…"
        {"\" spaced \"", 40, " spaced "},                               // nothing trimmed after quote removal
        {"Caf\u00e9s", 4, "Caf\u00e9\u2026"},                           // characters, not bytes
        {"Market day", 0, "\u2026"},
        {"Market day", -3, "\u2026"},
        {"   ", 40, std::nullopt},  // blank reply
    };
    for (const auto& c : cases) {
        FakeLanguageModel model;
        model.textReply = c.reply;
        EXPECT_EQ(AppleTextGenerator::summarise("We went to the market.", c.maxLen, std::nullopt, model),
                  c.title)
            << c.reply;
    }
}

TEST(AppleTextGenerator, TitleRequest) {
    FakeLanguageModel model;
    model.textReply = "Markt";
    // Both calls share one fake, so requests[0] is the German one and requests[1] the one without
    // a language.
    AppleTextGenerator::summarise("  Wir gingen zum Markt.\n", 30, "German", model);
    AppleTextGenerator::summarise("Wir gingen zum Markt.", 30, std::nullopt, model);
    auto requests = model.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(
        requests[0].instructions,
        "You write short labels (titles) for short voice memos. Write the title in German, matching the "
        "transcript language. Do not translate the title into English unless the transcript is English. "
        "Respond with ONLY the title, no quotes, no trailing punctuation. Keep it under 30 characters. If "
        "the "
        "memo has no clear topic, summarise the FIRST idea concisely.");
    EXPECT_EQ(requests[0].prompt, "Voice memo transcript:\n\nWir gingen zum Markt.");
    EXPECT_FALSE(requests[0].schema.has_value());
    EXPECT_EQ(requests[0].options, GenerationOptions{});
    // Without a language name the wording falls back to the transcript's own language.
    EXPECT_NE(
        requests[1].instructions.find("Write the title in the same language as the transcript, matching"),
        std::string::npos);
}

TEST(AppleTextGenerator, PracticePassage) {
    FakeLanguageModel model;
    model.textReply = "\n  Le train part \u00e0 huit heures.  \n";
    EXPECT_EQ(AppleTextGenerator::generatePracticeText(" A1 text about trains ", std::nullopt, model),
              "Le train part \u00e0 huit heures.");
    auto requests = model.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(
        requests[0].instructions,
        "You write learner reading passages for pronunciation practice. Write in the same language as the "
        "transcript, matching the requested target language. Use natural modern language and the requested "
        "CEFR level. Return only the passage text. No title, markdown, bullet list, or commentary.");
    // The trimmed request is the whole prompt, with no heading such as titles have.
    EXPECT_EQ(requests[0].prompt, "A1 text about trains");
}

TEST(AppleTextGenerator, NothingForBlankInputFailuresAndBlankReplies) {
    FakeLanguageModel model;
    model.textReply = "Title";
    EXPECT_EQ(AppleTextGenerator::summarise(" \n", 20, std::nullopt, model), std::nullopt);
    EXPECT_EQ(AppleTextGenerator::generatePracticeText("", std::nullopt, model), std::nullopt);
    // Must come before the calls below, since a later one on this same fake does ask for a reply.
    EXPECT_EQ(model.sessionsMade(), 0);

    model.failRequests = true;
    EXPECT_EQ(AppleTextGenerator::summarise("memo", 20, std::nullopt, model), std::nullopt);
    // Lifts the failure so that the blank reply alone accounts for the next nullopt.
    model.failRequests = false;
    model.textReply = " \t";
    EXPECT_EQ(AppleTextGenerator::generatePracticeText("B2 text", "Spanish", model), std::nullopt);

    model.availabilityValue =
        LanguageModelAvailability::unavailable(LanguageModelUnavailableReason::modelNotReady);
    // Puts back a usable reply, leaving availability as the sole cause of nullopt.
    model.textReply = "Title";
    EXPECT_EQ(AppleTextGenerator::summarise("memo", 20, std::nullopt, model), std::nullopt);
    EXPECT_EQ(AppleTextGenerator::availabilityReason(model), "model_not_ready");
}

}  // namespace
}  // namespace tarvello::engine
