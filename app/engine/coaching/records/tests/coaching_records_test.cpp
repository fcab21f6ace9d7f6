/*
 * Checks how coaching evidence is built from a pattern, how evidence and content look as JSON, and
 * which inputs change a cache key. Two helpers supply a fixed θ pattern and a fixed catalogue
 * entry, and the tests vary severity, substitutes, word, IPA or languages around them. Expected
 * values are written out as literals, so a change to a text, a key name or the key order shows up
 * as a failure. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include "engine/coaching/records/coaching_records.hpp"

namespace tarvello::app {
namespace {

// Builds the θ pattern used by the evidence tests. hitCount and distinctWordCount differ on
// purpose of comparison: a recurrence of 2 can only have come from the distinct words, not from
// the 3 hits.
PrioritizedPattern prioritized(PatternSeverity severity, std::optional<ConfusionEntry> entry = std::nullopt) {
    PronunciationPattern p;
    p.phone = "θ";
    p.hitCount = 3;
    p.distinctWordCount = 2;
    p.confidence = 0.75;
    p.severity = severity;
    p.exampleWords = {"three", "thin"};
    return {p, 2.0, std::move(entry)};
}

// The substitutes vary from test to test while the single think/sink pair stays fixed. The members
// are set by position, so this initializer depends on the field order of ConfusionEntry.
ConfusionEntry entry(std::vector<std::string> substitutes) {
    return {"θ",  std::move(substitutes),  ConfusionRuleType::missingInL1,     "",
            0.95, "contrastive-inventory", {{"think", "sink", "θɪŋk", "sɪŋk"}}};
}

TEST(CoachingEvidence, ComesFromThePatternAndItsCatalogueEntry) {
    // No confusion entry here, and the three codes carry regions with both separators, "-" and
    // "_", which must be cut off.
    const auto plain = CoachingEvidence::fromPrioritized(prioritized(PatternSeverity::low), "think", "", "",
                                                         "ru-RU", "en_US", "de-AT");
    EXPECT_EQ(plain.targetLanguage, "en");
    EXPECT_EQ(plain.l1, "ru");
    EXPECT_EQ(plain.readerLanguage, "de");
    EXPECT_TRUE(plain.observedCandidates.empty());
    EXPECT_TRUE(plain.minimalPairs.empty());
    EXPECT_FALSE(plain.isElision);
    EXPECT_EQ(plain.allowedPhones(), std::vector<std::string>{"θ"});
    EXPECT_EQ(plain.recurrence, 2);

    // "∅" has to become the elision flag and not a candidate. The repeated "d" stays in
    // observedCandidates, while allowedPhones lists it once after the target.
    const auto dropped = CoachingEvidence::fromPrioritized(
        prioritized(PatternSeverity::low, entry({"∅", "d", "d"})), "think", "", "", "fr", "en", "de");
    EXPECT_EQ(dropped.observedCandidates, (std::vector<std::string>{"d", "d"}));
    EXPECT_TRUE(dropped.isElision);
    EXPECT_EQ(dropped.allowedPhones(), (std::vector<std::string>{"θ", "d"}));
    // ASSERT stops the test at a wrong size.
    ASSERT_EQ(dropped.minimalPairs.size(), 1u);
}

TEST(CoachingEvidence, SeverityDecidesWhatMayNotBeClaimed) {
    const std::vector<std::string> always = {"clarity risk", "guaranteed", "native speaker",
                                             "perfectly",    "cured",      "fluent"};
    // The milder list is the six common entries followed by five more, in the order in which
    // fromPrioritized appends them; the vectors are compared element by element.
    std::vector<std::string> milder = always;
    for (const char* c : {"serious problem", "severe", "critical", "urgent", "major problem"})
        milder.push_back(c);
    // Medium and low share one list, so the boundary under test lies between high and medium.
    const std::vector<std::pair<PatternSeverity, std::vector<std::string>>> cases = {
        {PatternSeverity::high, always}, {PatternSeverity::medium, milder}, {PatternSeverity::low, milder}};
    for (const auto& [severity, expected] : cases) {
        const auto e =
            CoachingEvidence::fromPrioritized(prioritized(severity), "think", "", "", "ru", "en", "de");
        EXPECT_EQ(e.doNotClaim, expected);
        EXPECT_EQ(e.allowedClaims,
                  (std::vector<std::string>{"how to position the mouth", "which everyday words it slips in",
                                            "a minimal pair to hear the contrast"}));
    }
}

// The display word and the normalized token come from the same raw text but follow different
// rules, so each row checks both.
TEST(CoachingEvidence, CurrentWordLosesEdgePunctuationOnly) {
    struct Case {
        std::string raw;
        std::optional<std::string> word;
        std::string tokenNorm;
    };
    // "don't!" shows the difference: the display word keeps the inner apostrophe, the token drops
    // it. Input made of punctuation alone behaves like empty input, with no word and an empty
    // token.
    const std::vector<Case> cases = {
        {" «think», ", "think", "think"},
        {"don't!", "don't", "dont"},
        {"?!…", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto e = CoachingEvidence::fromPrioritized(prioritized(PatternSeverity::low), c.raw, "", "",
                                                         "ru", "en", "de");
        // The raw text is streamed so that a failure names its row.
        EXPECT_EQ(e.currentWord, c.word) << c.raw;
        EXPECT_EQ(CoachingCacheKey::fromEvidence(e, CoachingSource::builtIn).tokenNorm, c.tokenNorm) << c.raw;
    }
}

// Three cases for the word "think": θ replaced by s, θ said as expected, and nothing heard.
TEST(CoachingEvidence, HeardIpaAndTheSlipOfThisWord) {
    // The spaces around both IPA strings must be gone from the stored values.
    const auto slipped = CoachingEvidence::fromPrioritized(prioritized(PatternSeverity::low), "think",
                                                           " sɪŋk ", " θɪŋk ", "ru", "en", "de");
    EXPECT_EQ(slipped.currentWordExpectedIpa, "θɪŋk");
    EXPECT_EQ(slipped.currentWordActualIpa, "sɪŋk");
    EXPECT_TRUE(slipped.currentWordTargetSlipped);

    const auto clean = CoachingEvidence::fromPrioritized(prioritized(PatternSeverity::low), "think", "θɪŋk",
                                                         "θɪŋk", "ru", "en", "de");
    EXPECT_FALSE(clean.currentWordTargetSlipped);
    // With no heard IPA the actual IPA stays absent and the slip flag is false, although the
    // expected IPA is known.
    const auto unheard = CoachingEvidence::fromPrioritized(prioritized(PatternSeverity::low), "think", "",
                                                           "θɪŋk", "ru", "en", "de");
    EXPECT_FALSE(unheard.currentWordActualIpa.has_value());
    EXPECT_FALSE(unheard.currentWordTargetSlipped);
}

TEST(CoachingEvidence, WireJsonKeepsItsKeyOrderAndInstructions) {
    // The empty word is deliberate input for the null check below, and medium severity checks a
    // wire name other than the default low.
    auto e = CoachingEvidence::fromPrioritized(prioritized(PatternSeverity::medium, entry({"s"})), "", "", "",
                                               "ru", "en", "de");
    const auto wire = coachingEvidenceToWireJson(e);
    std::vector<std::string> keys;
    // items() walks an ordered_json in insertion order, so this compares the order of the keys as
    // well as their names.
    for (const auto& [k, v] : wire.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "target_language", "l1", "target_phone", "observed_candidates", "example_words",
                        "confidence", "recurrence", "severity", "is_elision", "current_word",
                        "current_word_expected_ipa", "current_word_actual_ipa", "current_word_target_slipped",
                        "instructions", "minimal_pairs", "allowed_claims", "do_not_claim"}));
    EXPECT_TRUE(wire["current_word"].is_null());
    EXPECT_EQ(wire["severity"], "medium");
    // Comparing the dumped text fixes names, values and member order of the pair at once.
    EXPECT_EQ(
        wire["minimal_pairs"][0].dump(),
        R"({"expected_word":"think","confusable_word":"sink","expected_ipa":"θɪŋk","confusable_ipa":"sɪŋk"})");
    // The whole instruction text is repeated here and not taken from kCoachingInstructions, so an
    // edit to the constant must be made here too. The last sentence is the added one: "de" becomes
    // "German" with the code in quotes.
    EXPECT_EQ(
        wire["instructions"].get<std::string>(),
        "Explain the learner's pronunciation of THIS word (current_word) and THIS sound only, and explain "
        "the "
        "SPECIFIC error they actually made — never generic pronunciation advice. To find that error, compare "
        "current_word_expected_ipa (how the word should sound) with current_word_actual_ipa (how the learner "
        "said "
        "it) and look at target_phone and observed_candidates: say what they did wrong on the target sound "
        "(e.g. "
        "they used one sound in place of another, or dropped it) and how to fix it. When "
        "current_word_target_slipped "
        "is true, lead by naming the sound that slipped in current_word, in plain everyday words (e.g. \"the "
        "r "
        "sound\"), never phonetic symbols or technical terms — the IPA fields are for your reasoning only "
        "and must "
        "never appear in your answer. The example_words and minimal_pairs are OTHER words that share the "
        "same sound "
        "— they are optional extra practice ONLY. Never describe one of them as the word the learner said or "
        "got "
        "wrong; the slip is always about current_word. Never present the same word as both the correct and "
        "the "
        "mispronounced form. If you mention practice words, only use words that actually contain the target "
        "sound. "
        "Do not name any model or technology, and do not promise perfection or native-level results. Write "
        "the explanation in German (language code \"de\"); keep any practice sentences in the target "
        "language.");
}

TEST(CoachingContent, JsonRoundTripsAndReadsLeniently) {
    // Each member has a value that differs from its default, so a member lost in either direction
    // breaks the round trip.
    const CoachingContent content{"Tongue between the teeth.",
                                  CoachingSource::onnxWindows,
                                  "Model",
                                  {"θ", "s"},
                                  {{"think", "sink", "θɪŋk", "sɪŋk"}},
                                  {"three"},
                                  {"Think of three things."}};
    EXPECT_EQ(coachingContentFromJson(toJson(content)), content);
    EXPECT_EQ(toJson(content).begin().key(), "explanation");

    // One input covers the lenient paths: an unknown source becomes builtIn, 3 is skipped, the
    // second "θ" is dropped, and 1 is no pair while the incomplete object is one.
    const auto sparse = coachingContentFromJson(nlohmann::ordered_json::parse(
        R"({"source": "somethingElse", "referencedPhones": ["θ", 3, "θ"], "minimalPairs": [1, {"expectedWord": "a"}]})"));
    EXPECT_EQ(sparse.source, CoachingSource::builtIn);
    EXPECT_EQ(sparse.explanation, "");
    EXPECT_FALSE(sparse.modelName.has_value());
    EXPECT_EQ(sparse.referencedPhones, std::vector<std::string>{"θ"});
    ASSERT_EQ(sparse.minimalPairs.size(), 1u);
    EXPECT_EQ(sparse.minimalPairs[0], (CoachingMinimalPair{"a", "", "", ""}));

    // The three inputs fail at different places: a number where textOr expects a string, a string
    // where a list is expected, and a number as modelName.
    for (const char* wrong : {R"({"explanation": 3})", R"({"drillWords": "three"})", R"({"modelName": 1})"})
        EXPECT_THROW(coachingContentFromJson(nlohmann::ordered_json::parse(wrong)), nlohmann::json::exception)
            << wrong;
}

// Coaching written for a Russian speaker reading German is another entry than for a French
// speaker, or for the same speaker after the interface changed to Japanese.
TEST(CoachingCacheKey, NativeAndInterfaceLanguagesAndVersionAreInTheKey) {
    // Mixed case, a trailing comma and a stress mark are there to be normalized away: "EN-us" ends
    // as "en", "Think," as "think" and "ˈθɪŋk" as "θɪŋk".
    const auto forRu = CoachingEvidence::fromPrioritized(prioritized(PatternSeverity::low), "Think,", "",
                                                         "ˈθɪŋk", "ru-RU", "EN-us", "de-DE");
    const auto ru = CoachingCacheKey::fromEvidence(forRu, CoachingSource::appleIntelligence);
    // The final 2 is kCoachingContentVersion, so raising that constant changes this expected text.
    EXPECT_EQ(ru.toString(), "CoachingCacheKey(en/ru/de/think/θɪŋk/θ/appleIntelligence/2)");
    // Each pair changes one language against ru/de, first the native one, then the reader's. The
    // target is given as "en" here, which gives the same l2Code as "EN-us", so the inequality
    // comes from the changed language.
    for (const auto& [native, reader] : {std::pair{"fr", "de"}, std::pair{"ru", "ja"}}) {
        const auto other = CoachingCacheKey::fromEvidence(
            CoachingEvidence::fromPrioritized(prioritized(PatternSeverity::low), "Think,", "", "ˈθɪŋk",
                                              native, "en", reader),
            CoachingSource::appleIntelligence);
        EXPECT_NE(ru, other) << native << " " << reader;
        // A hash may collide for unequal keys in general; for these fixed keys the test expects
        // different values, which would fail if the hash left out l1Code or readerCode.
        EXPECT_NE(std::hash<CoachingCacheKey>{}(ru), std::hash<CoachingCacheKey>{}(other))
            << native << reader;
    }
    // The same evidence with another source must give another key.
    EXPECT_NE(ru, CoachingCacheKey::fromEvidence(forRu, CoachingSource::builtIn));
}

}  // namespace
}  // namespace tarvello::app
