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

}  // namespace

bool tokensJoinTo(const std::string& first, const std::string& second, const std::string& target) {
    if (first.empty() || second.empty() || target.empty()) return false;
    if (unicode::canonicallyEqual(first + second, target)) return true;
    if (endsWith(target, kRhoticSchwa) && (second == "\u0279" || second == "r")) {
        return unicode::canonicallyEqual(first + std::string(kRhoticSchwa), target);
    }
    return false;
}

int phonemeEditDistance(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                        const std::optional<std::string>& languageCode) {
    const LanguageCompensation maps = compensationMaps(compareFamily(languageCode));
    const auto A = normalizeCompareTokens(maps, actual, false);
    const auto E = normalizeCompareTokens(maps, expected, true);
    if (A == E) return 0;
    if (A.empty()) return static_cast<int>(E.size());
    if (E.empty()) return static_cast<int>(A.size());
    auto C = plainCompareTokens(maps, actual, false);
    auto P = plainCompareTokens(maps, expected, true);
    if (C.size() != A.size() || P.size() != E.size()) {
        C = A;
        P = E;
    }
    const size_t rows = A.size() + 1;
    const size_t cols = E.size() + 1;
    std::vector<int> D(rows * cols);
    auto at = [&](size_t k, size_t l) -> int& { return D[k * cols + l]; };
    for (size_t k = 0; k < rows; ++k) at(k, 0) = static_cast<int>(k);
    for (size_t l = 0; l < cols; ++l) at(0, l) = static_cast<int>(l);
    for (size_t k = 1; k < rows; ++k) {
        for (size_t l = 1; l < cols; ++l) {
            int best = at(k - 1, l - 1) + (A[k - 1] == E[l - 1] ? 0 : 1);
            best = std::min({best, at(k - 1, l) + 1, at(k, l - 1) + 1});
            // Two heard tokens that together make one expected token.
            if (k >= 2 &&
                (tokensJoinTo(A[k - 2], A[k - 1], E[l - 1]) || tokensJoinTo(C[k - 2], C[k - 1], P[l - 1]))) {
                best = std::min(best, at(k - 2, l - 1));
            }
            // One heard token that makes two expected tokens.
            if (l >= 2 &&
                (tokensJoinTo(E[l - 2], E[l - 1], A[k - 1]) || tokensJoinTo(P[l - 2], P[l - 1], C[k - 1]))) {
                best = std::min(best, at(k - 1, l - 2));
            }
            at(k, l) = best;
        }
    }
    return at(rows - 1, cols - 1);
}

}  // namespace tarvello::engine::Scoring
