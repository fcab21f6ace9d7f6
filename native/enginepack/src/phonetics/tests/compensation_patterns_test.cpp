/*
 * Checks how compensation patterns are decoded, merged into one set of maps per family and applied
 * to phoneme tokens. Most tests use the small configuration below, decoded once, so their
 * expectations can be traced by hand; the last one reads the shipped file. The `expected` flag
 * throughout tells the expected side from the heard side, as some rules apply to only one of them.
 */
#include "phonetics/compensation_patterns.hpp"

#include <gtest/gtest.h>

namespace tarvello::engine {
namespace {

using Tokens = std::vector<std::string>;

// Two patterns of one family, named so that "b_later" sorts after "a_first".
constexpr const char* kConfig = R"({
  "languages": {
    "xx": {"patterns": {
      "b_later": {"equivalence": {"ɹ": "r", "θ": "t"}, "drop_tokens": ["ʔ", ""]},
      "a_first": {"equivalence": {"ɹ": "ɾ", "ɐ": "ə"},
                  "expected_unstressed_reduction": {"ʌ": "ə", "o": "ʔ"},
                  "final_devoicing": {"d": "t", "z": "s", "b": "p"},
                  "voiceless_triggers": ["t", "k"]},
      "c_empty": {"equivalence": null}
    }},
    "yy": {"patterns": {"p": {"equivalence": {"a": "b"}}}}
  },
  "protected_contrasts": {"xx": [["θ", "s"]], "yy": "a note", "zz": 3}
})";

// Shared by the tests and never changed, so their order does not matter.
const CompensationPatternConfig& config() {
    static const CompensationPatternConfig c = CompensationPatternConfig::decode(kConfig);
    return c;
}

// Uses family "xx", the one with several patterns and a list of protected contrasts.
Tokens normalized(const Tokens& tokens, bool expected) {
    return normalizeCompareTokens(compensationMaps(config(), "xx"), tokens, expected);
}

// Both patterns map ɹ, a_first to ɾ and b_later to r, and the later name decides. The mapping θ to
// t must vanish because θ stands in a protected pair of "xx".
TEST(CompensationPatterns, LaterPatternWinsAndProtectedTokensAreNeverMapped) {
    const auto maps = compensationMaps(config(), "xx");
    EXPECT_EQ(maps.equivalence.at("ɹ"), "r");
    EXPECT_EQ(maps.equivalence.at("ɐ"), "ə");
    EXPECT_FALSE(maps.equivalence.contains("θ"));
    EXPECT_EQ(normalized({"θ", "ɹ"}, false), (Tokens{"θ", "r"}));
    // "zz" has no patterns, and its protected value, a number, must not spoil the rest of the
    // file.
    EXPECT_TRUE(compensationMaps(config(), "zz").equivalence.empty());
    EXPECT_EQ(compensationMaps(config(), "yy").equivalence.at("a"), "b");  // a note protects nothing
}

// The stressed ˈʌ only loses its mark, while ʌː loses its length mark and is then reduced like a
// plain ʌ. On the heard side none of the three is reduced.
TEST(CompensationPatterns, ReductionOnlyOnTheUnstressedExpectedSide) {
    EXPECT_EQ(normalized({"ʌ", "ˈʌ", "ʌː"}, true), (Tokens{"ə", "ʌ", "ə"}));
    EXPECT_EQ(normalized({"ʌ", "ˈʌ", "ʌː"}, false), (Tokens{"ʌ", "ʌ", "ʌ"}));
}

TEST(CompensationPatterns, DroppedTokensAndPlainForms) {
    const auto maps = compensationMaps(config(), "xx");
    // "o" unstressed reduces to the drop token ʔ: dropped on both forms.
    EXPECT_EQ(normalizeCompareTokens(maps, {"o", "a"}, true), (Tokens{"a"}));
    // Dropping is decided on the reduced form, so o goes even from the plain form, which otherwise
    // shows no reduction.
    EXPECT_EQ(plainCompareTokens(maps, {"o", "a"}, true), (Tokens{"a"}));
    // Otherwise the plain form keeps the unreduced, unmapped token.
    EXPECT_EQ(plainCompareTokens(maps, {"ˈʌ", "ʌ", "ɹ", "ˈ"}, true), (Tokens{"ʌ", "ʌ", "ɹ"}));
    // On the heard side o is not reduced, never becomes ʔ and therefore stays.
    EXPECT_EQ(plainCompareTokens(maps, {"o"}, false), (Tokens{"o"}));
}

// A voiced consonant changes in two places: at the end, as d to t, and before a voiceless trigger,
// as z before k. Before the vowel a, z stays. Had θ been mapped to t, the b before it would have
// become p.
TEST(CompensationPatterns, FinalDevoicingAndVoicelessTriggers) {
    EXPECT_EQ(normalized({"a", "d"}, false), (Tokens{"a", "t"}));
    EXPECT_EQ(normalized({"z", "k", "a"}, false), (Tokens{"s", "k", "a"}));
    EXPECT_EQ(normalized({"z", "a"}, false), (Tokens{"z", "a"}));
    // The trigger test sees tokens after equivalence: θ is protected, so it stays θ and triggers nothing.
    EXPECT_EQ(normalized({"b", "θ"}, false), (Tokens{"b", "θ"}));
}

// One token alone: reduced and mapped as in a word, dropped as none, never devoiced (that asks
// where it stands in its word).
TEST(CompensationPatterns, OneTokensComparisonForm) {
    const auto maps = compensationMaps(config(), "xx");
    EXPECT_EQ(compareToken(maps, "ʌ", true), "ə");
    EXPECT_EQ(compareToken(maps, "ˈʌ", true), "ʌ");
    EXPECT_EQ(compareToken(maps, "ʌ", false), "ʌ");
    // The length mark goes before the equivalence is looked up, so ɐː finds the entry for ɐ.
    EXPECT_EQ(compareToken(maps, "ɐː", false), "ə");
    EXPECT_EQ(compareToken(maps, "d", false), "d");
    EXPECT_EQ(compareToken(maps, "ʔ", false), std::nullopt);
    // The unstressed o reduces to ʔ first, and that is a dropped token, so no value remains.
    EXPECT_EQ(compareToken(maps, "o", true), std::nullopt);
}

// A default-constructed set of maps must work without any configuration: ʌ-style reductions,
// mappings and drops are absent, and the count of tokens stays at three.
TEST(CompensationPatterns, WithoutConfigOnlyMarksGo) {
    const LanguageCompensation none;
    EXPECT_EQ(normalizeCompareTokens(none, {"ˈa", "b-", "ˑ"}, true), (Tokens{"a", "b", ""}));
}

// A single wrong type makes the whole file count as empty, not just the faulty pattern. Null is
// not treated alike everywhere: it is refused for "patterns" or for a pattern itself, but accepted
// for "languages" here and for "equivalence" in kConfig.
TEST(CompensationPatterns, InvalidFilesGiveTheEmptyConfiguration) {
    const char* invalid[] = {
        "",
        "[]",
        R"({"languages": {"xx": {}}})",
        R"({"languages": {"xx": {"patterns": null}}})",
        R"({"languages": {"xx": {"patterns": {"p": {"equivalence": {"a": 1}}}}}})",
        R"({"languages": {"xx": {"patterns": {"p": {"drop_tokens": "ʔ"}}}}})",
        R"({"languages": [], "protected_contrasts": {}})",
        R"({"protected_contrasts": "x"})",
        R"({"languages": {"xx": {"patterns": {"p": null}}}})",
    };
    for (const char* text : invalid) {
        // The input is printed on failure, since the loop would not otherwise show which text was
        // at fault.
        EXPECT_EQ(CompensationPatternConfig::decode(text), CompensationPatternConfig{}) << text;
    }
    const auto ok = CompensationPatternConfig::decode(R"({"languages": null, "other": 1})");
    EXPECT_TRUE(ok.languages.empty());
}

// The family is the lower-cased part before the first hyphen. An underscore does not cut, so
// "pt_BR" stays whole, and an empty part before a leading hyphen is skipped. In the last case the
// newline survives because it stands inside the code, not at its end.
TEST(CompensationPatterns, CompareFamily) {
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {"en-US", "en"}, {" PT-br", "pt"},   {"pt_BR", "pt_br"},    {"-x", "x"},
        {"-", ""},       {std::nullopt, ""}, {"\tDE\n-at", "de\n"},
    };
    for (const auto& [code, family] : cases)
        EXPECT_EQ(compareFamily(code), family) << code.value_or("(none)");
}

// Guards the shipped data as well as the decoder, so editing that file can break this test. The
// German case needs a final devoicing of d in it, and "fr" must keep a note instead of a list of
// contrasts.
TEST(CompensationPatterns, ShippedFileDecodes) {
    const auto& shipped = CompensationPatternConfig::shared();
    EXPECT_TRUE(shipped.languages.contains("en"));
    EXPECT_TRUE(shipped.protectedContrasts.contains("en"));
    EXPECT_FALSE(shipped.protectedContrasts.contains("fr"));  // a note
    EXPECT_EQ(normalizeCompareTokens({"ˈb", "ɛ", "d"}, std::string("de-DE"), true), (Tokens{"b", "ɛ", "t"}));
}

}  // namespace
}  // namespace tarvello::engine
