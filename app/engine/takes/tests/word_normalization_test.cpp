/*
 * Checks the two key forms by example: tokens lose case and marks, expected IPA loses its prosodic
 * marks and separators.
 */
#include <gtest/gtest.h>

#include "engine/takes/word_normalization.hpp"

namespace tarvello::app {
namespace {

TEST(WordNormalization, TokensLoseCaseAndSurroundingPunctuationButKeepHyphens) {
    // The apostrophe inside "Don't!" goes as well, giving "dont", while the hyphens in
    // "well-known" and "R2-D2" stay.
    const std::pair<const char*, const char*> cases[] = {
        {"Don't!", "dont"},      {"\u00ABP\u00E8re\u00BB", "p\u00E8re"}, {"well-known", "well-known"},
        {" (Hello), ", "hello"}, {"\u201CWait\u2026\u201D", "wait"},     {"R2-D2@#$%^&*_+=~", "r2-d2"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalizeToken(in), out) << in;
}

TEST(WordNormalization, ExpectedIpaLosesBlanksHyphensStressAndLength) {
    EXPECT_EQ(normalizeExpectedIpa("\u02C8h\u025B-lo\u028A \u02CCw\u025C\u02D0ld"),
              "h\u025Blo\u028Aw\u025Cld");
    EXPECT_EQ(normalizeExpectedIpa("t\u0361\u0283a\u02D1\t"), "t\u0361\u0283a");  // the tie bar stays
}

}  // namespace
}  // namespace tarvello::app
