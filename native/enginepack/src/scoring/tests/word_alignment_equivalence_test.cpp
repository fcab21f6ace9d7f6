// The interned, memoised word alignment against the earlier one on generated
// takes of real speech density: every word's heard tokens and distance agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "phonetics/ipa_tokens.hpp"

#include "scoring/tests/reference_word_scoring.hpp"
#include "scoring/word_scoring.hpp"

namespace tarvello::engine::Scoring {
namespace {

// Phonemes with stress and length marks, a decomposed and a precomposed spelling
// of one vowel and members of the near-equivalence classes, so every branch of
// the substitution cost is met.
const std::vector<std::string> kInventory{
    "p",       "t",       "k",       "b",       "d",      "\u0261",  "s",       "z",       "\u0283", "h",
    "m",       "n",       "l",       "r",       "\u0279", "\u027E",  "i",       "\u026A",  "u",      "\u028A",
    "e",       "\u025B",  "o",       "\u0254",  "a",      "\u0251",  "\u00E6",  "\u0259",  "\u028C", "\u025A",
    "i\u02D0", "\u02C8a", "\u02CCo", "e\u0301", "\u00E9", "l\u0329", "n\u0329", "t\u0283", "a\u026A"};

struct GeneratedTake {
    std::vector<std::string> expectedWordIpas;
    std::string heardIpa;
};

// About 2.75 words a second, 2-5 phonemes a word; the heard tokens substitute,
// drop and insert phonemes and now and then skip or repeat a word, and from
// word `stretchFrom` on skip (negative) or say twice over (positive)
// |stretchWords| words at once.
GeneratedTake generateTake(double seconds, unsigned seed, std::size_t stretchFrom = 0, int stretchWords = 0) {
    std::mt19937 random(seed);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    GeneratedTake take;
    const auto words = static_cast<std::size_t>(seconds * 2.75);
    for (std::size_t w = 0; w < words; ++w) {
        std::vector<std::string> tokens(2 + pick(4));
        for (auto& token : tokens) token = kInventory[pick(kInventory.size())];
        std::string expected;
        for (const auto& token : tokens) expected += (expected.empty() ? "" : " ") + token;
        take.expectedWordIpas.push_back(expected);
        const bool inStretch =
            w >= stretchFrom && w < stretchFrom + static_cast<std::size_t>(std::abs(stretchWords));
        if ((inStretch && stretchWords < 0) || chance(0.03)) continue;
        const int times = (inStretch && stretchWords > 0) || chance(0.03) ? 2 : 1;
        for (int t = 0; t < times; ++t)
            for (const auto& token : tokens) {
                if (chance(0.08)) continue;
                take.heardIpa += ' ' + (chance(0.15) ? kInventory[pick(kInventory.size())] : token);
                if (chance(0.05)) take.heardIpa += ' ' + kInventory[pick(kInventory.size())];
            }
    }
    return take;
}

TEST(WordAlignmentEquivalence, GeneratedTakesAlignAsBefore) {
    struct Case {
        double seconds;
        unsigned seed;
    };
    // Two and a half minutes are many times the band's first width; a longer take meets no other
    // branch of the alignment, it only costs the earlier form more time.
    for (const Case c : {Case{10, 1}, Case{10, 2}, Case{60, 3}, Case{150, 4}}) {
        SCOPED_TRACE(::testing::Message() << c.seconds << " s, seed " << c.seed);
        const GeneratedTake take = generateTake(c.seconds, c.seed);
        // The long take once; the short ones under a second language's compensations too.
        for (const char* language : {"en-US", "de"}) {
            if (c.seconds > 60 && language != std::string("en-US")) continue;
            EXPECT_EQ(assignActualToWords(take.expectedWordIpas, take.heardIpa, language),
                      reference::referenceAssignActualToWords(take.expectedWordIpas, take.heardIpa, language))
                << language;
        }
    }
}

// Heard tokens that drift far from the diagonal of the two streams: a long
// stretch of the script skipped or read twice, and much less or more heard
// than expected. The band round the diagonal must widen to the whole path.
TEST(WordAlignmentEquivalence, StretchesSkippedOrRepeatedAlignAsBefore) {
    struct Case {
        double seconds;
        unsigned seed;
        std::size_t from;
        int words;
    };
    for (const Case c : {Case{60, 5, 20, -40}, Case{60, 6, 100, 30}, Case{60, 7, 0, -120}, Case{30, 8, 0, 80},
                         Case{150, 9, 200, -60}}) {
        SCOPED_TRACE(::testing::Message() << c.seconds << " s, " << c.words << " words from " << c.from);
        const GeneratedTake take = generateTake(c.seconds, c.seed, c.from, c.words);
        std::vector<std::string> expected;
        for (const auto& word : take.expectedWordIpas)
            for (const auto& token : tokenizeIPA(word)) expected.push_back(token);
        const auto heard = tokenizeIPA(take.heardIpa);
        EXPECT_EQ(needlemanWunsch(expected, heard), reference::referenceNeedlemanWunsch(expected, heard));
        if (c.seconds > 60) continue;  // the word assignment over it too, where the earlier form is quick
        EXPECT_EQ(assignActualToWords(take.expectedWordIpas, take.heardIpa, "en-US"),
                  reference::referenceAssignActualToWords(take.expectedWordIpas, take.heardIpa, "en-US"));
    }
}

TEST(WordAlignmentEquivalence, TokenPairsCostAsBefore) {
    for (const auto& a : kInventory)
        for (const auto& b : kInventory) {
            EXPECT_EQ(needlemanWunsch({a}, {b}), reference::referenceNeedlemanWunsch({a}, {b}))
                << a << " / " << b;
            EXPECT_EQ(needlemanWunsch({a, b}, {b}), reference::referenceNeedlemanWunsch({a, b}, {b}));
        }
}

}  // namespace
}  // namespace tarvello::engine::Scoring
