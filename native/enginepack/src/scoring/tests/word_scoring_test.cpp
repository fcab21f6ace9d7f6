/*
 * Checks word alignment and scoring against small cases worked out by hand and against a plain
 * full-table alignment. The random test runs both alignments on the same token lists and wants
 * identical pairs, which pins the choice between equally cheap paths as well as the cost. The
 * later tests go up through the layers: substitution costs, token pairs, tokens grouped by word,
 * then spans and transcripts with their markers. The generator has a fixed seed, so a failing
 * round can be repeated.
 */
#include "scoring/word_scoring.hpp"

#include <gtest/gtest.h>

#include <random>

#include "phonetics/ipa_tokens.hpp"

namespace tarvello::engine::Scoring {
namespace {

using Tokens = std::vector<std::string>;
using Pairs = std::vector<AlignmentPair>;
constexpr auto none = std::nullopt;

// The textbook form with the whole cost table, to hold the two-row version to.
Pairs fullTableNeedlemanWunsch(const Tokens& expected, const Tokens& actual) {
    const std::size_t n = expected.size(), m = actual.size();
    Pairs pairs;
    if (n == 0) {
        for (std::size_t j = 0; j < m; ++j) pairs.push_back({none, static_cast<std::int64_t>(j)});
        return pairs;
    }
    if (m == 0) {
        for (std::size_t i = 0; i < n; ++i) pairs.push_back({static_cast<std::int64_t>(i), none});
        return pairs;
    }
    // D[i][j] is the least cost of aligning the first i expected with the first j actual tokens.
    // The matching dir cell is the last step taken: 0 pairs two tokens, 1 skips an expected one, 2
    // skips an actual one.
    std::vector<std::vector<double>> D(n + 1, std::vector<double>(m + 1));
    std::vector<std::vector<int>> dir(n + 1, std::vector<int>(m + 1));
    for (std::size_t i = 1; i <= n; ++i) D[i][0] = static_cast<double>(i) * gapCost, dir[i][0] = 1;
    for (std::size_t j = 1; j <= m; ++j) D[0][j] = static_cast<double>(j) * gapCost, dir[0][j] = 2;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            // The strict comparisons below keep the pairing on a tie, then the skipped expected
            // token. The tested version must break ties in this order too, or the pairs differ at
            // equal cost.
            double best = D[i - 1][j - 1] + substitutionCost(expected[i - 1], actual[j - 1]);
            int d = 0;
            if (D[i - 1][j] + gapCost < best) best = D[i - 1][j] + gapCost, d = 1;
            if (D[i][j - 1] + gapCost < best) best = D[i][j - 1] + gapCost, d = 2;
            D[i][j] = best, dir[i][j] = d;
        }
    std::size_t i = n, j = m;
    while (i > 0 || j > 0) {
        // On the border just one kind of step is left, so the direction follows from which side
        // has run out.
        const int d = i > 0 && j > 0 ? dir[i][j] : (j == 0 ? 1 : 2);
        if (d == 0)
            pairs.push_back({static_cast<std::int64_t>(i - 1), static_cast<std::int64_t>(j - 1)}), --i, --j;
        else if (d == 1)
            pairs.push_back({static_cast<std::int64_t>(i - 1), none}), --i;
        else
            pairs.push_back({none, static_cast<std::int64_t>(j - 1)}), --j;
    }
    return {pairs.rbegin(), pairs.rend()};
}

TEST(WordScoring, TwoRowAlignmentMatchesTheFullTable) {
    std::mt19937 rng(11);
    const Tokens alphabet{"a", "\u0251",  "\u0259", "\u028C", "r", "\u0279",
                          "t", "\u02C8a", "i",      "\u026A", "s"};
    auto randomTokens = [&](std::size_t count) {
        Tokens tokens;
        for (std::size_t k = 0; k < count; ++k) tokens.push_back(alphabet[rng() % alphabet.size()]);
        return tokens;
    };
    // Lengths run from 0 to 11, so empty lists on either side are met. They also stay below the
    // first band's half width of 48, so the tested version searches the whole grid here.
    for (int round = 0; round < 300; ++round) {
        const Tokens expected = randomTokens(rng() % 12), actual = randomTokens(rng() % 12);
        ASSERT_EQ(needlemanWunsch(expected, actual), fullTableNeedlemanWunsch(expected, actual)) << round;
    }
}

TEST(WordScoring, SubstitutionCosts) {
    struct Case {
        const char* a;
        const char* b;
        double cost;
    };
    // Stress and length marks cost nothing and members of one near-equivalence class cost 0.4. The
    // syllabic form of a sound can sit in another class than the plain one, which makes that pair
    // cost the full 1.0.
    const std::vector<Case> cases{
        {"\u02C8a", "a", 0},       {"a\u02D0", "a", 0},
        {"\u0279", "r", 0.4},      {"\u0279", "\u0279\u0329", 1.0},
        {"\u026A", "\u028A", 1.0}, {"l", "\u026B", 0.4},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(substitutionCost(c.a, c.b), c.cost) << c.a << " " << c.b;
}

TEST(WordScoring, NeedlemanWunschCases) {
    // Skipping "a" lets "b" match at no cost, so one gap beats a substitution plus a gap.
    EXPECT_EQ(needlemanWunsch({"a", "b"}, {"b"}), (Pairs{{0, none}, {1, 0}}));
    EXPECT_EQ(needlemanWunsch({"a"}, {"b"}), (Pairs{{0, 0}}));
    EXPECT_EQ(needlemanWunsch({}, {"a", "b"}), (Pairs{{none, 0}, {none, 1}}));
    EXPECT_EQ(needlemanWunsch({"a"}, {}), (Pairs{{0, none}}));
    EXPECT_TRUE(needlemanWunsch({}, {}).empty());
}

TEST(WordScoring, AssignsHeardTokensToWords) {
    const auto silent = assignActualToWords({"a b", "c", "d"}, "", "en");
    ASSERT_EQ(silent.size(), 3u);
    for (const AlignedWord& word : silent) EXPECT_EQ(word.actual, "");
    // With nothing heard, both tokens of "a b" count as missing.
    EXPECT_EQ(silent[0].editDistance, 2);

    const auto exact = assignActualToWords({"h \u0259", "l o\u028A"}, "h \u0259 l o\u028A", "en");
    EXPECT_EQ(exact[0], (AlignedWord{"h \u0259", "h \u0259", 0}));
    EXPECT_EQ(exact[1], (AlignedWord{"l o\u028A", "l o\u028A", 0}));

    // Leading extra tokens go to the first word; trailing ones to the last word, capped there.
    const auto surplus = assignActualToWords({"a"}, "x a y z w", "en");
    // One expected token gives a cap of 3, so x, a and y stay, while z and w have no next word to
    // go to and are dropped.
    EXPECT_EQ(surplus[0].actual, "x a y");
    EXPECT_TRUE(assignActualToWords({}, "a b", "en").empty());
}

TEST(WordScoring, CapPushesSurplusIntoTheNextWord) {
    // The four inserted x follow the expected "a", so word 0 first receives five
    // tokens; it keeps three (cap 3) and the other two go in front of word 1's.
    const auto words = assignActualToWords({"a", "b"}, "a x x x x b", "en");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].actual, "a x x");
    // Both words now hold three tokens, exactly their cap, so the boundary repair can move nothing
    // either way and the pushed tokens stay put.
    EXPECT_EQ(words[1].actual, "x x b");
}

TEST(WordScoring, BoundaryRepairMovesALeakedToken) {
    // The heard "t" of word 1 sits better at the start of word 1 than at the end of word 0.
    const auto words = assignActualToWords({"a", "t a"}, "a t a", "en");
    EXPECT_EQ(words[0].actual, "a");
    EXPECT_EQ(words[1].actual, "t a");
    EXPECT_EQ(words[1].editDistance, 0);
}

TEST(WordScoring, ScoreSpanClampsAndMarksFromItsStart) {
    const std::vector<std::string> target{"a", "b", "c", "d", "e"};
    // The range 3 to 99 is cut to words 3 and 4, so "x e" is aligned with "d e" alone. Results
    // keep their place in the full list: the one mismatch is reported as word 3, not 0.
    const auto span = scoreSpan({"w0", "w1", "w2", "Word", "w4"}, target, "x e", {3, 99}, "en");
    ASSERT_EQ(span.actualWordIpas.size(), 5u);
    EXPECT_EQ(span.actualWordIpas[0], "");
    EXPECT_EQ(span.actualWordIpas[3], "x");
    EXPECT_EQ(span.actualWordIpas[4], "e");
    ASSERT_EQ(span.markers.size(), 1u);
    EXPECT_EQ(span.markers[0], (AccentMarker{3, "word", "x", "d", 1}));

    // A target word without a transcript word keeps its heard IPA but gets no marker.
    const auto missingWords = scoreSpan({"w0"}, {"a", "b"}, "x y", {0, 2}, "en");
    EXPECT_EQ(missingWords.actualWordIpas[1], "y");
    EXPECT_EQ(missingWords.markers.size(), 1u);
    // A range whose end lies before its start becomes empty, so the result still has one entry per
    // target word but nothing in it.
    const auto empty = scoreSpan({"w"}, {"a"}, "a", {1, 0}, "en");
    EXPECT_EQ(empty.actualWordIpas, (std::vector<std::string>{""}));
    EXPECT_TRUE(empty.markers.empty());
    // Blank heard text counts as silence and gives no marker, although "a" went unmatched.
    EXPECT_TRUE(scoreSpan({"w"}, {"a"}, "  \n", {0, 1}, "en").markers.empty());
}

TEST(WordScoring, AccentMarkersOverATranscript) {
    const std::vector<TranscriptWord> words{{"One", 0.0, 0.5}, {"two", 0.5, 1.0}};
    // The third expected word has no transcript word and is cut off before the alignment. What
    // remains differs just in "o" against "u", so word 1 alone is marked.
    const auto markers = accentMarkers(words, {"w a n", "t u", "extra"}, "w a n t o", "en");
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].wordIndex, 1);
    EXPECT_EQ(markers[0].word, "two");
    EXPECT_TRUE(accentMarkers(words, {"a"}, "", "en").empty());
}

}  // namespace
}  // namespace tarvello::engine::Scoring
