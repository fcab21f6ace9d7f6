#include <gtest/gtest.h>

#include "engine/scoring/tests/loaded_registry.hpp"

#include "engine/scoring/decoder_witness_policy.hpp"
#include "engine/scoring/phoneme_equivalence.hpp"

namespace tarvello::app {
namespace {

using PhonemeEquivalence = LoadedRegistry;

TEST_F(PhonemeEquivalence, NearEquivalenceTablePerFamilyInBothOrders) {
    const struct {
        const char* family;
        const char* a;
        const char* b;
        bool near;
    } cases[] = {
        {"en", "ə", "ʌ", true},                             // likely false positive
        {"en", "æ", "ɛ", false},                            // protected
        {"en", "ɹ", "r", true},   {"en", "θ", "s", false},  // protected (additional table)
        {"en", "iː", "i", false},                           // a pure length difference is never excused
        {"en", "ɪ", "i", false},  {"es", "v", "b", true},   // the table is looked up both ways
        {"de", "iː", "i", false},  // length degree differs in a length-contrasting family
        {"de", "ʏ", "ɪ", false},  {"de", "a", "ɐ", false},   // no false-positive row for German
        {"pl", "rʲ", "r", true},                             // palatalisation only
        {"pl", "je", "e", false},                            // the yod rule is Slavic-east only
        {"pl", "ɕ", "ʃ", true},   {"pl", "s", "ɕ", false},   // protected
        {"ru", "a", "ə", true},                              // reduced vowel, class A
        {"ru", "ɪ", "i", true},   {"ru", "l", "lʲ", false},  // protected palatal contrast
        {"ru", "a", "i", false},                             // different reduced classes
        {"fr", "ʁ", "χ", true},   {"fr", "y", "u", false},  {"xx", "a", "b", false}, {"en", " ", "a", false},
    };
    for (const auto& c : cases) {
        const NearEquivalence test = nearEquivalenceForFamily(c.family);
        EXPECT_EQ(test(c.a, c.b), c.near) << c.family << " " << c.a << " / " << c.b;
        EXPECT_EQ(test(c.b, c.a), c.near) << c.family << " " << c.b << " / " << c.a;
    }
}

TEST_F(PhonemeEquivalence, YodRuleIsOneWayAndEastSlavicOnly) {
    EXPECT_TRUE(nearEquivalenceForFamily("ru")("je", "e"));
    EXPECT_TRUE(nearEquivalenceForFamily("uk")("ju", "u"));
    EXPECT_FALSE(nearEquivalenceForFamily("ru")("e", "je"));  // the yod belongs to the target
    EXPECT_FALSE(nearEquivalenceForFamily("pl")("je", "e"));
}

TEST_F(PhonemeEquivalence, ClassProtectedContrastStopsTheRussianReductionRules) {
    // "ə|a" is protected in Romanian; in Russian the class rule would otherwise excuse it.
    EXPECT_TRUE(_isClassProtectedContrast("ro", "ə", "a"));
    EXPECT_FALSE(_isClassProtectedContrast("ru", "ə", "a"));
    EXPECT_FALSE(_isClassProtectedContrast("ru", "e", "ə"));  // e has no reduced class
    EXPECT_TRUE(_isProtectedContrast("ru", "lʲ", "l"));
    EXPECT_EQ(protectedContrastsFor("en").count("ɪ|i"), 1u);
    EXPECT_EQ(protectedContrastsFor("en").count("i|ɪ"), 1u);
    EXPECT_TRUE(protectedContrastsFor("nb-NO").empty());  // exact family codes only
}

TEST_F(PhonemeEquivalence, SmallRules) {
    EXPECT_EQ(ipaLengthDegree("aː"), 2);
    EXPECT_EQ(ipaLengthDegree("aˑ"), 1);
    EXPECT_EQ(ipaLengthDegree("a"), 0);
    EXPECT_TRUE(isLengthOnlyDifference("aː", "a"));
    EXPECT_FALSE(isLengthOnlyDifference("a", "a"));
    EXPECT_FALSE(isLengthOnlyDifference("", "ː"));
    EXPECT_TRUE(isYodVowelMismatch("ja", "ə"));
    EXPECT_TRUE(isYodVowelMismatch("ju", "u"));
    EXPECT_FALSE(isYodVowelMismatch("j", ""));
    EXPECT_FALSE(isPalatalizationOnlyMismatch("ʲ", ""));
}

TEST_F(PhonemeEquivalence, LearnerProjectionExcusesNothingWhenKeysAgree) {
    int calls = 0;
    const NearEquivalence always = [&](const std::string&, const std::string&) {
        ++calls;
        return true;
    };
    const NearEquivalence projected = learnerProjectedNearEquivalence(always, "en-US");
    EXPECT_FALSE(projected("ɡ", "g"));  // both g in the learner notation
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(projected("ə", "ʌ"));
}

TEST_F(PhonemeEquivalence, DecoderWitnessRowsByLocaleAndBaseLanguage) {
    const struct {
        const char* locale;
        const char* expected;
        const char* heard;
        bool withheld;
    } cases[] = {
        {"en-US", "æ", "a", true},   {"en-GB", "æ", "a", true},  // en-GB falls back to the en-US row
        {"en-GB", "ɪː", "iː", true},                             // length marks are ignored
        {"en-US", "a", "æ", false},                              // the rows are one-way
        {"zh-TW", "m", "b", true},   {"es-MX", "r", "ɾ", true},  // es-MX falls back to es-ES
        {"de-DE", "e", "ɛ", false},                              // no German row
        {"fr-FR", "e", "ɛ", true},   {"fr-CA", "ɛ", "e", true},
        {"fr-FR", "a", "θ", true},  // θ is no French phone
        {"fr-FR", "a", "i", false},  {"en-US", "æ", "æ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decoderWitnessCannotNameSubstitution(c.locale, c.expected, c.heard), c.withheld)
            << c.locale << " " << c.expected << " / " << c.heard;
}

TEST_F(PhonemeEquivalence, WithheldPhoneShowsAsPlaceholderAndMatches) {
    const DecoderWitnessIpaEvidence e = decoderWitnessIpaEvidence("kat", "kæt", "en-GB");
    EXPECT_TRUE(e.withheldSubstitution);
    EXPECT_FALSE(e.diff.hasAnyDiff());
    EXPECT_EQ(e.heardIpaForDisplay(), "k ? t");
    EXPECT_EQ(e.heardIpaForDisplay("_"), "k _ t");

    const DecoderWitnessIpaEvidence german = decoderWitnessIpaEvidence("kat", "kæt", "de-DE");
    EXPECT_FALSE(german.withheldSubstitution);
    EXPECT_TRUE(german.diff.hasAnyDiff());
    EXPECT_EQ(german.heardIpaForDisplay(), "kat");
}

}  // namespace
}  // namespace tarvello::app
