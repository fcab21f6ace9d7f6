/*
 * Pins the exact text sent to the coaching model: the fixed instructions and the user prompt built
 * from an evidence record. The prompt tests start from the shared French fixture, change fields
 * and compare whole strings, so wording, line order and spacing count. The target language opens
 * the prompt and the closing request ends it; optional lines appear between them when their fields
 * have content.
 */
#include "coaching/coaching_prompt.hpp"

#include <gtest/gtest.h>

#include "coaching_fixtures.hpp"

namespace tarvello::engine {
namespace {

using testing::frenchREvidence;

// Adjacent literals join into a single line with no breaks inside it.
const std::string kClosing =
    "Write a 1\u20132 sentence explanation that names how to position the mouth and which everyday words it "
    "slips "
    "in. Optionally add up to two short, natural practice sentences in the target language that use those "
    "words. "
    "Do not use any phonetic symbols.";

// The lines joined by line breaks.
std::string lines(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& part : parts) {
        // The break goes before a part, not after it, so "a" and "b" give a, break, b with nothing
        // trailing. An empty first part would get no break after it.
        if (!out.empty()) out += '\n';
        out += part;
    }
    return out;
}

TEST(CoachingPrompt, InstructionsAreTheFixedEightLines) {
    EXPECT_EQ(
        CoachingPrompt::instructions(),
        "You are a warm, concise pronunciation coach. You are given ONE specific sound a learner is slipping "
        "on, plus the everyday words it slips in and an authored minimal pair. Your job is to PHRASE "
        "coaching, never to decide what to coach \u2014 coach only the single item you are given.\n"
        "\n"
        "Hard rules:\n"
        "- Write for a language learner. Plain, encouraging, second person.\n"
        "- NEVER use phonetic symbols (IPA), slashes, or technical/phonetics jargon. Describe slips as the "
        "everyday WORDS given to you below (the word the learner said vs. the word they meant), never as "
        "symbols.\n"
        "- Do not name model names, \"AI\", or how you were generated.\n"
        "- Do not over-promise: never say \"guaranteed\", \"perfectly\", \"fluent\", \"native speaker\", "
        "\"cured\", or call a mild slip \"severe/critical/urgent\".\n"
        "- Describe HOW to position the mouth and WHICH everyday words it slips in. Keep the explanation to "
        "1\u20132 short sentences.");
}

// The fixture still carries a target phone, confidence, severity and claims; the two-line result
// shows that none of them reach the prompt.
TEST(CoachingPrompt, BareEvidenceGivesTwoLines) {
    auto evidence = frenchREvidence();
    evidence.exampleWords = {};
    evidence.minimalPairs = {};
    EXPECT_EQ(CoachingPrompt::userPrompt(evidence), lines({"Target language: fr", kClosing}));
}

TEST(CoachingPrompt, EveryLineInOrder) {
    auto evidence = frenchREvidence();
    evidence.l1.emplace("en");
    evidence.isElision = true;
    // Outer white space is trimmed from the current word, its pronunciations and the extra
    // instructions. Example words and pair words keep theirs, hence the double space before rue in
    // the expected text.
    evidence.currentWord.emplace("  rouge\n");
    evidence.currentWordTargetSlipped = true;
    evidence.currentWordExpectedIpa.emplace(" ʁuʒ ");
    evidence.currentWordActualIpa.emplace("ʀuʒ");
    evidence.instructions.emplace("\tMention the throat. ");
    evidence.exampleWords = {" rue", "roue"};  // as they stand, uncapped
    // Three pairs go in, but the first alone is quoted.
    evidence.minimalPairs = {
        {" rue", "lu", "ʁy", "ly"}, {"roue", "loue", "ʁu", "lu"}, {"riz", "lit", "ʁi", "li"}};
    EXPECT_EQ(
        CoachingPrompt::userPrompt(evidence),
        lines({
            "Target language: fr",
            "Learner's first language: en",
            "The learner is DROPPING this sound entirely (it disappears), rather than swapping it for "
            "another "
            "sound.",
            "Current word being practised: \"rouge\".",
            "The target sound slipped in this current word. Explain this word first; do not present an "
            "example word or minimal pair as the word the learner just said.",
            "Internal expected pronunciation for the current word: ʁuʒ. Use this for reasoning only; never "
            "quote it.",
            "Internal heard pronunciation for the current word: ʀuʒ. Use this for reasoning only; never "
            "quote "
            "it.",
            "Minimal-pair example for hearing the contrast: \" rue\" versus \"lu\". Do not describe this "
            "pair "
            "as the current word unless it is.",
            "Everyday words it has slipped in:  rue, roue.",
            "Additional app constraints: Mention the throat.",
            kClosing,
        }));
}

TEST(CoachingPrompt, BlankFieldsAreLeftOutButASpaceL1IsNot) {
    auto evidence = frenchREvidence();
    evidence.exampleWords = {};
    evidence.minimalPairs = {};
    evidence.l1.emplace(" ");
    evidence.currentWord.emplace("   ");
    // The slip flag and the expected pronunciation depend on a current word: with that blank, both
    // lines are dropped even though their fields are set.
    evidence.currentWordTargetSlipped = true;
    evidence.currentWordExpectedIpa.emplace("ʁuʒ");
    evidence.instructions.emplace(" \n");
    EXPECT_EQ(CoachingPrompt::userPrompt(evidence),
              lines({"Target language: fr", "Learner's first language:  ", kClosing}));

    // An empty first language is left out, unlike the single space above. The current word now
    // gets its line, but a false flag and a blank pronunciation add none; the blank instructions
    // carry over from the first half.
    evidence.l1.emplace("");
    evidence.currentWord.emplace("rouge");
    evidence.currentWordTargetSlipped = false;
    evidence.currentWordExpectedIpa.emplace("  ");
    EXPECT_EQ(CoachingPrompt::userPrompt(evidence),
              lines({"Target language: fr", "Current word being practised: \"rouge\".", kClosing}));
}

}  // namespace
}  // namespace tarvello::engine
