/*
 * Computes an edit distance between heard and expected phoneme tokens in which two neighbouring
 * tokens that together spell one token on the other side match at no cost. Both lists are first
 * normalised with the language's compensation maps, and a second, plain form of each is kept so
 * that a join may be found in either form. The NFC forms needed for the join tests are worked out
 * before the table is filled, since the inner loop asks for them at every cell.
 */
#include "phonetics/phoneme_edit_distance.hpp"

#include <algorithm>

#include "phonetics/compensation_patterns.hpp"
#include "phonetics/unicode_text.hpp"

namespace tarvello::engine::Scoring {
namespace {

constexpr std::string_view kRhoticSchwa = "\u025A";  // ɚ

bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isR(const std::string& token) {
    return token == "\u0279" || token == "r";
}

// A token list ready for tokensJoinTo's questions over and over: the NFC form of
// every token, of every two neighbours joined, and of a token followed by ɚ
// where the next one is an r, each worked out once.
class JoinForms {
  public:
    explicit JoinForms(const std::vector<std::string>& tokens) : tokens_(tokens), single_(tokens.size()) {
        joined_.resize(tokens.size());
        rhotic_.resize(tokens.size());
        for (std::size_t k = 0; k < tokens.size(); ++k) {
            single_[k] = unicode::nfc(tokens[k]);
            // Slot 0 has no left neighbour and empty tokens never join, so their forms stay empty;
            // joinTo repeats the empty check before it compares.
            if (k == 0 || tokens[k - 1].empty() || tokens[k].empty()) continue;
            joined_[k] = unicode::nfc(tokens[k - 1] + tokens[k]);
            if (isR(tokens[k])) rhotic_[k] = unicode::nfc(tokens[k - 1] + std::string(kRhoticSchwa));
        }
    }
    // tokensJoinTo(tokens[k - 1], tokens[k], target.tokens[l]), k >= 1.
    bool joinTo(std::size_t k, const JoinForms& target, std::size_t l) const {
        // Must give the same answer as tokensJoinTo, so a change to the join rule belongs in both
        // places.
        const std::string& goal = target.tokens_[l];
        if (tokens_[k - 1].empty() || tokens_[k].empty() || goal.empty()) return false;
        // canonicallyEqual(a, b) is nfc(a) == nfc(b): equal texts have equal forms.
        if (joined_[k] == target.single_[l]) return true;
        return endsWith(goal, kRhoticSchwa) && isR(tokens_[k]) && rhotic_[k] == target.single_[l];
    }

  private:
    // Only a reference: the token list must outlive this object and stay unchanged, or the stored
    // forms no longer fit it.
    const std::vector<std::string>& tokens_;
    std::vector<std::string> single_, joined_, rhotic_;
};

}  // namespace

bool tokensJoinTo(const std::string& first, const std::string& second, const std::string& target) {
    // Without this check an empty token plus "a" would count as a join to "a" and hide an edit.
    if (first.empty() || second.empty() || target.empty()) return false;
    if (unicode::canonicallyEqual(first + second, target)) return true;
    // An r after a token may be heard where a rhotic schwa is expected: "t" and "ɹ" join to "tɚ",
    // although their plain concatenation "tɹ" differs from it.
    if (endsWith(target, kRhoticSchwa) && (second == "\u0279" || second == "r")) {
        return unicode::canonicallyEqual(first + std::string(kRhoticSchwa), target);
    }
    return false;
}

int phonemeEditDistance(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                        const std::optional<std::string>& languageCode) {
    return phonemeEditDistance(compensationMaps(compareFamily(languageCode)), actual, expected);
}

int phonemeEditDistance(const LanguageCompensation& maps, const std::vector<std::string>& actual,
                        const std::vector<std::string>& expected) {
    const auto A = normalizeCompareTokens(maps, actual, false);
    const auto E = normalizeCompareTokens(maps, expected, true);
    if (A == E) return 0;
    if (A.empty()) return static_cast<int>(E.size());
    if (E.empty()) return static_cast<int>(A.size());
    auto C = plainCompareTokens(maps, actual, false);
    auto P = plainCompareTokens(maps, expected, true);
    // The join tests use one index for both forms, so token k of C must correspond to token k of
    // A. When either length differs, both plain lists give way to the normalised ones.
    if (C.size() != A.size() || P.size() != E.size()) {
        C = A;
        P = E;
    }
    const JoinForms joinA(A), joinC(C), joinE(E), joinP(P);
    const size_t rows = A.size() + 1;
    const size_t cols = E.size() + 1;
    std::vector<int> D(rows * cols);
    // Cell (k, l) holds the cost of turning the first k heard tokens into the first l expected
    // ones, stored row by row. With two expected tokens cols is 3, and cell (2, 1) is D[7].
    auto at = [&](size_t k, size_t l) -> int& { return D[k * cols + l]; };
    // Against an empty list each token costs one edit, which fills the first column and the first
    // row.
    for (size_t k = 0; k < rows; ++k) at(k, 0) = static_cast<int>(k);
    for (size_t l = 0; l < cols; ++l) at(0, l) = static_cast<int>(l);
    for (size_t k = 1; k < rows; ++k) {
        for (size_t l = 1; l < cols; ++l) {
            int best = at(k - 1, l - 1) + (A[k - 1] == E[l - 1] ? 0 : 1);
            best = std::min({best, at(k - 1, l) + 1, at(k, l - 1) + 1});
            // Two heard tokens that together make one expected token.
            if (k >= 2 && (joinA.joinTo(k - 1, joinE, l - 1) || joinC.joinTo(k - 1, joinP, l - 1))) {
                // Steps back over both heard tokens and adds nothing. If "t", "ʃ" meets "tʃ" in
                // these lists, cell (2, 1) takes the 0 of cell (0, 0) instead of 2 for a
                // substitution and a deletion.
                best = std::min(best, at(k - 2, l - 1));
            }
            // One heard token that makes two expected tokens.
            if (l >= 2 && (joinE.joinTo(l - 1, joinA, k - 1) || joinP.joinTo(l - 1, joinC, k - 1))) {
                // The mirror case goes back one row and two columns, to a cell that the row-by-row
                // order has already filled.
                best = std::min(best, at(k - 1, l - 2));
            }
            at(k, l) = best;
        }
    }
    return at(rows - 1, cols - 1);
}

}  // namespace tarvello::engine::Scoring
