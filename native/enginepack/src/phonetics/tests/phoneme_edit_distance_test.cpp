#include "phonetics/phoneme_edit_distance.hpp"

#include <gtest/gtest.h>

namespace tarvello::engine::Scoring {
namespace {

using Tokens = std::vector<std::string>;

TEST(TokensJoinTo, JoinsAndRhoticSchwa) {
    EXPECT_TRUE(tokensJoinTo("t", "ʃ", "tʃ"));
    EXPECT_TRUE(tokensJoinTo("ɪ", "ɹ", "ɪɚ"));
    EXPECT_TRUE(tokensJoinTo("ɪ", "r", "ɪɚ"));
    EXPECT_FALSE(tokensJoinTo("", "ʃ", "ʃ"));
    EXPECT_FALSE(tokensJoinTo("t", "", "t"));
    EXPECT_FALSE(tokensJoinTo("t", "s", ""));
    EXPECT_FALSE(tokensJoinTo("t", "s", "tʃ"));
}

struct DistanceCase {
    Tokens actual;
    Tokens expected;
    int distance;
};

TEST(PhonemeEditDistance, CountsWholeTokenEditsOnComparisonForms) {
    const DistanceCase cases[] = {
        {{"t", "ʃ", "a"}, {"tʃ", "a"}, 0},
        {{"tʃ"}, {"t", "ʃ"}, 0},
        {{"a"}, {"b"}, 1},
        {{}, {"a", "b"}, 2},
        {{"a", "b"}, {}, 2},
        {{"ˈaː", "b-"}, {"a", "ˌb"}, 0},
        {{"k", "æ", "t"}, {"k", "ɑ", "t", "s"}, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(phonemeEditDistance(c.actual, c.expected, std::nullopt), c.distance)
            << ::testing::PrintToString(c.actual) << " vs " << ::testing::PrintToString(c.expected);
    }
}

TEST(PhonemeEditDistance, UsesTheLanguageCompensation) {
    // The shipped English patterns treat a flap as t.
    EXPECT_EQ(phonemeEditDistance({"w", "ɔ", "t", "ɚ"}, {"w", "ɔ", "ɾ", "ɚ"}, std::string("en-US")), 0);
    EXPECT_EQ(phonemeEditDistance({"w", "ɔ", "t", "ɚ"}, {"w", "ɔ", "ɾ", "ɚ"}, std::string("xx")), 1);
}

}  // namespace
}  // namespace tarvello::engine::Scoring
