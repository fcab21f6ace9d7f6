#include <gtest/gtest.h>

#include "engine/takes/phoneme_diff.hpp"

namespace tarvello::app {
namespace {

// "symbol" for a match, "symbol?" differ, "symbol+" extra; "*" marks a stressed token.
std::string render(const std::vector<PhonemeToken>& tokens) {
    std::string out;
    for (const PhonemeToken& t : tokens) {
        if (!out.empty()) out += ' ';
        out += t.symbol;
        if (t.kind == PhonemeKind::differ) out += '?';
        if (t.kind == PhonemeKind::extra) out += '+';
        if (t.stressed) out += '*';
    }
    return out;
}

struct DiffCase {
    const char* name;
    const char* heard;
    const char* expected;
    bool preserveLength;
    const char* heardTokens;
    const char* expectedTokens;
};

TEST(PhonemeDiff, TokensAndAlignment) {
    const DiffCase cases[] = {
        {"both empty", "", "", false, "", ""},
        {"nothing heard", "", "kat", false, "", "k+ a+ t+"},
        {"affricate and dropped length", "ˈtʃiːz", "ˈtʃiːz", false, "tʃ* i z", "tʃ* i z"},
        {"kept length", "ˈtʃiːz", "ˈtʃiːz", true, "tʃ* iː z", "tʃ* iː z"},
        {"tilde becomes combining", "a~", "a\u0303", false, "a\u0303", "a\u0303"},
        {"one nasal mark only", "a\u0303~", "a\u0303", false, "a\u0303", "a\u0303"},
        {"precomposed nasal is another sound", "\u00E3", "a\u0303", false, "\u00E3?", "a\u0303?"},
        {"non-syllabic closes a diphthong", "aɪ\u032F", "aɪ\u032F", false, "aɪ\u032F", "aɪ\u032F"},
        {"non-syllabic after a consonant", "tɪ\u032F", "tɪ\u032F", false, "t ɪ\u032F", "t ɪ\u032F"},
        {"tie bar does not join", "t\u0361ʃ", "t\u0361ʃ", false, "t\u0361 ʃ", "t\u0361 ʃ"},
        {"two heard runs for one affricate", "t ʃ", "tʃ", false, "tʃ", "tʃ"},
        {"one heard affricate for two runs", "tʃ", "t ʃ", false, "t ʃ", "t ʃ"},
        {"r-coloured vowel split by the r rule", "wɔtɚ z", "wɔt ɹ z", false, "wɔt ɚ z", "wɔt ɹ z"},
        {"vowel substitution", "bat", "bet", false, "b a? t", "b e? t"},
        {"stress-only run gives an empty stressed token", "ˈ ka", "ka", false, "+* k a", "k a"},
        {"inserted sound", "blat", "bat", false, "b l+ a t", "b a t"},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PhonemeDiff d = diffPhonemes(c.heard, c.expected, {}, c.preserveLength);
        EXPECT_EQ(render(d.heard), c.heardTokens);
        EXPECT_EQ(render(d.expected), c.expectedTokens);
    }
}

TEST(PhonemeDiff, SubstitutionCostsPreferPlausiblePairs) {
    // One substitution (one edit) is always cheaper than a gap on each side (two edits).
    EXPECT_EQ(render(diffPhonemes("ak", "ek").heard), "a? k");
    EXPECT_EQ(render(diffPhonemes("pa", "ba").expected), "b? a");
    EXPECT_EQ(render(diffPhonemes("ʁa", "ra").heard), "ʁ? a");
    // Among equal edit counts the plausible pairing wins: the heard vowel pairs with the expected
    // vowel (1, 1) rather than with the consonant (1, 4), and the consonant is the gap.
    EXPECT_EQ(render(diffPhonemes("o", "ta").expected), "t+ a?");
    EXPECT_FALSE(diffPhonemes("", "").hasAnyDiff());
    EXPECT_TRUE(diffPhonemes("bat", "bet").hasAnyDiff());
}

TEST(PhonemeDiff, PairingCountingAndStress) {
    const PhonemeDiff d = diffPhonemes("blɪt", "bit");  // b, l extra, ɪ/i differ, t
    const auto paired = pairedHeardTokenIndexesByExpectedIndex(d);
    EXPECT_EQ(paired, (std::map<std::size_t, std::size_t>{{0, 0}, {1, 2}, {2, 3}}));
    EXPECT_EQ(pairedHeardTokensByExpectedIndex(d).at(1).symbol, "ɪ");
    EXPECT_EQ(countTargetMismatches(d), 1);
    EXPECT_EQ(
        countTargetMismatches(d, [](const std::string& target,
                                    const std::string& actual) { return target == "i" && actual == "ɪ"; }),
        0);
    EXPECT_EQ(countTargetMismatches(diffPhonemes("", "kat")), 3);

    // An inserted heard token moves the heard stress index although the same syllable is stressed.
    const PhonemeDiff s = diffPhonemes("ə ˈkat", "ˈkat");
    EXPECT_TRUE(stressPlacementDiffers(s.heard, s.expected));
    const PhonemeDiff same = diffPhonemes("ˈka", "ˈka");
    EXPECT_FALSE(stressPlacementDiffers(same.heard, same.expected));

    EXPECT_EQ((PhonemeToken{"a", PhonemeKind::match, true, false}).toString(), "[a match stressed]");
    EXPECT_EQ((PhonemeToken{"a", PhonemeKind::extra, false, true}).toString(), "[a extra stress-unmeasured]");
}

TEST(PhonemeDiff, LocaleComparesInLearnerNotationButJoinsOnPlainText) {
    // Length marks vanish in the learner key, so "iː" and "i" match without preserveLength.
    EXPECT_FALSE(diffPhonemes("i", "iː", "fr-FR").hasAnyDiff());
    EXPECT_FALSE(diffPhonemes("t ʃ", "tʃ", "en-US").hasAnyDiff());
}

TEST(PhonemeDiff, MalformedUtf8IsReadAsReplacementCharacters) {
    // A lone continuation byte and a cut-off two-byte sequence: each reads as U+FFFD.
    const PhonemeDiff d = diffPhonemes(std::string("\x80") + "ka" + "\xC9", "ka");
    ASSERT_EQ(d.heard.size(), 4u);
    EXPECT_EQ(d.heard[0].symbol, "\uFFFD");
    EXPECT_EQ(d.heard[0].kind, PhonemeKind::extra);
    EXPECT_EQ(d.heard[1].kind, PhonemeKind::match);
    EXPECT_EQ(d.heard[3].symbol, "\uFFFD");
    // Four-byte letters survive the round trip.
    EXPECT_EQ(diffPhonemes("a\U0001D400", "a\U0001D400").heard.at(1).symbol, "\U0001D400");
}

}  // namespace
}  // namespace tarvello::app
