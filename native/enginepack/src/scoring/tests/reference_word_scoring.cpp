// The word alignment as it was before token interning and memoised distances,
// kept verbatim so the tests can hold the faster one to the same results.
#include "scoring/tests/reference_word_scoring.hpp"

#include <algorithm>
#include <unordered_map>

#include "phonetics/ipa_tokens.hpp"
#include "phonetics/unicode_text.hpp"

namespace tarvello::engine::Scoring::reference {
using namespace tarvello::engine::Scoring;
namespace {

enum Direction : unsigned { diagonal = 0, up = 1, left = 2 };

std::string joined(const std::vector<std::string>& tokens) {
    std::string out;
    for (const std::string& token : tokens) {
        if (!out.empty()) out += ' ';
        out += token;
    }
    return out;
}

std::int64_t distance(const std::vector<std::string>& heard, const std::vector<std::string>& expected,
                      const std::optional<std::string>& languageCode) {
    return phonemeEditDistance(heard, expected, languageCode);
}

std::size_t capOf(const std::vector<std::string>& expected) {
    const std::size_t n = expected.size();
    return std::max(2 * n, n + 2);
}

void repairBoundaryLeaks(std::vector<std::vector<std::string>>& grouped,
                         const std::vector<std::vector<std::string>>& expectedPerWord,
                         const std::optional<std::string>& languageCode) {
    const std::size_t words = grouped.size();
    if (words < 2) return;
    auto d = [&](const std::vector<std::string>& heard, std::size_t w) {
        return distance(heard, expectedPerWord[w], languageCode);
    };
    for (std::size_t pass = 0; pass < 2 * words; ++pass) {
        bool changed = false;
        for (std::size_t j = 0; j + 1 < words; ++j) {
            const std::vector<std::string>& L = grouped[j];
            const std::vector<std::string>& R = grouped[j + 1];
            const std::int64_t h = d(L, j), o = d(R, j + 1);
            std::int64_t best = h + o;
            std::vector<std::string> candidateL = L, candidateR = R;
            if (!R.empty() && L.size() < capOf(expectedPerWord[j])) {
                std::vector<std::string> L1 = L;
                L1.push_back(R.front());
                std::vector<std::string> R1(R.begin() + 1, R.end());
                const std::int64_t H = d(L1, j), K = d(R1, j + 1);
                if (H + K < best || (h >= 1 && H + K == best && H <= h + 1 && K < o)) {
                    best = std::min(best, H + K);
                    candidateL = std::move(L1);
                    candidateR = std::move(R1);
                }
            }
            if (!L.empty() && R.size() < capOf(expectedPerWord[j + 1])) {
                std::vector<std::string> L2(L.begin(), L.end() - 1);
                std::vector<std::string> R2 = R;
                R2.insert(R2.begin(), L.back());
                if (d(L2, j) + d(R2, j + 1) < best) {
                    candidateL = std::move(L2);
                    candidateR = std::move(R2);
                }
            }
            if (candidateL != grouped[j] || candidateR != grouped[j + 1]) {
                grouped[j] = std::move(candidateL);
                grouped[j + 1] = std::move(candidateR);
                changed = true;
            }
        }
        if (!changed) break;
    }
}

}  // namespace

double referenceSubstitutionCost(const std::string& a, const std::string& b) {
    if (a == b) return 0;
    const std::string sa = stripCompareMarks(a), sb = stripCompareMarks(b);
    if (unicode::canonicallyEqual(sa, sb)) return 0;
    const auto ca = nearEquivalentClass(sa), cb = nearEquivalentClass(sb);
    if (ca && cb && *ca == *cb) return substitutionNearCost;
    return substitutionFullCost;
}

std::vector<AlignmentPair> referenceNeedlemanWunsch(const std::vector<std::string>& expected,
                                                    const std::vector<std::string>& actual) {
    const std::size_t n = expected.size(), m = actual.size();
    std::vector<AlignmentPair> pairs;
    if (n == 0) {
        for (std::size_t j = 0; j < m; ++j) pairs.push_back({std::nullopt, static_cast<std::int64_t>(j)});
        return pairs;
    }
    if (m == 0) {
        for (std::size_t i = 0; i < n; ++i) pairs.push_back({static_cast<std::int64_t>(i), std::nullopt});
        return pairs;
    }
    const std::size_t width = m + 1;
    std::vector<std::uint8_t> directions(((n + 1) * width + 3) / 4, 0);
    auto setDirection = [&](std::size_t i, std::size_t j, unsigned direction) {
        const std::size_t cell = i * width + j;
        directions[cell / 4] =
            static_cast<std::uint8_t>(directions[cell / 4] | (direction << (2 * (cell % 4))));
    };
    auto direction = [&](std::size_t i, std::size_t j) {
        const std::size_t cell = i * width + j;
        return (directions[cell / 4] >> (2 * (cell % 4))) & 3u;
    };
    std::vector<double> previous(width), current(width);
    for (std::size_t j = 0; j <= m; ++j) previous[j] = static_cast<double>(j) * gapCost;
    for (std::size_t i = 1; i <= n; ++i) {
        current[0] = static_cast<double>(i) * gapCost;
        for (std::size_t j = 1; j <= m; ++j) {
            double best = previous[j - 1] + referenceSubstitutionCost(expected[i - 1], actual[j - 1]);
            unsigned choice = diagonal;
            if (const double cost = previous[j] + gapCost; cost < best) {
                best = cost;
                choice = up;
            }
            if (const double cost = current[j - 1] + gapCost; cost < best) {
                best = cost;
                choice = left;
            }
            current[j] = best;
            if (choice != diagonal) setDirection(i, j, choice);
        }
        std::swap(previous, current);
    }
    std::size_t i = n, j = m;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0) {
            switch (direction(i, j)) {
                case diagonal:
                    pairs.push_back({static_cast<std::int64_t>(i - 1), static_cast<std::int64_t>(j - 1)});
                    --i, --j;
                    break;
                case up:
                    pairs.push_back({static_cast<std::int64_t>(i - 1), std::nullopt});
                    --i;
                    break;
                default:
                    pairs.push_back({std::nullopt, static_cast<std::int64_t>(j - 1)});
                    --j;
            }
        } else if (j == 0) {
            pairs.push_back({static_cast<std::int64_t>(i - 1), std::nullopt});
            --i;
        } else {
            pairs.push_back({std::nullopt, static_cast<std::int64_t>(j - 1)});
            --j;
        }
    }
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

std::vector<AlignedWord> referenceAssignActualToWords(const std::vector<std::string>& expectedWordIpas,
                                                      const std::string& actualIpa,
                                                      const std::optional<std::string>& languageCode) {
    std::vector<std::vector<std::string>> expectedPerWord;
    std::vector<std::string> allExpected;
    std::vector<std::size_t> wordOfToken;
    for (std::size_t w = 0; w < expectedWordIpas.size(); ++w) {
        expectedPerWord.push_back(tokenizeIPA(expectedWordIpas[w]));
        for (const std::string& token : expectedPerWord.back()) {
            allExpected.push_back(token);
            wordOfToken.push_back(w);
        }
    }
    const std::vector<std::string> heard = tokenizeIPA(actualIpa);
    std::vector<std::vector<std::string>> grouped(expectedWordIpas.size());
    if (!grouped.empty()) {
        std::size_t currentWord = 0;
        for (const AlignmentPair& pair : referenceNeedlemanWunsch(allExpected, heard)) {
            if (pair.expectedIndex) currentWord = wordOfToken[static_cast<std::size_t>(*pair.expectedIndex)];
            if (pair.actualIndex)
                grouped[currentWord].push_back(heard[static_cast<std::size_t>(*pair.actualIndex)]);
        }
        for (std::size_t w = 0; w < grouped.size(); ++w) {
            const std::size_t cap = capOf(expectedPerWord[w]);
            if (grouped[w].size() <= cap) continue;
            std::vector<std::string> surplus(grouped[w].begin() + static_cast<std::ptrdiff_t>(cap),
                                             grouped[w].end());
            grouped[w].resize(cap);
            if (w + 1 < grouped.size())
                grouped[w + 1].insert(grouped[w + 1].begin(), surplus.begin(), surplus.end());
        }
        repairBoundaryLeaks(grouped, expectedPerWord, languageCode);
    }
    std::vector<AlignedWord> out;
    for (std::size_t w = 0; w < grouped.size(); ++w)
        out.push_back({joined(expectedPerWord[w]), joined(grouped[w]),
                       distance(grouped[w], expectedPerWord[w], languageCode)});
    return out;
}

}  // namespace tarvello::engine::Scoring::reference
