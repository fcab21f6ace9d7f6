/*
 * Shares out heard phoneme tokens among the words of a script and turns the words' edit distances
 * into accent markers. Tokens are interned to small ids, a banded global alignment pairs them with
 * the expected ones, and a heard token goes to the word of the last expected token met before or
 * with it. Groups are then capped, and after that repaired at their boundaries, because the repair
 * works within the same caps. scoreSpan and accentMarkers take this path through
 * assignActualToWords, while scoreHeardWords gets its tokens already split by word and goes
 * straight to the distances.
 */
#include "scoring/word_scoring.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "phonetics/compensation_patterns.hpp"
#include "phonetics/ipa_tokens.hpp"
#include "phonetics/unicode_text.hpp"

namespace tarvello::engine::Scoring {
namespace {

// The values must fit in two bits, as alignInBand packs four to a byte. Diagonal has to stay 0,
// since cells of the zero-filled store that are never written are read back as diagonal.
enum Direction : unsigned { diagonal = 0, up = 1, left = 2 };

// Columns each side of the path a first alignment searches.
constexpr std::size_t kFirstBandHalfWidth = 48;

std::string joined(const std::vector<std::string>& tokens) {
    std::string out;
    for (const std::string& token : tokens) {
        if (!out.empty()) out += ' ';
        out += token;
    }
    return out;
}

// Word distances met while repairing boundaries, by word and heard tokens: the
// passes ask the same few questions again and again.
class WordDistances {
  public:
    // Keeps a reference to the expected words, so they must outlive this object. They must not
    // change either: the remembered distances are filed under the word's index, not its tokens.
    WordDistances(const std::vector<std::vector<std::string>>& expectedPerWord,
                  const std::optional<std::string>& languageCode)
        : expectedPerWord_(expectedPerWord), maps_(compensationMaps(compareFamily(languageCode))) {}

    std::int64_t operator()(const std::vector<std::string>& heard, std::size_t word) {
        // Each token behind its length, so no two token lists share a key.
        std::string key = std::to_string(word);
        // Word 3 with heard tokens "a" and "b" gives the key "3:1:a:1:b". The lengths are in
        // bytes.
        for (const std::string& token : heard) {
            key += ':' + std::to_string(token.size()) + ':';
            key += token;
        }
        const auto [slot, inserted] = known_.try_emplace(std::move(key), 0);
        // The single lookup above has already put a 0 in place for a new key, and the computed
        // distance overwrites it. Later calls with the same key return without computing.
        if (inserted) slot->second = phonemeEditDistance(maps_, heard, expectedPerWord_[word]);
        return slot->second;
    }

  private:
    const std::vector<std::vector<std::string>>& expectedPerWord_;
    const LanguageCompensation maps_;  // the family's, merged once for every distance
    std::unordered_map<std::string, std::int64_t> known_;
};

// The most heard tokens a word may hold: 2 for no expected tokens, 3 for one, 4 for two, 6 for
// three. The n + 2 part gives short words some room; from two tokens on, doubling is at least as
// large.
std::size_t capOf(const std::vector<std::string>& expected) {
    const std::size_t n = expected.size();
    return std::max(2 * n, n + 2);
}

// Moves single tokens across the boundary between neighbouring words where that lowers the sum of
// their two distances. It reorders nothing and loses nothing: joining the groups gives the same
// token sequence before and after.
void repairBoundaryLeaks(std::vector<std::vector<std::string>>& grouped,
                         const std::vector<std::vector<std::string>>& expectedPerWord, WordDistances& d) {
    const std::size_t words = grouped.size();
    if (words < 2) return;
    // The pass count is a ceiling; the loop ends sooner, after the first pass that moves nothing.
    for (std::size_t pass = 0; pass < 2 * words; ++pass) {
        bool changed = false;
        for (std::size_t j = 0; j + 1 < words; ++j) {
            // L and R refer to the stored groups, so these must stay untouched until both moves
            // have been tried. The trial lists are copies.
            const std::vector<std::string>& L = grouped[j];
            const std::vector<std::string>& R = grouped[j + 1];
            const std::int64_t h = d(L, j), o = d(R, j + 1);
            std::int64_t best = h + o;
            std::vector<std::string> candidateL = L, candidateR = R;
            // First try: the right word's first token goes to the end of the left word, unless the
            // left word is already at its cap.
            if (!R.empty() && L.size() < capOf(expectedPerWord[j])) {
                std::vector<std::string> L1 = L;
                L1.push_back(R.front());
                std::vector<std::string> R1(R.begin() + 1, R.end());
                const std::int64_t H = d(L1, j), K = d(R1, j + 1);
                // A lower sum is taken outright. An equal sum is taken only if the left word was
                // already wrong and one error passes to it from the right: distances 1 and 2 may
                // become 2 and 1. With 0 and 1 the move to 1 and 0 is refused, so a perfect left
                // word is not spoiled on a tie.
                if (H + K < best || (h >= 1 && H + K == best && H <= h + 1 && K < o)) {
                    best = std::min(best, H + K);
                    candidateL = std::move(L1);
                    candidateR = std::move(R1);
                }
            }
            // Second try: the left word's last token goes to the front of the right word. It
            // starts from the unmoved groups and must strictly beat the best sum so far, including
            // that of the first try, so at most one token crosses this boundary per visit.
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

// Tokens as small numbers, each with its comparison form and near-equivalence
// class worked out once, so an alignment cell costs a few integer compares.
class TokenTable {
  public:
    // Ids are handed out in order of first appearance and index both forms_ and classes_, so the
    // two vectors must grow together. Tokens that differ in stress alone get their own ids but
    // share a form: interning "ˈa" and then "a" gives ids 0 and 1, both with form 0.
    std::uint32_t intern(const std::string& token) {
        const auto [slot, inserted] = ids_.try_emplace(token, static_cast<std::uint32_t>(forms_.size()));
        if (inserted) {
            const std::string stripped = stripCompareMarks(token);
            const std::string form = unicode::nfc(stripped);
            const auto [formSlot, formInserted] =
                formIds_.try_emplace(form, static_cast<std::uint32_t>(formIds_.size()));
            forms_.push_back(formSlot->second);
            const auto cls = nearEquivalentClass(stripped);
            // -1 stands for no class. costMatrix checks for it, as otherwise two unclassed tokens
            // would look like near equivalents.
            classes_.push_back(cls ? static_cast<std::int32_t>(*cls) : -1);
        }
        return slot->second;
    }
    std::vector<std::uint32_t> intern(const std::vector<std::string>& tokens) {
        std::vector<std::uint32_t> out;
        out.reserve(tokens.size());
        for (const std::string& token : tokens) out.push_back(intern(token));
        return out;
    }

    // substitutionCost of every pair of interned tokens, row-major by the first.
    std::vector<double> costMatrix() const {
        const std::size_t n = forms_.size();
        std::vector<double> costs(n * n);
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = 0; b < n; ++b) {
                double cost = substitutionFullCost;
                // Keep these branches in step with substitutionCost, which answers the same
                // question for two strings.
                if (a == b || forms_[a] == forms_[b])
                    cost = 0;
                else if (classes_[a] >= 0 && classes_[a] == classes_[b])
                    cost = substitutionNearCost;
                costs[a * n + b] = cost;
            }
        return costs;
    }
    std::size_t size() const { return forms_.size(); }

  private:
    std::unordered_map<std::string, std::uint32_t> ids_;
    std::unordered_map<std::string, std::uint32_t> formIds_;
    std::vector<std::uint32_t> forms_;
    std::vector<std::int32_t> classes_;
};

// Declared ahead because needlemanWunsch uses it before the band helpers are defined. Both id
// lists must come from one TokenTable, and costs must be that table's square matrix with
// tokenCount entries a row.
std::vector<AlignmentPair> alignInterned(const std::vector<std::uint32_t>& expected,
                                         const std::vector<std::uint32_t>& actual,
                                         const std::vector<double>& costs, std::size_t tokenCount);

}  // namespace

// The position of a group is its class number, so a token belongs in one group at most. Members
// must be spelled in NFC: nearEquivalentClass normalises the token it looks up but takes these
// strings as keys just as they stand.
const std::vector<std::vector<std::string>>& nearEquivalentClasses() {
    static const std::vector<std::vector<std::string>> classes{
        {"r", "\u0279", "\u027E"},
        {"\u0259", "\u028C", "\u0250"},
        {"\u025A", "\u025D", "\u0279\u0329"},
        {"i", "\u026A"},
        {"u", "\u028A"},
        {"e", "\u025B"},
        {"o", "\u0254"},
        {"a", "\u0251", "\u00E6"},
        {"l", "\u026B", "l\u0329"},
        {"n", "n\u0329"},
        {"m", "m\u0329"},
    };
    return classes;
}

std::optional<std::size_t> nearEquivalentClass(const std::string& token) {
    // Built once, on the first call, and only read afterwards.
    static const std::unordered_map<std::string, std::size_t> byToken = [] {
        std::unordered_map<std::string, std::size_t> map;
        const auto& classes = nearEquivalentClasses();
        for (std::size_t c = 0; c < classes.size(); ++c)
            for (const std::string& member : classes[c]) map.emplace(member, c);
        return map;
    }();
    const auto found = byToken.find(unicode::nfc(token));
    if (found == byToken.end()) return std::nullopt;
    return found->second;
}

// Marks are stripped before anything is compared, so "ˈa" against "a" costs 0. What is left may be
// canonically equal, which also costs 0, may share a class, as "ɹ" and "r" do, or else costs the
// full amount.
double substitutionCost(const std::string& a, const std::string& b) {
    if (a == b) return 0;
    const std::string sa = stripCompareMarks(a), sb = stripCompareMarks(b);
    if (unicode::canonicallyEqual(sa, sb)) return 0;
    const auto ca = nearEquivalentClass(sa), cb = nearEquivalentClass(sb);
    if (ca && cb && *ca == *cb) return substitutionNearCost;
    return substitutionFullCost;
}

std::vector<AlignmentPair> needlemanWunsch(const std::vector<std::string>& expected,
                                           const std::vector<std::string>& actual) {
    // One table serves both lists, so equal tokens on the two sides get equal ids.
    TokenTable table;
    const std::vector<std::uint32_t> e = table.intern(expected), a = table.intern(actual);
    return alignInterned(e, a, table.costMatrix(), table.size());
}

namespace {

// The cells of one alignment grid searched: for each expected row i (0..n),
// the heard columns lo[i]..hi[i], both never decreasing down the rows, and
// each row's first column at most one past the last row's last.
struct Band {
    std::vector<std::size_t> lo, hi;
};

// Rows i of a monotone path through the grid: the first and last column it
// takes in each row (a path from (0, 0) to (n, m)).
struct PathRows {
    std::vector<std::size_t> first, last;
};

// The diagonal of the grid as a staircase path.
PathRows diagonalRows(std::size_t n, std::size_t m) {
    // Each row starts at column i * m / n and runs on to the next row's start, which leaves no
    // hole between rows. For n = 4 and m = 6 the rows start at 0, 1, 3, 4, 6 and end at 1, 3, 4,
    // 6, 6. It divides by n, so n must not be 0.
    PathRows rows{std::vector<std::size_t>(n + 1), std::vector<std::size_t>(n + 1)};
    for (std::size_t i = 0; i <= n; ++i) rows.first[i] = i * m / n;
    for (std::size_t i = 0; i <= n; ++i) rows.last[i] = i < n ? rows.first[i + 1] : m;
    return rows;
}

Band bandAround(const PathRows& rows, std::size_t halfWidth, std::size_t m) {
    Band band{rows.first, rows.last};
    for (std::size_t i = 0; i < band.lo.size(); ++i) {
        // The comparison comes before the subtraction because the columns are unsigned and would
        // wrap round below 0. A half width of m opens every row to the full range 0 to m.
        band.lo[i] = band.lo[i] > halfWidth ? band.lo[i] - halfWidth : 0;
        band.hi[i] = std::min(m, band.hi[i] + halfWidth);
    }
    return band;
}

// The least-cost alignment within `band`, its pairs in order; cells outside
// it cost infinitely much. Ties prefer a substitution, then a skipped
// expected token, as over the whole grid.
std::vector<AlignmentPair> alignInBand(const std::vector<std::uint32_t>& expected,
                                       const std::vector<std::uint32_t>& actual,
                                       const std::vector<double>& costs, std::size_t tokenCount,
                                       const Band& band) {
    // Fills the grid row by row with two rows of costs and keeps just the chosen step of each band
    // cell, then walks those steps back from (n, m). The band has to hold both corners, which it
    // does when it is built round a path from (0, 0) to (n, m).
    const std::size_t n = expected.size(), m = actual.size();
    constexpr double kOutside = std::numeric_limits<double>::infinity();
    // Two bits a cell of each row's columns lo..hi.
    std::vector<std::size_t> rowStart(n + 2, 0);
    // Rows may differ in width, so rowStart holds the running count of cells before each row. Its
    // last entry is the total, rounded up to whole bytes for the store: 5 cells take 2 bytes.
    for (std::size_t i = 0; i <= n; ++i) rowStart[i + 1] = rowStart[i] + (band.hi[i] - band.lo[i] + 1);
    std::vector<std::uint8_t> directions((rowStart[n + 1] + 3) / 4, 0);
    auto cellOf = [&](std::size_t i, std::size_t j) { return rowStart[i] + (j - band.lo[i]); };
    auto setDirection = [&](std::size_t i, std::size_t j, unsigned direction) {
        const std::size_t cell = cellOf(i, j);
        // Cell 6 lies in byte 1 at bits 4 and 5. The OR can only add bits, so a cell may be set
        // just once, starting from zero.
        directions[cell / 4] =
            static_cast<std::uint8_t>(directions[cell / 4] | (direction << (2 * (cell % 4))));
    };
    auto direction = [&](std::size_t i, std::size_t j) {
        if (j < band.lo[i] || j > band.hi[i]) return static_cast<unsigned>(diagonal);
        const std::size_t cell = cellOf(i, j);
        return (directions[cell / 4] >> (2 * (cell % 4))) & 3u;
    };
    // Whole rows by column, only the band's cells of them written; a cell read
    // outside the band holds kOutside (columns past a row's band were never
    // written, and the one before it is set so each row).
    std::vector<double> previous(m + 1, kOutside), current(m + 1, kOutside);
    for (std::size_t j = 0; j <= band.hi[0]; ++j) previous[j] = static_cast<double>(j) * gapCost;
    for (std::size_t i = 1; i <= n; ++i) {
        const std::size_t lo = band.lo[i], hi = band.hi[i];
        // Column 0 means that every expected token so far was skipped, which costs i gaps. If the
        // band starts further right, the cell before it must be overwritten, because the swapped
        // buffer still holds a cost from two rows above that the left step would otherwise read.
        if (lo == 0)
            current[0] = static_cast<double>(i) * gapCost;
        else
            current[lo - 1] = kOutside;
        const double* costRow = costs.data() + static_cast<std::size_t>(expected[i - 1]) * tokenCount;
        // Column 0 has its value already and no column to its left, so the loop starts at 1 at the
        // earliest.
        for (std::size_t j = std::max<std::size_t>(lo, 1); j <= hi; ++j) {
            double best = previous[j - 1] + costRow[actual[j - 1]];
            unsigned choice = diagonal;
            // Strictly smaller, so a tie keeps the pairing, and after that the skipped expected
            // token.
            if (const double cost = previous[j] + gapCost; cost < best) {
                best = cost;
                choice = up;
            }
            if (const double cost = current[j - 1] + gapCost; cost < best) {
                best = cost;
                choice = left;
            }
            current[j] = best;
            // A diagonal step needs no write, since the store starts out as zeros.
            if (choice != diagonal) setDirection(i, j, choice);
        }
        // The finished row becomes the one above for the next row, and its old buffer is reused
        // without clearing.
        std::swap(previous, current);
    }
    std::vector<AlignmentPair> pairs;
    std::size_t i = n, j = m;
    // Runs from the end to the start, so the pairs come out backwards and are reversed below. Once
    // one side is used up, the rest of the other can only be gaps.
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

// The rows an alignment's path takes, and whether it comes within `margin`
// columns of an edge of `band` that is not an edge of the grid.
std::pair<PathRows, bool> rowsOf(const std::vector<AlignmentPair>& pairs, std::size_t n, std::size_t m,
                                 const Band& band, std::size_t margin) {
    // The starting values are the opposite extremes, so the first visit to a row sets both. A path
    // passes through every row, so none keeps them.
    PathRows rows{std::vector<std::size_t>(n + 1, m), std::vector<std::size_t>(n + 1, 0)};
    bool nearEdge = false;
    auto visit = [&](std::size_t i, std::size_t j) {
        rows.first[i] = std::min(rows.first[i], j);
        rows.last[i] = std::max(rows.last[i], j);
        // An edge that is also the grid's edge does not count, since nothing lies beyond it. With
        // a margin of 12, a band of columns 100 to 196 inside a wider grid counts columns below
        // 112 or above 184 as near.
        if ((band.lo[i] > 0 && j < band.lo[i] + margin) || (band.hi[i] < m && j + margin > band.hi[i]))
            nearEdge = true;
    };
    std::size_t i = 0, j = 0;
    visit(0, 0);
    for (const AlignmentPair& pair : pairs) {
        // A pair with both indices is one diagonal step; with a single index it moves along that
        // side alone.
        if (pair.expectedIndex) ++i;
        if (pair.actualIndex) ++j;
        visit(i, j);
    }
    return {std::move(rows), nearEdge};
}

std::vector<AlignmentPair> alignInterned(const std::vector<std::uint32_t>& expected,
                                         const std::vector<std::uint32_t>& actual,
                                         const std::vector<double>& costs, std::size_t tokenCount) {
    const std::size_t n = expected.size(), m = actual.size();
    std::vector<AlignmentPair> pairs;
    // An empty side leaves just gaps for the other one. Returning here also keeps n = 0 away from
    // the division in diagonalRows.
    if (n == 0) {
        for (std::size_t j = 0; j < m; ++j) pairs.push_back({std::nullopt, static_cast<std::int64_t>(j)});
        return pairs;
    }
    if (m == 0) {
        for (std::size_t i = 0; i < n; ++i) pairs.push_back({static_cast<std::int64_t>(i), std::nullopt});
        return pairs;
    }
    // Speech keeps the heard tokens near the expected ones: a band of columns
    // round the diagonal, then round the path found while that path came near
    // the band's edge (wider each time), at last the whole grid.
    PathRows centre = diagonalRows(n, m);
    for (std::size_t halfWidth = kFirstBandHalfWidth;; halfWidth *= 2) {
        // The width doubles each round, so this is reached in the end and the loop always
        // finishes. If neither side has more than 48 tokens, the first round already covers the
        // whole grid; with 200 tokens on the longer side the widths would be 48, 96, 192 and then
        // everything.
        const bool whole = halfWidth >= std::max(n, m);
        const Band band = bandAround(centre, whole ? m : halfWidth, m);
        pairs = alignInBand(expected, actual, costs, tokenCount, band);
        if (whole) return pairs;
        // The margin is a quarter of the half width, so 12 columns in the first round. A path that
        // stays clear of it is accepted without a wider search.
        auto [rows, nearEdge] = rowsOf(pairs, n, m, band, halfWidth / 4);
        if (!nearEdge) return pairs;
        centre = std::move(rows);
    }
}

}  // namespace

std::vector<AlignedWord> assignActualToWords(const std::vector<std::string>& expectedWordIpas,
                                             const std::string& actualIpa,
                                             const std::optional<std::string>& languageCode) {
    std::vector<std::vector<std::string>> expectedPerWord;
    std::vector<std::string> allExpected;
    // Parallel to allExpected: the words "a b" and "c" give 0, 0, 1. A word without tokens has no
    // entry here, so the alignment gives it nothing; it can still receive tokens from the cap or
    // the repair.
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
    // Made once expectedPerWord is complete, as it refers to that list. The repair and the final
    // distances share it, so results met during the repair are reused at the end.
    WordDistances d(expectedPerWord, languageCode);
    if (!grouped.empty()) {
        // Heard tokens before the first expected one have no earlier word to follow, so they go to
        // word 0.
        std::size_t currentWord = 0;
        TokenTable table;
        const std::vector<std::uint32_t> e = table.intern(allExpected), a = table.intern(heard);
        for (const AlignmentPair& pair : alignInterned(e, a, table.costMatrix(), table.size())) {
            // Set before the heard token is stored, so a paired token lands in its partner's word,
            // while an inserted one stays with the word of the expected token before it.
            if (pair.expectedIndex) currentWord = wordOfToken[static_cast<std::size_t>(*pair.expectedIndex)];
            if (pair.actualIndex)
                grouped[currentWord].push_back(heard[static_cast<std::size_t>(*pair.actualIndex)]);
        }
        // Runs left to right, so tokens pushed into the next word count towards that word's own
        // cap when its turn comes. The last word has no successor and its surplus is dropped.
        for (std::size_t w = 0; w < grouped.size(); ++w) {
            const std::size_t cap = capOf(expectedPerWord[w]);
            if (grouped[w].size() <= cap) continue;
            std::vector<std::string> surplus(grouped[w].begin() + static_cast<std::ptrdiff_t>(cap),
                                             grouped[w].end());
            grouped[w].resize(cap);
            if (w + 1 < grouped.size())
                grouped[w + 1].insert(grouped[w + 1].begin(), surplus.begin(), surplus.end());
        }
        repairBoundaryLeaks(grouped, expectedPerWord, d);
    }
    std::vector<AlignedWord> out;
    out.reserve(grouped.size());
    for (std::size_t w = 0; w < grouped.size(); ++w)
        out.push_back({joined(expectedPerWord[w]), joined(grouped[w]), d(grouped[w], w)});
    return out;
}

namespace {

// The result has one entry for each of the wordCount expected words, and those outside the span
// stay empty. lo turns a position within the span into the full index that the markers carry.
SpanScore spanScoreOf(const std::vector<std::string>& words, std::int64_t wordCount, std::int64_t lo,
                      const std::vector<AlignedWord>& aligned, bool heardSomething) {
    SpanScore result{std::vector<std::string>(static_cast<std::size_t>(wordCount)), {}};
    for (std::size_t i = 0; i < aligned.size(); ++i) {
        const std::size_t index = static_cast<std::size_t>(lo) + i;
        result.actualWordIpas[index] = aligned[i].actual;
        const std::string word = index < words.size() ? normalizeWord(words[index]) : std::string();
        // A marker needs a transcript word, an expected pronunciation and at least one edit.
        // Silence gives none, as every expected word would otherwise be marked as missed.
        if (!word.empty() && !aligned[i].expected.empty() && aligned[i].editDistance >= 1 && heardSomething)
            result.markers.push_back({static_cast<std::int64_t>(index), word, aligned[i].actual,
                                      aligned[i].expected, aligned[i].editDistance});
    }
    return result;
}

// Forces the range into 0 to N with its end never before its start, so the iterators built from it
// are valid. Over 5 words, 3 to 99 becomes 3 to 5, and 4 to 2 becomes the empty range 4 to 4.
std::pair<std::int64_t, std::int64_t> clampedRange(WordRange range, std::size_t wordCount) {
    const auto N = static_cast<std::int64_t>(wordCount);
    const std::int64_t lo = std::clamp<std::int64_t>(range.lowerBound, 0, N);
    return {lo, std::min(std::max(range.upperBound, lo), N)};
}

}  // namespace

SpanScore scoreSpan(const std::vector<std::string>& words, const std::vector<std::string>& expectedWordIpas,
                    const std::string& actualIpa, WordRange range,
                    const std::optional<std::string>& languageCode) {
    // The clamp goes by the expected words. The transcript may be shorter, which spanScoreOf
    // handles by giving such words no marker.
    const auto [lo, hi] = clampedRange(range, expectedWordIpas.size());
    const std::vector<std::string> span(expectedWordIpas.begin() + lo, expectedWordIpas.begin() + hi);
    return spanScoreOf(words, static_cast<std::int64_t>(expectedWordIpas.size()), lo,
                       assignActualToWords(span, actualIpa, languageCode),
                       !unicode::trimWhiteSpace(actualIpa).empty());
}

SpanScore scoreHeardWords(const std::vector<std::string>& words,
                          const std::vector<std::string>& expectedWordIpas,
                          const std::vector<std::string>& heardWordIpas, WordRange range,
                          const std::optional<std::string>& languageCode) {
    const auto [lo, hi] = clampedRange(range, expectedWordIpas.size());
    std::vector<std::vector<std::string>> expectedPerWord;
    for (std::int64_t k = lo; k < hi; ++k)
        expectedPerWord.push_back(tokenizeIPA(expectedWordIpas[static_cast<std::size_t>(k)]));
    WordDistances d(expectedPerWord, languageCode);
    std::vector<AlignedWord> aligned;
    bool heardSomething = false;
    for (std::size_t i = 0; i < expectedPerWord.size(); ++i) {
        // The heard list starts at the clamped range's first word: for the range 3 to 5 its entry
        // 0 belongs to word 3. Missing entries count as nothing heard.
        const std::vector<std::string> heard =
            tokenizeIPA(i < heardWordIpas.size() ? heardWordIpas[i] : std::string());
        // One token anywhere in the range is enough, and then a word with nothing heard is marked
        // too, with an empty heard text. No cap or boundary repair applies here, since the split
        // into words is given.
        heardSomething = heardSomething || !heard.empty();
        aligned.push_back({joined(expectedPerWord[i]), joined(heard), d(heard, i)});
    }
    return spanScoreOf(words, static_cast<std::int64_t>(expectedWordIpas.size()), lo, aligned,
                       heardSomething);
}

std::vector<AccentMarker> accentMarkers(const std::vector<TranscriptWord>& transcriptWords,
                                        const std::vector<std::string>& expectedWordIpas,
                                        const std::string& actualIpa,
                                        const std::optional<std::string>& languageCode) {
    std::vector<std::string> words;
    for (const TranscriptWord& word : transcriptWords) words.push_back(normalizeWord(word.word));
    const bool anyWord =
        std::any_of(words.begin(), words.end(), [](const std::string& w) { return !w.empty(); });
    if (!anyWord || unicode::trimWhiteSpace(actualIpa).empty()) return {};
    std::vector<std::string> fitted = expectedWordIpas;
    // Makes the expected list as long as the transcript. Extra words are cut before the alignment,
    // so heard tokens cannot be given to them; added ones are empty and therefore never marked.
    fitted.resize(words.size());
    const std::vector<AlignedWord> aligned = assignActualToWords(fitted, actualIpa, languageCode);
    std::vector<AccentMarker> markers;
    for (std::size_t i = 0; i < std::min(words.size(), aligned.size()); ++i)
        if (!words[i].empty() && !aligned[i].expected.empty() && aligned[i].editDistance > 0)
            markers.push_back({static_cast<std::int64_t>(i), words[i], aligned[i].actual, aligned[i].expected,
                               aligned[i].editDistance});
    return markers;
}

}  // namespace tarvello::engine::Scoring
