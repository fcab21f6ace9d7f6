#include <gtest/gtest.h>

#include "engine/coaching/coaching_validator.hpp"

namespace tarvello::app {
namespace {

using Strings = std::vector<std::string>;

// Evidence for θ slipping in "think", with allowed phones θ s t f and the seed think/sink.
CoachingEvidence evidence(PatternSeverity severity = PatternSeverity::low) {
    CoachingEvidence e;
    e.targetLanguage = "en";
    e.l1 = "ru";
    e.targetPhone = "θ";
    e.observedCandidates = {"s", "t", "f"};
    e.exampleWords = {"three", "thin"};
    e.severity = severity;
    e.minimalPairs = {{"think", "sink", "θɪŋk", "sɪŋk"}, {"thin", "sin", "θɪn", "sɪn"}};
    e.doNotClaim = {"fluent", "severe"};
    e.currentWord = "think";
    return e;
}

CoachingContent valid() {
    CoachingContent c;
    c.explanation = "In \"think\", the th sound slipped. Put your tongue between your teeth.";
    c.referencedPhones = {"θ"};
    c.minimalPairs = {{"think", "sink", "θɪŋk", "sɪŋk"}};
    c.drillWords = {"think", "thin"};
    return c;
}

Strings violations(const CoachingContent& c, const CoachingEvidence& e = evidence()) {
    return CoachingOutputValidator{}.validate(c, e).violations;
}

TEST(CoachingValidator, ValidContentPasses) {
    EXPECT_TRUE(violations(valid()).empty());
    EXPECT_TRUE(CoachingOutputValidator{}.isValid(valid(), evidence()));
}

TEST(CoachingValidator, EachRuleGivesItsExactMessage) {
    struct Case {
        const char* name;
        std::function<void(CoachingContent&)> edit;
        Strings expected;
    };
    const std::vector<Case> cases = {
        {"schema",
         [](CoachingContent& c) {
             c.explanation = "  ";
             c.referencedPhones.clear();
             c.minimalPairs = {{"think", " ", "θɪŋk", "sɪŋk"}};
             c.drillWords = {" "};
         },
         {"explanation is empty", "referencedPhones is empty (output references nothing)",
          "minimal pair has a blank word/IPA field", "drill word is blank",
          "minimal pair \"think/ \" is not a B1 seed",
          // A blank word is also junk: nothing is left of it.
          "drill word \" \" is junk (not a real word)"}},
        {"invented phones",
         [](CoachingContent& c) {
             c.referencedPhones = {"θ", "ð", "x"};
         },
         {"references phones absent from input: [ð, x]"}},
        {"smuggled phone",
         [](CoachingContent& c) { c.explanation += " Not like ðe."; },
         {"prose references phones absent from input: [ð]"}},
        {"slash phones",
         [](CoachingContent& c) { c.drillSentences = {"Say /s/ then /z/ and /hello/."}; },
         {"prose references slash-delimited phones absent from input: [z]"}},
        {"pair with another IPA",
         [](CoachingContent& c) {
             c.minimalPairs = {{"think", "sink", "θɪnk", "sɪŋk"}};
         },
         {"minimal pair \"think/sink\" is not a B1 seed"}},
        {"sibling quoted",
         [](CoachingContent& c) { c.explanation = "In \"Think,\" and \"thin\" the sound slipped."; },
         {"explanation describes a pattern sibling ({thin}) instead of the current word \"think\""}},
        {"same word twice",
         [](CoachingContent& c) {
             c.explanation = "\"Think\" came out like \"think\", and \"THINK\" again.";
             c.minimalPairs.clear();
         },
         {"explanation quotes the same word twice (degenerate said==meant): \"think\""}},
        {"junk drill word",
         [](CoachingContent& c) {
             c.drillWords = {"IV", "42"};
         },
         {"drill word \"IV\" is junk (not a real word)", "drill word \"42\" is junk (not a real word)"}},
        {"no spellings known: any drill word passes",
         [](CoachingContent& c) { c.drillWords = {"sink"}; },
         {}},
        {"forbidden claim",
         [](CoachingContent& c) { c.drillSentences = {"You will speak fluently."}; },
         {"emits forbidden claim \"fluent\""}},
        {"jargon",
         [](CoachingContent& c) {
             c.explanation += " Our AI and wav2vec2 checked each phonemes, wait, said.";
         },
         {"uses forbidden jargon/model term \"phonemes\"", "uses forbidden jargon/model term \"ai\"",
          "uses forbidden jargon/model term \"wav2vec\""}},
    };
    for (const Case& c : cases) {
        CoachingContent content = valid();
        c.edit(content);
        EXPECT_EQ(violations(content), c.expected) << c.name;
    }
}

TEST(CoachingValidator, DrillWordsMustCarryTheTargetSound) {
    CoachingEvidence e = evidence();
    // A seed word whose own IPA lacks θ fails on that IPA.
    e.minimalPairs.push_back({"sink", "think", "sɪŋk", "θɪŋk"});
    CoachingContent c = valid();
    c.minimalPairs.clear();
    c.drillWords = {"Sink", "think"};
    EXPECT_EQ(violations(c, e), Strings{"drill word \"Sink\" does not contain the target sound"});
}

TEST(CoachingValidator, SeverityDecidesWhetherSevereMayBeSaid) {
    auto claimsFor = [](PatternSeverity severity) {
        PronunciationPattern p;
        p.phone = "θ";
        p.severity = severity;
        return CoachingEvidence::fromPrioritized({p, 0, std::nullopt}, "think", "", "", "ru", "en", "ru");
    };
    CoachingContent c = valid();
    c.minimalPairs.clear();
    c.explanation += " It is severe, even critical.";
    EXPECT_TRUE(violations(c, claimsFor(PatternSeverity::high)).empty());
    EXPECT_EQ(violations(c, claimsFor(PatternSeverity::low)),
              (Strings{"emits forbidden claim \"severe\"", "emits forbidden claim \"critical\""}));
}

TEST(IpaSegments, CombiningMarksJoinTheirBase) {
    EXPECT_EQ(ipaSegmentsOf("tʃɪp"), (Strings{"t", "ʃ", "ɪ", "p"}));
    EXPECT_EQ(ipaSegmentsOf("bɔ̃ː"), (Strings{"b", "ɔ̃", "ː"}));
    EXPECT_TRUE(ipaContainsPhone("θ ɪ ŋ k", "θ"));
    EXPECT_FALSE(ipaContainsPhone("tʃɪp", "tʃ"));
    EXPECT_TRUE(ipaContainsPhone("tʃ ɪ p", "tʃ"));
    EXPECT_TRUE(ipaContainsPhone("bɔ̃", "ɔ̃"));
    EXPECT_FALSE(ipaContainsPhone("bɔ̃", "ɔ"));
}

}  // namespace
}  // namespace tarvello::app
