/*
 * Checks the phoneme edit distance in two ways: against small cases worked out by hand, and
 * against a plain reference implementation on random token lists. The hand cases cover joined
 * tokens, stress and length marks, empty lists and language-dependent substitutions. The reference
 * builds its inputs with the same normalising helpers and fills the whole table directly, so a
 * mismatch points at the distance calculation and not at the token forms.
 */
#include "phonetics/phoneme_edit_distance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "phonetics/compensation_patterns.hpp"

namespace tarvello::engine::Scoring {
namespace {

using Tokens = std::vector<std::string>;

TEST(TokensJoinTo, JoinsAndRhoticSchwa) {
    EXPECT_TRUE(tokensJoinTo("t", "ʃ", "tʃ"));
    EXPECT_TRUE(tokensJoinTo("ɪ", "ɹ", "ɪɚ"));
    EXPECT_TRUE(tokensJoinTo("ɪ", "r", "ɪɚ"));
    // Plain concatenation would make this true; an empty piece is refused so that a single token
    // can't pass for a joined pair.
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

// Pairs that differ only in splitting, stress, length or a trailing hyphen cost 0. In the last
// case æ against ɑ is one substitution and the extra s one insertion, giving 2.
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

// The distance as first written: every cell asks tokensJoinTo afresh.
int cellByCellDistance(const Tokens& actual, const Tokens& expected,
                       const std::optional<std::string>& language) {
    const LanguageCompensation maps = compensationMaps(compareFamily(language));
    // The flag tells the helper which side it normalises: false for the actual tokens, true for
    // the expected ones.
    const auto A = normalizeCompareTokens(maps, actual, false),
               E = normalizeCompareTokens(maps, expected, true);
    if (A == E) return 0;
    if (A.empty() || E.empty()) return static_cast<int>(std::max(A.size(), E.size()));
    auto C = plainCompareTokens(maps, actual, false), P = plainCompareTokens(maps, expected, true);
    // The plain forms are read with the same indices as A and E below, so lists of another length
    // are replaced by A and E themselves.
    if (C.size() != A.size() || P.size() != E.size()) C = A, P = E;
    // D[k][l] is the cost of turning the first k actual tokens into the first l expected ones; row
    // and column 0 are pure deletions and insertions.
    std::vector<std::vector<int>> D(A.size() + 1, std::vector<int>(E.size() + 1));
    for (std::size_t k = 0; k <= A.size(); ++k) D[k][0] = static_cast<int>(k);
    for (std::size_t l = 0; l <= E.size(); ++l) D[0][l] = static_cast<int>(l);
    for (std::size_t k = 1; k <= A.size(); ++k)
        for (std::size_t l = 1; l <= E.size(); ++l) {
            int best = std::min(
                {D[k - 1][l - 1] + (A[k - 1] == E[l - 1] ? 0 : 1), D[k - 1][l] + 1, D[k][l - 1] + 1});
            // Two actual tokens that join into one expected token cost nothing. For t, ʃ against
            // tʃ, D[2][1] takes D[0][0] = 0, where single edits would give 2.
            if (k >= 2 &&
                (tokensJoinTo(A[k - 2], A[k - 1], E[l - 1]) || tokensJoinTo(C[k - 2], C[k - 1], P[l - 1])))
                best = std::min(best, D[k - 2][l - 1]);
            // The mirror case, one actual token against two expected ones.
            if (l >= 2 &&
                (tokensJoinTo(E[l - 2], E[l - 1], A[k - 1]) || tokensJoinTo(P[l - 2], P[l - 1], C[k - 1])))
                best = std::min(best, D[k - 1][l - 2]);
            D[k][l] = best;
        }
    return D[A.size()][E.size()];
}

// Tokens that join across their boundary: a base and a combining accent that
// compose (e + \u0301 is \u00e9), affricates, an r after a vowel against ɚ.
TEST(PhonemeEditDistance, JoinsWorkedOutOnceMatchCellByCellQuestions) {
    const Tokens inventory{"e", "\u0301",       "\u00e9", "t", "\u0283",  "t\u0283", "\u026a", "\u0279",
                           "r", "\u026a\u025a", "\u025a", "a", "\u02c8a", "d",       "\u0292", "d\u0292"};
    // A fixed seed, with plain remainders instead of a library distribution, gives the same pairs
    // on each run.
    std::mt19937 rng(3);
    auto tokens = [&] {
        // Lengths run from 0 to 6, so empty lists are compared too.
        Tokens out(rng() % 7);
        for (auto& token : out) token = inventory[rng() % inventory.size()];
        return out;
    };
    for (int round = 0; round < 400; ++round) {
        const Tokens actual = tokens(), expected = tokens();
        for (const std::optional<std::string>& language :
             {std::optional<std::string>(), std::optional<std::string>("en-US")})
            ASSERT_EQ(phonemeEditDistance(actual, expected, language),
                      cellByCellDistance(actual, expected, language))
                << ::testing::PrintToString(actual) << " vs " << ::testing::PrintToString(expected);
    }
}

}  // namespace
}  // namespace tarvello::engine::Scoring
