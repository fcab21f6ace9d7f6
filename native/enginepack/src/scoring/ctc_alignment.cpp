#include "scoring/ctc_alignment.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "common/vocab_tokens.hpp"
#include "phonetics/ipa_tokens.hpp"
#include "phonetics/unicode_text.hpp"
#include "scoring/scoring_input_error.hpp"
#include "scoring/word_scoring.hpp"

namespace tarvello::engine {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNegInf = -kInfinity;
// Past this a beam keeps nearly every state anyway: search without one.
constexpr double kWidestBeam = 1e5;

struct PathSearch {
    std::vector<std::size_t> path;  // the state of every frame
    double widestLag = 0;           // how far the path's score fell below the best of a frame
};

#if defined(__SSE2__)
// The packed steps (two bits each) of two states from which of them advanced
// (bits 0-1) and which skipped (bits 2-3): a skip is step 2, else an advance 1.
constexpr auto kPairSteps = [] {
    std::array<unsigned, 16> table{};
    for (unsigned code = 0; code < 16; ++code)
        for (unsigned lane = 0; lane < 2; ++lane) {
            const unsigned step = (code >> (2 + lane) & 1u) != 0 ? 2u : code >> lane & 1u;
            table[code] |= step << (2 * lane);
        }
    return table;
}();
#endif

// Two bits per scored trellis cell: the back-step (0, 1 or 2) of every state
// a frame scored, so a five-minute take needs at most megabytes. Each frame's
// row covers only the states it scored; any other state reads as step 0, as
// an unscored state of the whole trellis would.
class BackSteps {
  public:
    explicit BackSteps(std::size_t frames) : rows_(frames) {}
    // Frame t's row for states first..end-1, `first` a multiple of four: states
    // 4b..4b+3 past `first` in byte b, two bits each.
    std::uint8_t* beginRow(std::size_t t, std::size_t first, std::size_t end) {
        const std::size_t offset = bits_.size();
        rows_[t] = {offset, first, end};
        bits_.resize(offset + (end - first + 3) / 4, 0);
        return bits_.data() + offset;
    }
    // The steps of frame t's states from..end-1 (`from` a multiple of four),
    // one a byte in `steps`, indexed by state (room for a multiple of four).
    void setRow(std::size_t t, std::size_t from, const std::uint8_t* steps) {
        const Row& row = rows_[t];
        for (std::size_t s = from; s < row.end; s += 4) {
            const std::uint8_t* four = steps + s;
            bits_[row.offset + (s - row.first) / 4] =
                static_cast<std::uint8_t>(four[0] | four[1] << 2 | four[2] << 4 | four[3] << 6);
        }
    }
    unsigned get(std::size_t t, std::size_t s) const {
        const Row& row = rows_[t];
        if (s < row.first || s >= row.end) return 0;
        return (bits_[row.offset + (s - row.first) / 4] >> (2 * (s % 4))) & 3u;
    }

  private:
    struct Row {
        std::size_t offset = 0, first = 0, end = 0;
    };
    std::vector<Row> rows_;
    std::vector<std::uint8_t> bits_;
};

void requireColumn(std::int64_t id, std::int64_t vocabSize, const char* what) {
    if (id < 0 || id >= vocabSize) {
        std::ostringstream message;
        message << what << " " << id << " is outside the phoneme vocabulary of " << vocabSize << " entries";
        throw ScoringInputError(message.str());
    }
}

struct WordTarget {
    std::vector<std::int64_t> tokenIds;
    std::vector<std::string> keptIpas;
    std::vector<std::string> missing;
};

// The piece without its stress marks: a vocabulary holds "iː" beside "i", and a long phone
// must find its own entry before the short one its stripped form names.
std::string withoutStress(const std::string& piece) {
    std::string out = piece;
    for (std::string_view mark : {std::string_view("\u02C8"), std::string_view("\u02CC")})
        for (std::size_t at; (at = out.find(mark)) != std::string::npos;) out.erase(at, mark.size());
    return out;
}

WordTarget wordTarget(const std::string& ipa, const Alignment::VocabMap& map) {
    WordTarget word;
    for (const std::string& piece : unicode::splitWhiteSpace(ipa)) {
        const std::string stripped = unicode::nfc(stripCompareMarks(piece));
        if (stripped.empty()) continue;
        // Its own spelling first: a vocabulary may hold a phone with its stress mark.
        auto found = map.find(unicode::nfc(piece));
        if (found == map.end()) found = map.find(unicode::nfc(withoutStress(piece)));
        if (found == map.end()) found = map.find(stripped);
        if (found == map.end()) {
            word.missing.push_back(piece);
        } else {
            word.tokenIds.push_back(found->second);
            word.keptIpas.push_back(piece);
        }
    }
    return word;
}

// Per label of the vocabulary: it is no sound, the blank or a marker ("</s>", "<unk>").
std::vector<bool> soundlessLabels(const std::vector<std::string>& vocab, std::int64_t blankId) {
    std::vector<bool> noSound(vocab.size());
    for (std::size_t u = 0; u < vocab.size(); ++u)
        noSound[u] = static_cast<std::int64_t>(u) == blankId || common::isSpecialToken(vocab[u]);
    return noSound;
}

// The CTC trellis of one take: states are the target tokens with a blank
// before, between and after them (2L + 1), and a frame either stays in its
// state, advances one, or skips a blank between two different tokens.
// The scores of a frame that holds only a blank, which every gap between words allows.
std::vector<float> blankOnlyRow(std::size_t vocabSize, std::int64_t blankId) {
    constexpr float kNever = -1e4f;
    std::vector<float> row(vocabSize, kNever);
    row[static_cast<std::size_t>(blankId)] = 0;
    return row;
}

class Trellis {
  public:
    Trellis(std::span<const float> logProbs, std::size_t frames, std::size_t vocabSize,
            const std::vector<std::int64_t>& targetIds, std::int64_t blankId,
            const Alignment::FrameMask* blankOnly)
        : logProbs_(logProbs),
          T_(frames),
          V_(vocabSize),
          S_(2 * targetIds.size() + 1),
          column_(S_),
          skipBarrier_(S_, kNegInf),
          blankOnly_(blankOnly && !blankOnly->empty() ? blankOnly : nullptr) {
        const auto blank = static_cast<std::size_t>(blankId);
        if (blankOnly_) blankRow_ = blankOnlyRow(V_, blankId);
        for (std::size_t s = 0; s < S_; ++s)
            column_[s] = s % 2 == 1 ? static_cast<std::size_t>(targetIds[s / 2]) : blank;
        // Added to the score two states back: 0 where a state may be entered from
        // there (a token that differs from the token before it), -inf where not.
        for (std::size_t s = 2; s < S_; ++s)
            if (column_[s] != blank && column_[s] != column_[s - 2]) skipBarrier_[s] = 0.0;
    }

    // The best path with, at every frame, the states that fall more than `beam`
    // below that frame's best dropped from either end of the frame's states (an
    // infinite beam drops none: the exact best path). Nothing when the beam lost
    // every state that could still reach the end, or no path has a finite score.
    std::optional<PathSearch> bestPath(double beam) const {
        const std::size_t T = T_, S = S_;
        // Only the previous frame's scores are needed going forward; the path is
        // recovered from the packed back-steps. Two states of -inf before state 0
        // and after the last let every state take the same three-way choice.
        std::vector<double> previousRow(S + 4, kNegInf);
        std::vector<double> currentRow(S + 4, kNegInf);
        double* previous = previousRow.data() + 2;
        double* current = currentRow.data() + 2;
        BackSteps steps(T);
        std::vector<double> frameBest(T);
        previous[0] = emission(0, 0);
        previous[1] = emission(0, 1);
        frameBest[0] = std::max(previous[0], previous[1]);
        // The states kept at the previous frame: lo..hi-1.
        std::size_t lo = 0, hi = 2;
        std::vector<double> emissions(S);
        std::vector<std::uint8_t> rowSteps((S + 3) / 4 * 4, 0);
        for (std::size_t t = 1; t < T; ++t) {
            const float* row = rowAt(t);
            // Only states first..end-1 can both be reached by frame t (two states a
            // frame at most, from those kept) and still reach a final state by the
            // last frame; the rest never lie on the path, so they are not scored.
            const std::size_t remaining = 2 * (T - 1 - t);
            const std::size_t first = std::max(lo, S - 2 > remaining ? S - 2 - remaining : 0);
            const std::size_t end = std::min({S, 2 * t + 2, hi + 2});
            if (first >= end) return std::nullopt;
            for (std::size_t s = first; s < end; ++s) emissions[s] = static_cast<double>(row[column_[s]]);
            // Ties keep the state, then prefer one step over two. States from the
            // first of `first`'s four on are scored: those before `first` are never
            // read, and every score read outside lo..hi-1 is -inf.
            const double* from = previous;
            const std::size_t scored = first / 4 * 4;
            std::size_t s = scored;
            std::uint8_t* packed = steps.beginRow(t, scored, end);
#if defined(__SSE2__)
            // Four states at once, two a vector; the comparisons are the scalar ones
            // lane by lane, and the four steps go straight into their byte.
            auto twoStates = [&](std::size_t at) {
                const __m128d stay = _mm_loadu_pd(from + at), advance = _mm_loadu_pd(from + at - 1);
                const __m128d skip =
                    _mm_add_pd(_mm_loadu_pd(from + at - 2), _mm_loadu_pd(skipBarrier_.data() + at));
                const __m128d advances = _mm_cmplt_pd(stay, advance);
                const __m128d one = _mm_or_pd(_mm_and_pd(advances, advance), _mm_andnot_pd(advances, stay));
                const __m128d skips = _mm_cmplt_pd(one, skip);
                const __m128d best = _mm_or_pd(_mm_and_pd(skips, skip), _mm_andnot_pd(skips, one));
                _mm_storeu_pd(current + at, _mm_add_pd(best, _mm_loadu_pd(emissions.data() + at)));
                return kPairSteps[static_cast<unsigned>(_mm_movemask_pd(advances) | _mm_movemask_pd(skips)
                                                                                        << 2)];
            };
            for (; s + 4 <= end; s += 4)
                packed[(s - scored) / 4] = static_cast<std::uint8_t>(twoStates(s) | twoStates(s + 2) << 4);
#else
            (void)packed;
#endif
            const std::size_t rest = s;
            for (; s < end; ++s) {
                // From the state's own score back: s - 1 and s - 2 would wrap below state 2.
                const double* here = from + s;
                const double stay = here[0], advance = here[-1], skip = here[-2] + skipBarrier_[s];
                const bool advances = stay < advance;
                const double one = advances ? advance : stay;
                const bool skips = one < skip;
                current[s] = (skips ? skip : one) + emissions[s];
                rowSteps[s] = static_cast<std::uint8_t>(skips ? 2 : advances ? 1 : 0);
            }
            steps.setRow(t, rest, rowSteps.data());

            double best = kNegInf;
            for (std::size_t k = first; k < end; ++k) best = std::max(best, current[k]);
            frameBest[t] = best;
            // -inf - inf is -inf: an infinite beam, or a frame no path reaches, drops nothing.
            const double floor = best - beam;
            lo = first, hi = end;
            while (current[lo] < floor) ++lo;
            while (current[hi - 1] < floor) --hi;
            // What the next frame reads around lo..hi-1 must be -inf.
            std::fill(current + static_cast<std::ptrdiff_t>(lo / 4 * 4) - 2, current + lo, kNegInf);
            std::fill(current + hi, current + hi + 2, kNegInf);
            std::swap(previous, current);
        }

        PathSearch search;
        search.path.resize(T);
        std::vector<std::size_t>& path = search.path;
        if (previous[S - 2] == kNegInf && previous[S - 1] == kNegInf && !std::isinf(beam))
            return std::nullopt;
        path[T - 1] = previous[S - 2] > previous[S - 1] ? S - 2 : S - 1;
        for (std::size_t t = T - 1; t >= 1; --t) path[t - 1] = path[t] - steps.get(t, path[t]);
        // The path's score at each frame is the sum of its emissions so far.
        double score = 0;
        for (std::size_t t = 0; t < T; ++t) {
            score += emission(t, path[t]);
            if (frameBest[t] > kNegInf) search.widestLag = std::max(search.widestLag, frameBest[t] - score);
        }
        return search;
    }

  private:
  public:
    float scoreAt(std::size_t t, std::size_t v) const {
        return rowAt(t)[v];
    }

  private:
    // A frame held out of the alignment reads as one that holds only a blank.
    const float* rowAt(std::size_t t) const {
        if (blankOnly_ && t < blankOnly_->size() && (*blankOnly_)[t]) return blankRow_.data();
        return logProbs_.data() + t * V_;
    }
    double emission(std::size_t t, std::size_t s) const {
        return static_cast<double>(rowAt(t)[column_[s]]);
    }

    std::span<const float> logProbs_;
    std::size_t T_, V_, S_;
    std::vector<std::size_t> column_;
    std::vector<double> skipBarrier_;
    const Alignment::FrameMask* blankOnly_;
    std::vector<float> blankRow_;
};

}  // namespace

namespace {

#if defined(__SSE2__)
// e^x of four values of at most 0, to a few parts in ten million: x = n ln 2 + r with |r| at
// most ln 2 / 2, e^r by its series (to r^7, fitted), times 2^n written into the exponent bits.
__m128 expOfNonPositive(__m128 x) {
    x = _mm_max_ps(x, _mm_set1_ps(-87.0f));
    const __m128i whole = _mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(1.44269504088896341f)));
    const __m128 n = _mm_cvtepi32_ps(whole);
    __m128 r = _mm_sub_ps(x, _mm_mul_ps(n, _mm_set1_ps(0.693359375f)));
    r = _mm_add_ps(r, _mm_mul_ps(n, _mm_set1_ps(2.12194440e-4f)));
    __m128 y = _mm_set1_ps(1.9875691500e-4f);
    for (const float c :
         {1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f})
        y = _mm_add_ps(_mm_mul_ps(y, r), _mm_set1_ps(c));
    y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(y, _mm_mul_ps(r, r)), r), _mm_set1_ps(1.0f));
    const __m128i exponent = _mm_slli_epi32(_mm_add_epi32(whole, _mm_set1_epi32(127)), 23);
    return _mm_mul_ps(y, _mm_castsi128_ps(exponent));
}
#endif

// One row's log-softmax from `in` into `out`, which may be the same row: every value is
// read before it is written.
void logSoftmaxRow(const float* in, float* out, std::size_t width) {
    float m = -std::numeric_limits<float>::infinity();
    std::size_t v = 0;
    double sum = 0;
#if defined(__SSE2__)
    // Four at a time; a value that is not a number is passed over, as below.
    __m128 top = _mm_set1_ps(m);
    for (; v + 4 <= width; v += 4) top = _mm_max_ps(_mm_loadu_ps(in + v), top);
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, top);
    m = std::max({lanes[0], lanes[1], lanes[2], lanes[3]});
#endif
    for (; v < width; ++v)
        if (in[v] > m) m = in[v];
    v = 0;
#if defined(__SSE2__)
    __m128 terms = _mm_setzero_ps();
    const __m128 shift = _mm_set1_ps(m);
    for (; v + 4 <= width; v += 4)
        terms = _mm_add_ps(terms, expOfNonPositive(_mm_sub_ps(_mm_loadu_ps(in + v), shift)));
    _mm_store_ps(lanes, terms);
    sum = static_cast<double>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
#endif
    for (; v < width; ++v) sum += static_cast<double>(std::exp(in[v] - m));
    const double logSum = std::log(sum);
    v = 0;
#if defined(__SSE2__)
    // The same sums as below, four at a time: each value less the top in single precision, less
    // the log of the sum in double.
    const __m128d less = _mm_set1_pd(logSum);
    for (; v + 4 <= width; v += 4) {
        const __m128 x = _mm_sub_ps(_mm_loadu_ps(in + v), shift);
        const __m128 low = _mm_cvtpd_ps(_mm_sub_pd(_mm_cvtps_pd(x), less));
        const __m128 high = _mm_cvtpd_ps(_mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), less));
        _mm_storeu_ps(out + v, _mm_movelh_ps(low, high));
    }
#endif
    for (; v < width; ++v) out[v] = static_cast<float>(static_cast<double>(in[v] - m) - logSum);
}

}  // namespace

std::vector<float> logSoftmaxRowwise(const LogitsBuffer& logits) {
    const auto frames = static_cast<std::size_t>(logits.frameCount());
    const auto width = static_cast<std::size_t>(logits.vocabSize());
    const std::vector<float>& values = logits.values();
    std::vector<float> out(frames * width);
    for (std::size_t t = 0; t < frames; ++t)
        logSoftmaxRow(values.data() + t * width, out.data() + t * width, width);
    return out;
}

void logSoftmaxRowsInPlace(std::span<float> values, std::size_t width, std::size_t from, std::size_t to) {
    for (std::size_t t = from; t < to; ++t)
        logSoftmaxRow(values.data() + t * width, values.data() + t * width, width);
}

namespace Alignment {

bool piecesOfOnePhone(const std::string& a, const std::string& b) {
    const auto bare = [](const std::string& phone) {
        std::string out = unicode::nfc(stripCompareMarks(phone));
        for (const std::string_view mark : {std::string_view("\u02B2"), std::string_view("\u0303")})
            for (std::size_t at; (at = out.find(mark)) != std::string::npos;) out.erase(at, mark.size());
        return out;
    };
    const std::string x = bare(a), y = bare(b);
    if (x.empty() || y.empty()) return false;
    if (x == y) return true;
    const auto nearX = Scoring::nearEquivalentClass(x);
    if (nearX && nearX == Scoring::nearEquivalentClass(y)) return true;
    static const std::vector<std::vector<std::string_view>> kPartners{{"p", "b"},
                                                                      {"t", "d"},
                                                                      {"k", "\u0261", "g"},
                                                                      {"f", "v"},
                                                                      {"s", "z"},
                                                                      {"\u0283", "\u0292"},
                                                                      {"\u03B8", "\u00F0"},
                                                                      {"x", "\u0263", "\u03C7", "\u0281"},
                                                                      {"\u0282", "\u0290"},
                                                                      {"\u0255", "\u0291"},
                                                                      {"t\u0283", "d\u0292"},
                                                                      {"ts", "dz"},
                                                                      {"t\u0255", "d\u0291"},
                                                                      {"m", "n", "\u014B"},
                                                                      {"y", "\u028F"},
                                                                      {"\u00F8", "\u0153"},
                                                                      {"\u0268", "\u026A", "i"}};
    for (const auto& group : kPartners)
        if (std::find(group.begin(), group.end(), x) != group.end() &&
            std::find(group.begin(), group.end(), y) != group.end())
            return true;
    return false;
}

VocabMap buildVocabMap(const std::vector<std::string>& vocab) {
    // Every entry under its own text first, so that "i" names "i" and not the "iː" before it
    // whose stripped form it is; then under its stripped form where no entry is so written.
    VocabMap map;
    for (std::size_t id = 0; id < vocab.size(); ++id)
        map.try_emplace(unicode::nfc(vocab[id]), static_cast<std::int64_t>(id));
    for (std::size_t id = 0; id < vocab.size(); ++id) {
        const std::string stripped = unicode::nfc(stripCompareMarks(vocab[id]));
        if (!stripped.empty()) map.try_emplace(stripped, static_cast<std::int64_t>(id));
    }
    return map;
}

ExpectedTokens tokenizeExpected(const std::string& ipa, const VocabMap& vocabMap) {
    WordTarget word = wordTarget(ipa, vocabMap);
    return {std::move(word.tokenIds), std::move(word.missing)};
}

AlignmentResult ctcForcedAlign(const LogitsBuffer& logits, const std::vector<std::int64_t>& targetIds,
                               std::int64_t blankId) {
    if (logits.frameCount() == 0 || targetIds.empty() ||
        logits.frameCount() < static_cast<std::int64_t>(targetIds.size()))
        return ctcForcedAlignLogProbs({}, logits.frameCount(), logits.vocabSize(), targetIds, blankId);
    const std::vector<float> lp = logSoftmaxRowwise(logits);
    return ctcForcedAlignLogProbs(lp, logits.frameCount(), logits.vocabSize(), targetIds, blankId);
}

AlignmentResult ctcForcedAlignLogProbs(std::span<const float> logProbs, std::int64_t frameCount,
                                       std::int64_t vocabSize, const std::vector<std::int64_t>& targetIds,
                                       std::int64_t blankId, double beam, const FrameMask* blankOnlyFrames) {
    const auto L = static_cast<std::int64_t>(targetIds.size());
    if (frameCount <= 0) return {{}, AlignmentStatus::emptyLogits};
    if (L == 0) return {{}, AlignmentStatus::emptyTarget};
    if (frameCount < L) return {{}, AlignmentStatus::tooFewFrames};

    requireColumn(blankId, vocabSize, "blank id");
    for (std::int64_t id : targetIds) requireColumn(id, vocabSize, "target id");
    if (logProbs.size() != static_cast<std::size_t>(frameCount * vocabSize))
        throw ScoringInputError("log-probabilities do not match the frame and vocabulary counts");

    const auto T = static_cast<std::size_t>(frameCount);
    const auto V = static_cast<std::size_t>(vocabSize);
    const Trellis trellis(logProbs, T, V, targetIds, blankId, blankOnlyFrames);
    auto lp = [&](std::size_t t, std::int64_t v) {
        return static_cast<double>(trellis.scoreAt(t, static_cast<std::size_t>(v)));
    };
    // A path that had to fall far behind the best state of some frame to win
    // hints that a yet wider beam might find a better one: search again wider,
    // at last with none.
    std::optional<PathSearch> search;
    for (double width = std::isnan(beam) ? kInfinity : std::max(beam, 0.0); !search;
         width = std::max(4 * width, 1.0)) {
        if (width >= kWidestBeam) width = kInfinity;
        search = trellis.bestPath(width);
        if (search && search->widestLag > width / 2) search.reset();
    }
    const std::vector<std::size_t>& path = search->path;

    AlignmentResult result{{}, AlignmentStatus::ok};
    result.perToken.reserve(static_cast<std::size_t>(L));
    std::size_t cursor = 0;  // the path is non-decreasing, so every token's frames follow the last one's
    for (std::size_t k = 0; k < static_cast<std::size_t>(L); ++k) {
        const std::size_t state = 2 * k + 1;
        while (cursor < T && path[cursor] < state) ++cursor;
        TokenSpan span{targetIds[k], 0, 0, kNegInf};
        if (cursor < T && path[cursor] == state) {
            const std::size_t first = cursor;
            double sum = 0;
            while (cursor < T && path[cursor] == state) sum += lp(cursor++, targetIds[k]);
            span.frameStart = static_cast<std::int64_t>(first);
            span.frameEnd = static_cast<std::int64_t>(cursor);
            span.logScore =
                sum / static_cast<double>(std::max<std::int64_t>(span.frameEnd - span.frameStart, 1));
        } else {
            // One past the last frame at or before this token's leading blank.
            const auto m = static_cast<std::int64_t>(cursor);
            span.frameStart = span.frameEnd = std::min<std::int64_t>(frameCount, m);
        }
        result.perToken.push_back(span);
    }
    return result;
}

std::vector<TokenSpan> fallbackPerToken(const std::vector<std::int64_t>& targetIds, std::int64_t frameCount) {
    std::vector<TokenSpan> spans;
    spans.reserve(targetIds.size());
    const std::int64_t frames = std::max<std::int64_t>(frameCount, 0);
    for (std::size_t i = 0; i < targetIds.size(); ++i) {
        const std::int64_t at = std::min<std::int64_t>(frames, static_cast<std::int64_t>(i));
        spans.push_back({targetIds[i], at, at, kNegInf});
    }
    return spans;
}

void debugLogFallbackPerToken(std::int64_t actualCount, std::int64_t expectedCount, std::int64_t frameCount,
                              AlignmentStatus status) {
    const char* flag = std::getenv("QUINDLE_DEBUG_ALIGNMENT");
    if (flag == nullptr || std::string_view(flag) != "1") return;
    std::ostringstream line;
    line << "[alignment] fallbackPerToken hit: actual_per_token=" << actualCount
         << " expected_tokens=" << expectedCount << " frames=" << frameCount << " status=" << rawValue(status)
         << "\n";
    std::cerr << line.str() << std::flush;
}

void validateRecognizerInputs(const std::vector<std::string>& vocab, std::int64_t blankId,
                              const LogitsBuffer& logits,
                              const std::optional<std::vector<std::int32_t>>& predictedIds) {
    if (logits.frameCount() == 0) return;
    const std::int64_t V = logits.vocabSize();
    if (static_cast<std::int64_t>(vocab.size()) != V) {
        std::ostringstream message;
        message << "phoneme vocabulary has " << vocab.size() << " entries but the frame scores have " << V
                << " columns";
        throw ScoringInputError(message.str());
    }
    requireColumn(blankId, V, "blank id");
    if (predictedIds)
        for (std::int32_t id : *predictedIds) requireColumn(id, V, "recognised id");
}

namespace {

// What the one search over the frames pays, in nats of the frames' log-probabilities, to read a
// take otherwise than as its words said as written. Each was set once, on the word-alignment
// table over every placing of its stand-ins.
//
// A phone heard as another: more than a trained model's doubt between two alike labels costs over
// a whole peak (0.4 nats a frame at even odds), so that doubt stays the phone's own, and well under
// one frame of a sound heard clearly as another (8 nats and more), so that such a sound is the
// phone said wrong wherever it stands, in a word of one phone too.
constexpr double kSubstitution = 5.0;
// A phone of a said word left out: dearer than the word left out is for each of its phones, so
// that a word of which half the phones or fewer are found on the frames is left out, not laid on
// them with the rest dropped. Beside a phone heard as another it costs little: a word said as
// another word, shorter, is said wrong ("both" said "key": b heard as k, oʊ as iː, θ left out).
constexpr double kDeletion = 8.0;
constexpr double kDeletionBesideOther = 1.5;
constexpr std::size_t kMostLeftOutBesideOther = 5;
// A phone added inside a word: dearer than one between words, so that a word said twice is one
// word and one extra, not one word with phones inserted.
constexpr double kInsertion = 6.0;
// A word left out whole, for each of its phones: less than a phone heard as another, so that a
// word whose frames hold none of its phones (they are a neighbour's, or a pause's) is left out
// rather than laid on them; yet with a filler phone more than one, so that a word said wholly as
// another in its place is said wrong, not left out with an extra beside it.
constexpr double kWordSkipPerPhone = 2.0;
// Each phone heard between words that belongs to none (a word added or said twice): less than a
// phone inserted, more than nothing, so that a word's own phones stay its own.
constexpr double kFillerPhone = 3.5;
// Each frame of pause between the phones heard between two words: of two readings alike in
// phones, the one whose extras hold the less pause wins ("Oath both both lath" has "both" said
// twice, not "Oath" added before the first "both" read as "Oath" with its "b" extra).
constexpr double kPauseInExtras = 0.01;
// Each run of extras between two words: "Kate Kate ate" holds one word said twice, not "k" added
// after the first "Kate" and "eɪ t" after "ate".
constexpr double kExtraSpan = 1.0;
constexpr double kLaterExtras = 0.01;
// A frame of a phone read as another piece of it: less than the doubt of a trained model between
// the two over a frame, yet something, so that a phone that alone tells two words apart ("Ana" and
// "ama") keeps them apart.
constexpr double kAlikePiece = 1.0;
// A phone is heard as another piece of it where that piece is e^3 times as likely over its frames.
constexpr double kSureOfPiece = 3.0;
// A breath of the voice between words (a short glottal stop or schwa) costs little there.
constexpr double kBreath = 1.0;
// One sound written as the two labels a recogniser may give it ("t ʃ" for "tʃ", "a ɪ" for "aɪ"):
// a little, so that the sound's own label wins where it fits as well.
constexpr double kTwoLabels = 0.5;
// A new phone begun inside a run of frames the recogniser gives one label (the run is one sound):
// dearer than a word left out, so that a word left out does not take a frame of its neighbour's
// phone alike its own. A held run is a sound held over a word boundary (the
// last phone of one word and the same first phone of the next, "Papa a"), the blank between them
// left out by the recogniser: cutting it costs little. A run is held when kHeldRunTimesUsual times
// the take's usual run of a phone, and kHeldRun frames at least.
constexpr double kSplitRun = 10.0;
constexpr double kSplitHeldRun = 1.0;
constexpr std::int64_t kHeldRun = 8;
constexpr std::int64_t kHeldRunTimesUsual = 3;
// Marks a step from one label to the same label of the next word: taken only inside a run.
constexpr double kSameLabelOnlyInRun = -1;
// A breath is short: a longer run of a schwa or glottal stop is a phone.
constexpr std::int64_t kLongestBreath = 2;
// Junctions dearer than this (several words left out in a row) are not searched.
constexpr double kDearestJunction = 20;
// How far below the best state of a frame a state may fall before the search stops following it.
constexpr double kSearchBeam = 30;

// What a state of the search reads on a frame: the blank (or a marker, which is no sound), the
// frame's favoured sound, or one label.
enum class Reads : std::uint8_t { silence, favoured, breath, label };
enum class Role : std::uint8_t {
    gapBlank,
    gapFiller,
    gapBreath,
    phone,
    substitute,
    firstLabel,
    secondLabel,
    innerBlank,
    inserted
};

struct PathState {
    Reads reads = Reads::silence;
    Role role = Role::gapBlank;
    std::int64_t label = -1;
    std::int32_t word = -1;      // the word it belongs to, or the gap before that word
    std::int32_t position = -1;  // its phone in the word
    // Staying on a state that reads the favoured sound costs this once the sound changes: each
    // phone heard there is paid for.
    double perPhone = 0;
    std::vector<std::pair<std::int32_t, double>> from;  // predecessor (-1 the start) and cost
    // Labels read as this one: other pieces of the same phone (its length, voicing or place partner,
    // a near equivalent), which a recogniser splits a phone over or is unsure between.
    std::vector<std::int64_t> alike;
};

using Junction = std::vector<std::pair<std::int32_t, double>>;

void join(Junction& into, const Junction& from, double extra) {
    for (const auto& [state, cost] : from) {
        const double total = cost == kSameLabelOnlyInRun ? cost : cost + extra;
        if ((cost != kSameLabelOnlyInRun && total > kDearestJunction) || into.size() >= 255) continue;
        auto at = std::find_if(into.begin(), into.end(), [&](const auto& e) { return e.first == state; });
        if (at == into.end())
            into.emplace_back(state, total);
        else
            at->second = std::min(at->second, total);
    }
}

// Where a sound the lexicon writes as one phone may be written as two labels: its two halves
// when both are labels ("t" "ʃ" of "tʃ"), or a long vowel's short vowel twice.
std::optional<std::pair<std::int64_t, std::int64_t>> twoLabelsOf(const std::string& phone,
                                                                 const Alignment::VocabMap& map) {
    const std::string bare = unicode::nfc(stripCompareMarks(phone));
    const std::string longMark = "\u02D0";
    if (phone.find(longMark) != std::string::npos) {
        const auto at = map.find(bare);
        if (at != map.end() && bare != phone) return std::pair{at->second, at->second};
    }
    for (std::size_t cut = 1; cut < bare.size(); ++cut) {
        if ((static_cast<unsigned char>(bare[cut]) & 0xC0) == 0x80) continue;  // inside a character
        const auto a = map.find(bare.substr(0, cut)), b = map.find(bare.substr(cut));
        if (a != map.end() && b != map.end()) return std::pair{a->second, b->second};
    }
    return std::nullopt;
}

bool breathLabel(const std::string& label) {
    const std::string phone = unicode::nfc(stripCompareMarks(label));
    return phone == "\u0294" || phone == "\u0259";
}

// Per label, the other labels that are pieces of the same phone.
std::vector<std::vector<std::int64_t>> alikeLabels(const std::vector<std::string>& vocab,
                                                   std::int64_t blankId) {
    const std::vector<bool> noSound = soundlessLabels(vocab, blankId);
    std::vector<std::vector<std::int64_t>> alike(vocab.size());
    for (std::size_t a = 0; a < vocab.size(); ++a)
        for (std::size_t b = a + 1; b < vocab.size(); ++b)
            if (!noSound[a] && !noSound[b] && Alignment::piecesOfOnePhone(vocab[a], vocab[b])) {
                alike[a].push_back(static_cast<std::int64_t>(b));
                alike[b].push_back(static_cast<std::int64_t>(a));
            }
    return alike;
}

// The graph of the target text: before, between and after the words a gap of blank or filler
// phones; each word its phones in order, each read as itself, as its two labels, or at a cost as
// the frames' favoured sound; a phone left out, one added inside the word, or the whole word left
// out at a cost.
std::vector<PathState> searchGraph(const std::vector<WordTarget>& words,
                                   const std::vector<std::string>& vocab, const Alignment::VocabMap& map,
                                   const std::vector<std::vector<std::int64_t>>& alike,
                                   std::vector<Junction>& end) {
    const auto alikeOf = [&](std::int64_t id) { return alike[static_cast<std::size_t>(id)]; };
    std::vector<PathState> states;
    const auto add = [&](PathState state) {
        states.push_back(std::move(state));
        return static_cast<std::int32_t>(states.size() - 1);
    };
    // The states a label state may not be entered from without a blank between: those of the same label.
    const auto enter = [&](std::int32_t into, const Junction& from, double extra) {
        Junction allowed;
        for (const auto& [state, cost] : from) {
            const bool same =
                state >= 0 && state != into && states[static_cast<std::size_t>(into)].reads == Reads::label &&
                states[static_cast<std::size_t>(state)].reads == Reads::label &&
                states[static_cast<std::size_t>(state)].label == states[static_cast<std::size_t>(into)].label;
            // Across words only where a run of frames is cut (see kSplitRun): a phone that ends one
            // word and starts the next is one run of frames, or two with a blank between.
            if (same &&
                states[static_cast<std::size_t>(state)].word == states[static_cast<std::size_t>(into)].word)
                continue;
            allowed.emplace_back(state, same ? kSameLabelOnlyInRun : cost);
        }
        join(states[static_cast<std::size_t>(into)].from, allowed, extra);
    };
    Junction before{{-1, 0.0}};  // the junction into the gap's end: the start, or the word before's end
    for (std::size_t j = 0; j <= words.size(); ++j) {
        const auto w = static_cast<std::int32_t>(j);
        // The pause before the gap's extras, the extras with the pauses inside them, the pause after.
        const std::int32_t blank = add({Reads::silence, Role::gapBlank, -1, w, -1, 0, {}, {}});
        const std::int32_t filler = add({Reads::favoured, Role::gapFiller, -1, w, -1, kFillerPhone, {}, {}});
        const std::int32_t within = add({Reads::silence, Role::gapBlank, -1, w, -1, 0, {}, {}});
        const std::int32_t after = add({Reads::silence, Role::gapBlank, -1, w, -1, 0, {}, {}});
        const std::int32_t breath = add({Reads::breath, Role::gapBreath, -1, w, -1, 0, {}, {}});
        enter(blank, before, 0);
        // A breath stands apart, in the pause before the gap's extras: one beside them is of them.
        enter(blank, {{blank, 0.0}, {breath, 0.0}}, 0);
        // Of readings alike, the one whose extras come later: a word said twice is its first copy.
        const double phoneHere = kFillerPhone + kLaterExtras * static_cast<double>(words.size() - j);
        states[static_cast<std::size_t>(filler)].perPhone = phoneHere;
        enter(filler, before, phoneHere + kExtraSpan);
        enter(filler,
              {{filler, 0.0}, {blank, phoneHere + kExtraSpan}, {within, phoneHere}, {breath, phoneHere}}, 0);
        enter(within, {{filler, 0.0}, {within, kPauseInExtras}}, 0);
        enter(after, {{filler, 0.0}, {after, 0.0}}, 0);
        enter(breath, before, kBreath);
        enter(breath, {{breath, 0.0}, {blank, kBreath}}, 0);
        Junction gap = before;
        join(gap, {{blank, 0.0}, {filler, 0.0}, {after, 0.0}, {breath, 0.0}}, 0);
        if (j == words.size()) {
            end = {gap};
            break;
        }
        const WordTarget& word = words[j];
        const std::size_t L = word.tokenIds.size();
        if (L == 0) {
            before = gap;
            continue;
        }
        // junctions[k]: the states from which phone k is entered.
        std::vector<Junction> junctions{gap};
        std::vector<std::int32_t> others;  // each phone's state heard as another sound
        for (std::size_t k = 0; k < L; ++k) {
            const auto position = static_cast<std::int32_t>(k);
            const std::int64_t id = word.tokenIds[k];
            Junction entry = junctions[k];
            if (k >= 1) join(entry, junctions[k - 1], kDeletion);
            for (std::size_t m = 1; m <= kMostLeftOutBesideOther && m < k; ++m)
                join(entry, {{others[k - 1 - m], 0.0}}, kDeletionBesideOther * static_cast<double>(m));
            if (k >= 2) join(entry, junctions[k - 2], 2 * kDeletion);
            const std::int32_t phone = add({Reads::label, Role::phone, id, w, position, 0, {}, alikeOf(id)});
            enter(phone, entry, 0);
            enter(phone, {{phone, 0.0}}, 0);
            const std::int32_t other =
                add({Reads::favoured, Role::substitute, -1, w, position, kSubstitution, {}, {}});
            enter(other, entry, kSubstitution);
            enter(other, {{other, 0.0}}, 0);
            Junction exits{{phone, 0.0}, {other, 0.0}};
            if (const auto two = twoLabelsOf(k < word.keptIpas.size() ? word.keptIpas[k] : vocab[id], map)) {
                const std::int32_t first =
                    add({Reads::label, Role::firstLabel, two->first, w, position, 0, {}, {}});
                const std::int32_t second =
                    add({Reads::label, Role::secondLabel, two->second, w, position, 0, {}, {}});
                enter(first, entry, kTwoLabels);
                enter(first, {{first, 0.0}}, 0);
                // A blank may lie between the two labels; a long vowel as its short one twice needs one.
                const std::int32_t pause =
                    add({Reads::silence, Role::secondLabel, -1, w, position, 0, {}, {}});
                enter(pause, {{first, 0.0}, {pause, 0.0}}, 0);
                enter(second, {{pause, 0.0}}, 0);
                if (two->first != two->second) enter(second, {{first, 0.0}}, 0);
                enter(second, {{second, 0.0}}, 0);
                exits.emplace_back(second, 0.0);
            }
            Junction next = exits;
            if (k + 1 < L) {
                const std::int32_t inner =
                    add({Reads::silence, Role::innerBlank, -1, w, position, 0, {}, {}});
                const std::int32_t inserted =
                    add({Reads::favoured, Role::inserted, -1, w, position, kInsertion, {}, {}});
                enter(inner, exits, 0);
                enter(inner, {{inner, 0.0}, {inserted, 0.0}}, 0);
                enter(inserted, exits, kInsertion);
                enter(inserted, {{inserted, 0.0}, {inner, kInsertion}}, 0);
                join(next, {{inner, 0.0}, {inserted, 0.0}}, 0);
            }
            junctions.push_back(std::move(next));
            others.push_back(other);
        }
        Junction out = junctions[L];
        join(out, junctions[L - 1], kDeletion);
        if (L >= 2) join(out, junctions[L - 2], 2 * kDeletion);
        for (std::size_t m = 1; m <= kMostLeftOutBesideOther && m < L; ++m)
            join(out, {{others[L - 1 - m], 0.0}}, kDeletionBesideOther * static_cast<double>(m));
        join(out, gap, kWordSkipPerPhone * static_cast<double>(L));
        before = std::move(out);
    }
    return states;
}

// The best path through the graph: each frame's state. Beam-pruned as the forced alignment is.
std::vector<std::int32_t> bestGraphPath(const std::vector<PathState>& states, const Junction& end,
                                        std::span<const float> lp, std::int64_t frames, std::int64_t V,
                                        const std::vector<double>& silence,
                                        const std::vector<double>& favoured,
                                        const std::vector<double>& breath,
                                        const std::vector<double>& splitCost,
                                        const std::vector<bool>& newPhone) {
    const auto S = static_cast<std::int32_t>(states.size());
    const auto T = static_cast<std::size_t>(frames);
    std::int32_t back = 0, reach = 0;
    // Every state's predecessors in one array, for the inner loop.
    std::vector<std::size_t> firstFrom(static_cast<std::size_t>(S) + 1, 0);
    std::vector<std::int32_t> fromState;
    std::vector<double> fromCost;
    for (std::int32_t s = 0; s < S; ++s) {
        for (const auto& [p, cost] : states[static_cast<std::size_t>(s)].from) {
            if (p >= 0) back = std::max(back, p - s), reach = std::max(reach, s - p);
            fromState.push_back(p);
            fromCost.push_back(cost);
        }
        firstFrom[static_cast<std::size_t>(s) + 1] = fromState.size();
    }
    const auto emission = [&](std::size_t t, const PathState& state) {
        switch (state.reads) {
            case Reads::silence:
                return silence[t];
            case Reads::favoured:
                return favoured[t];
            case Reads::breath:
                return breath[t];
            case Reads::label: {
                const float* row = lp.data() + t * static_cast<std::size_t>(V);
                float best = row[state.label];
                for (const std::int64_t u : state.alike)
                    best = std::max(best, row[u] - static_cast<float>(kAlikePiece));
                return static_cast<double>(best);
            }
        }
        return kNegInf;
    };
    for (double beam = kSearchBeam;; beam = kInfinity) {
        std::vector<double> previous(static_cast<std::size_t>(S), kNegInf), current(previous);
        struct Row {
            std::size_t offset;
            std::int32_t first, end;
        };
        std::vector<Row> rows(T);
        std::vector<std::uint8_t> steps;
        std::int32_t lo = S, hi = 0;
        for (std::int32_t s = 0; s < S; ++s) {
            const PathState& state = states[static_cast<std::size_t>(s)];
            for (std::size_t i = 0; i < state.from.size(); ++i)
                if (state.from[i].first < 0) {
                    current[static_cast<std::size_t>(s)] = -state.from[i].second + emission(0, state);
                    lo = std::min(lo, s), hi = std::max(hi, s + 1);
                }
        }
        rows[0] = {0, 0, 0};
        const auto prune = [&](std::vector<double>& row) {
            double best = kNegInf;
            for (std::int32_t s = lo; s < hi; ++s) best = std::max(best, row[static_cast<std::size_t>(s)]);
            const double floor = best - beam;
            while (lo < hi && !(row[static_cast<std::size_t>(lo)] >= floor)) ++lo;
            while (hi > lo && !(row[static_cast<std::size_t>(hi - 1)] >= floor)) --hi;
        };
        prune(current);
        for (std::size_t t = 1; t < T && lo < hi; ++t) {
            std::swap(previous, current);
            const std::int32_t first = std::max(lo - back, 0), last = std::min(hi + reach, S);
            rows[t] = {steps.size(), first, last};
            steps.resize(steps.size() + static_cast<std::size_t>(last - first), 0);
            std::uint8_t* step = steps.data() + rows[t].offset;
            const bool changed = newPhone[t];
            for (std::int32_t s = first; s < last; ++s) {
                const PathState& state = states[static_cast<std::size_t>(s)];
                double best = kNegInf;
                std::size_t chosen = 0;
                const std::size_t from = firstFrom[static_cast<std::size_t>(s)];
                const std::size_t count = firstFrom[static_cast<std::size_t>(s) + 1] - from;
                for (std::size_t i = 0; i < count; ++i) {
                    const std::int32_t p = fromState[from + i];
                    if (p < lo || p >= hi) continue;
                    const double cost = fromCost[from + i];
                    if (cost == kSameLabelOnlyInRun && splitCost[t] == 0) continue;
                    double value =
                        previous[static_cast<std::size_t>(p)] - (cost == kSameLabelOnlyInRun ? 0 : cost);
                    if (p == s && changed) value -= state.perPhone;
                    if (p != s) value -= splitCost[t];
                    if (value > best) best = value, chosen = i;
                }
                current[static_cast<std::size_t>(s)] = best + (best > kNegInf ? emission(t, state) : 0);
                step[s - first] = static_cast<std::uint8_t>(chosen);
            }
            lo = first, hi = last;
            prune(current);
        }
        double best = kNegInf;
        std::int32_t last = -1;
        for (const auto& [s, cost] : end)
            if (s >= lo && s < hi && current[static_cast<std::size_t>(s)] - cost > best)
                best = current[static_cast<std::size_t>(s)] - cost, last = s;
        if (last < 0) {
            if (std::isinf(beam)) return {};
            continue;
        }
        std::vector<std::int32_t> path(T);
        path[T - 1] = last;
        for (std::size_t t = T - 1; t >= 1; --t) {
            const Row& row = rows[t];
            const std::int32_t s = path[t];
            const std::uint8_t i = s >= row.first && s < row.end
                                       ? steps[row.offset + static_cast<std::size_t>(s - row.first)]
                                       : 0;
            path[t - 1] = states[static_cast<std::size_t>(s)].from[i].first;
        }
        return path;
    }
}

// The take read through the one search: per word whether it was said, each phone's frames and
// what was heard there, and what was heard between words.
struct WordPath {
    struct Phone {
        std::int64_t frameStart = -1, frameEnd = -1;
        std::int64_t heardId = -1;  // -1: left out
        bool asWritten = false;
        std::int64_t secondId = -1, cut = -1;  // heard as two labels
    };
    std::vector<bool> said;
    std::vector<std::vector<Phone>> phones;
    std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> inserted;  // per word: (frame, id)
    std::vector<Alignment::ExtraHeardSpan> extras;
    std::vector<bool> filler;  // per frame: heard between words, of no word
    bool follows = true;
};

WordPath searchWords(const std::vector<WordTarget>& words, const std::vector<std::string>& vocab,
                     const Alignment::VocabMap& map, std::span<const float> lp, std::int64_t T,
                     std::int64_t V, std::int64_t blankId) {
    WordPath out;
    out.said.assign(words.size(), false);
    out.phones.resize(words.size());
    out.inserted.resize(words.size());
    for (std::size_t j = 0; j < words.size(); ++j) out.phones[j].resize(words[j].tokenIds.size());
    out.filler.assign(static_cast<std::size_t>(std::max<std::int64_t>(T, 0)), false);
    if (T <= 0 || lp.size() != static_cast<std::size_t>(T * V)) return out;
    const std::vector<bool> noSound = soundlessLabels(vocab, blankId);
    std::vector<double> silence(static_cast<std::size_t>(T)), favoured(static_cast<std::size_t>(T));
    std::vector<double> breath(static_cast<std::size_t>(T), kNegInf);
    std::vector<bool> breathId(static_cast<std::size_t>(V), false);
    for (std::int64_t u = 0; u < V; ++u)
        breathId[static_cast<std::size_t>(u)] = breathLabel(vocab[static_cast<std::size_t>(u)]);
    std::vector<std::int64_t> favouredId(static_cast<std::size_t>(T), -1);
    for (std::int64_t t = 0; t < T; ++t) {
        const float* row = lp.data() + t * V;
        double quiet = kNegInf, best = kNegInf;
        for (std::int64_t u = 0; u < V; ++u) {
            if (breathId[static_cast<std::size_t>(u)])
                breath[static_cast<std::size_t>(t)] =
                    std::max(breath[static_cast<std::size_t>(t)], static_cast<double>(row[u]));
            if (noSound[static_cast<std::size_t>(u)])
                quiet = std::max(quiet, static_cast<double>(row[u]));
            else if (row[u] > best)
                best = row[u], favouredId[static_cast<std::size_t>(t)] = u;
        }
        silence[static_cast<std::size_t>(t)] = quiet;
        favoured[static_cast<std::size_t>(t)] = best;
    }
    // Each frame's top label (a marker reads as the blank) and the length of its run.
    std::vector<std::int64_t> top(static_cast<std::size_t>(T));
    for (std::int64_t t = 0; t < T; ++t) {
        const float* row = lp.data() + t * V;
        const auto best = std::max_element(row, row + V) - row;
        top[static_cast<std::size_t>(t)] = noSound[static_cast<std::size_t>(best)] ? blankId : best;
    }
    // A run is held when three times the take's usual run of a phone, and eight frames at least.
    std::vector<std::int64_t> runs;
    for (std::int64_t from = 0, to = 0; from < T; from = to) {
        while (to < T && top[static_cast<std::size_t>(to)] == top[static_cast<std::size_t>(from)]) ++to;
        if (top[static_cast<std::size_t>(from)] != blankId) runs.push_back(to - from);
    }
    std::int64_t held = kHeldRun;
    if (!runs.empty()) {
        std::nth_element(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2),
                         runs.end());
        held = std::max(kHeldRun, kHeldRunTimesUsual * runs[runs.size() / 2]);
    }
    std::vector<double> splitCost(static_cast<std::size_t>(T), 0.0);
    for (std::int64_t from = 0, to = 0; from < T; from = to) {
        while (to < T && top[static_cast<std::size_t>(to)] == top[static_cast<std::size_t>(from)]) ++to;
        if (top[static_cast<std::size_t>(from)] == blankId) continue;
        for (std::int64_t t = from + 1; t < to; ++t)
            splitCost[static_cast<std::size_t>(t)] = to - from >= held ? kSplitHeldRun : kSplitRun;
        if (to - from > kLongestBreath)
            for (std::int64_t t = from; t < to; ++t) breath[static_cast<std::size_t>(t)] = kNegInf;
    }
    // Where the favoured sound changes to another phone: not to another piece of the same one.
    std::vector<bool> newPhone(static_cast<std::size_t>(T), false);
    for (std::int64_t t = 1; t < T; ++t) {
        const std::int64_t a = favouredId[static_cast<std::size_t>(t - 1)],
                           b = favouredId[static_cast<std::size_t>(t)];
        newPhone[static_cast<std::size_t>(t)] =
            a != b &&
            (a < 0 || b < 0 ||
             !piecesOfOnePhone(vocab[static_cast<std::size_t>(a)], vocab[static_cast<std::size_t>(b)]));
    }
    std::vector<Junction> end;
    const std::vector<std::vector<std::int64_t>> alike = alikeLabels(vocab, blankId);
    const auto alikeOf = [&](std::int64_t id) { return alike[static_cast<std::size_t>(id)]; };
    const std::vector<PathState> states = searchGraph(words, vocab, map, alike, end);
    const std::vector<std::int32_t> path =
        bestGraphPath(states, end.front(), lp, T, V, silence, favoured, breath, splitCost, newPhone);
    if (path.empty()) return out;

    // The favoured sound over frames from..to-1: each frame's log-probabilities summed.
    // Of all sounds, or of `own` and `alike` only when `own` is given.
    const auto favouredOver = [&](std::int64_t from, std::int64_t to, std::int64_t own,
                                  const std::vector<std::int64_t>& alike) {
        std::int64_t best = -1;
        double bestSum = kNegInf;
        for (std::int64_t u = 0; u < V; ++u) {
            if (noSound[static_cast<std::size_t>(u)]) continue;
            if (own >= 0 && u != own && std::find(alike.begin(), alike.end(), u) == alike.end()) continue;
            double sum = 0;
            for (std::int64_t t = from; t < to; ++t) sum += lp[static_cast<std::size_t>(t * V + u)];
            if (sum > bestSum) bestSum = sum, best = u;
        }
        return best;
    };
    struct Run {
        std::int64_t id, from, to;
    };
    std::vector<Run> fillerRuns;  // per gap, collected below
    std::vector<std::int32_t> fillerGap;
    for (std::int64_t t = 0; t < T; ++t) {
        const PathState& state = states[static_cast<std::size_t>(path[static_cast<std::size_t>(t)])];
        const auto j = static_cast<std::size_t>(state.word);
        if (state.role == Role::gapFiller) {
            out.filler[static_cast<std::size_t>(t)] = true;
            const std::int64_t id = favouredId[static_cast<std::size_t>(t)];
            const bool goesOn = !fillerRuns.empty() && fillerGap.back() == state.word &&
                                fillerRuns.back().to == t && !newPhone[static_cast<std::size_t>(t)];
            if (goesOn)
                fillerRuns.back().to = t + 1;
            else
                fillerRuns.push_back({id, t, t + 1}), fillerGap.push_back(state.word);
            continue;
        }
        if (state.role == Role::gapBreath) out.filler[static_cast<std::size_t>(t)] = true;
        if (state.role == Role::gapBlank || state.role == Role::gapBreath || state.role == Role::innerBlank)
            continue;
        out.said[j] = true;
        if (state.role == Role::inserted) {
            auto& ins = out.inserted[j];
            const std::int64_t id = favouredId[static_cast<std::size_t>(t)];
            if (ins.empty() || newPhone[static_cast<std::size_t>(t)] ||
                path[static_cast<std::size_t>(t - 1)] != path[static_cast<std::size_t>(t)])
                ins.emplace_back(t, id);
            continue;
        }
        WordPath::Phone& phone = out.phones[j][static_cast<std::size_t>(state.position)];
        if (phone.frameStart < 0) phone.frameStart = t;
        phone.frameEnd = t + 1;
        if (state.role == Role::phone) {
            phone.heardId = -3;  // the piece its frames favour, below
        } else if (state.role == Role::substitute) {
            phone.heardId = -2;  // worked out below from its frames
        } else if (state.role == Role::firstLabel) {
            phone.heardId = words[j].tokenIds[static_cast<std::size_t>(state.position)];
            phone.asWritten = true;
            phone.secondId = -2;
        } else if (state.role == Role::secondLabel && state.reads == Reads::label) {
            if (phone.cut < 0) phone.cut = t;
            phone.secondId = state.label;
        }
    }
    for (std::size_t j = 0; j < words.size(); ++j)
        for (std::size_t k = 0; k < out.phones[j].size(); ++k) {
            WordPath::Phone& phone = out.phones[j][k];
            if (phone.heardId == -3) {
                const std::int64_t id = words[j].tokenIds[k];
                // Heard as another piece of the phone only where its frames are sure of that piece.
                const std::int64_t piece = favouredOver(phone.frameStart, phone.frameEnd, id, alikeOf(id));
                double margin = 0;
                for (std::int64_t t = phone.frameStart; t < phone.frameEnd; ++t)
                    margin += lp[static_cast<std::size_t>(t * V + piece)] -
                              lp[static_cast<std::size_t>(t * V + id)];
                const bool sure =
                    margin > kSureOfPiece * static_cast<double>(phone.frameEnd - phone.frameStart);
                phone.heardId = sure ? piece : id;
                phone.asWritten = phone.heardId == id;
            } else if (phone.heardId == -2) {
                phone.heardId = favouredOver(phone.frameStart, phone.frameEnd, -1, {});
                phone.asWritten = phone.heardId == words[j].tokenIds[k];
            }
            if (phone.secondId == -2) phone.secondId = -1;  // its second label never came
        }
    // The extras: per gap, the phones of its filler runs.
    for (std::size_t r = 0; r < fillerRuns.size(); ++r) {
        const Run& run = fillerRuns[r];
        const std::int64_t afterWord = fillerGap[r] - 1;
        if (out.extras.empty() || out.extras.back().afterWord != afterWord)
            out.extras.push_back({afterWord, {}, run.from, run.to});
        Alignment::ExtraHeardSpan& span = out.extras.back();
        span.phonemes.push_back(vocab[static_cast<std::size_t>(run.id)]);
        span.frameEnd = run.to;
    }
    // The take follows its target word by word: of three words or more, a third or more said
    // with half their phones or more as written (two at least, unless the word has one). A sound
    // said wrong throughout, a word said wrong or left out keep that; another text keeps it only by
    // a short word's chance. Fewer words cannot tell, and are scored.
    std::size_t counted = 0, inPlace = 0;
    for (std::size_t j = 0; j < words.size(); ++j) {
        if (words[j].tokenIds.empty()) continue;
        ++counted;
        const auto written =
            static_cast<std::size_t>(std::count_if(out.phones[j].begin(), out.phones[j].end(),
                                                   [](const WordPath::Phone& p) { return p.asWritten; }));
        if (out.said[j] && 2 * written >= out.phones[j].size() && (written >= 2 || out.phones[j].size() == 1))
            ++inPlace;
    }
    out.follows = counted < 3 || 3 * inPlace >= counted;
    return out;
}

}  // namespace

PerUtteranceResult alignWordsToLogits(const std::vector<std::string>& vocab, std::int64_t blankId,
                                      const std::vector<std::string>& expectedWordIpas,
                                      const LogitsBuffer& logits,
                                      const std::optional<std::vector<std::int32_t>>& predictedIds) {
    validateRecognizerInputs(vocab, blankId, logits, predictedIds);
    const std::vector<float> lp = logSoftmaxRowwise(logits);
    return alignWordsToLogProbs(vocab, blankId, expectedWordIpas, logits, lp, predictedIds);
}

PerUtteranceResult alignWordsToLogProbs(const std::vector<std::string>& vocab, std::int64_t blankId,
                                        const std::vector<std::string>& expectedWordIpas,
                                        const LogitsBuffer& logits, std::span<const float> logProbs,
                                        const std::optional<std::vector<std::int32_t>>& predictedIds) {
    validateRecognizerInputs(vocab, blankId, logits, predictedIds);
    const VocabMap map = buildVocabMap(vocab);
    std::vector<WordTarget> words;
    words.reserve(expectedWordIpas.size());
    for (const std::string& ipa : expectedWordIpas) words.push_back(wordTarget(ipa, map));

    const std::int64_t T = logits.frameCount();
    const std::int64_t V = logits.vocabSize();
    std::size_t targets = 0;
    for (const WordTarget& word : words) targets += word.tokenIds.size();
    PerUtteranceResult result;
    result.frameCount = T;
    result.blankId = blankId;
    result.status = T <= 0                                   ? AlignmentStatus::emptyLogits
                    : targets == 0                           ? AlignmentStatus::emptyTarget
                    : T < static_cast<std::int64_t>(targets) ? AlignmentStatus::tooFewFrames
                                                             : AlignmentStatus::ok;
    const bool searched =
        result.status == AlignmentStatus::ok && logProbs.size() == static_cast<std::size_t>(T * V);
    const WordPath path = searched ? searchWords(words, vocab, map, logProbs, T, V, blankId) : WordPath{};
    const bool planned = searched && !path.phones.empty() &&
                         std::any_of(path.said.begin(), path.said.end(), [](bool said) { return said; });
    if (!planned) {
        std::vector<std::int64_t> allIds;
        for (const WordTarget& word : words)
            allIds.insert(allIds.end(), word.tokenIds.begin(), word.tokenIds.end());
        debugLogFallbackPerToken(0, static_cast<std::int64_t>(allIds.size()), T, result.status);
    }
    // Frames the take's said words account for: their phones' spans and, in a take that follows
    // its target, what was heard wrongly in a word's place too: a take with one word said wrong is
    // aligned, and that word scores low, not the whole take unstable. In a take of another text only
    // the phones heard as written account for frames, against all it holds, extras too.
    const bool follows = !planned || path.follows;
    std::vector<bool> accounted(static_cast<std::size_t>(std::max<std::int64_t>(T, 0)), false);
    const auto account = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t t = std::max<std::int64_t>(from, 0); t < std::min(to, T); ++t)
            accounted[static_cast<std::size_t>(t)] = true;
    };
    if (planned) result.extraSpans = path.extras;
    std::int64_t reachedFrame = 0;  // where the last aligned phone ended
    std::int64_t placeholder = 0;   // of the targets, without a search
    for (std::size_t j = 0; j < words.size(); ++j) {
        WordAlignment word;
        word.wordIndex = static_cast<std::int64_t>(j);
        word.wordIpa = expectedWordIpas[j];
        const bool absent = planned && !path.said[j];
        if (absent && !words[j].tokenIds.empty()) result.absentWords.push_back(word.wordIndex);
        std::vector<std::pair<std::int64_t, std::string>> heard;  // by frame
        bool wrongly = false;
        for (std::size_t k = 0; k < words[j].tokenIds.size(); ++k) {
            const std::string ipa = k < words[j].keptIpas.size() ? words[j].keptIpas[k] : std::string();
            const std::int64_t id = words[j].tokenIds[k];
            if (!planned) {
                const std::int64_t at = std::min(T, placeholder++);
                word.phonemes.push_back({ipa, id, at, at, kNegInf});
                continue;
            }
            const WordPath::Phone& phone = path.phones[j][k];
            if (absent || phone.frameStart < 0) {
                word.phonemes.push_back({ipa, id, reachedFrame, reachedFrame, kNegInf});
                continue;
            }
            double sum = 0;
            for (std::int64_t t = phone.frameStart; t < phone.frameEnd; ++t)
                sum += logProbs[static_cast<std::size_t>(t * V + id)];
            word.phonemes.push_back({ipa, id, phone.frameStart, phone.frameEnd,
                                     sum / static_cast<double>(phone.frameEnd - phone.frameStart)});
            ++result.alignedPhonemeCount;
            reachedFrame = std::max(reachedFrame, phone.frameEnd);
            if (follows || phone.asWritten) account(phone.frameStart, phone.frameEnd);
            wrongly = wrongly || !phone.asWritten;
            heard.emplace_back(phone.frameStart,
                               vocab[static_cast<std::size_t>(phone.asWritten ? id : phone.heardId)]);
            if (phone.secondId >= 0 && phone.cut > phone.frameStart)
                result.twoLabelPhones.push_back({word.wordIndex, static_cast<std::int64_t>(k),
                                                 phone.asWritten ? id : phone.heardId, phone.secondId,
                                                 phone.cut});
        }
        if (planned)
            for (const auto& [frame, id] : path.inserted[j]) {
                heard.emplace_back(frame, vocab[static_cast<std::size_t>(id)]);
                wrongly = true;
                if (follows) account(frame, frame + 1);
            }
        std::stable_sort(heard.begin(), heard.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string phones;
        for (const auto& [frame, label] : heard) phones += (phones.empty() ? "" : " ") + label;
        if (planned) {
            result.heardWordIpas.push_back(std::move(phones));
            result.heardWrongly.push_back(wrongly);
        }
        word.skippedIpas = words[j].missing;
        if (!words[j].missing.empty())
            result.skippedPhonemes.push_back({static_cast<std::int64_t>(j), words[j].missing});
        result.targetLength += static_cast<std::int64_t>(words[j].tokenIds.size());
        result.perWord.push_back(std::move(word));
    }

    // Frames of no word (extras, breaths) count as no sound in a take that follows its target.
    const auto heldOut = [&](std::size_t t) {
        return follows && planned && t < path.filler.size() && path.filler[t];
    };
    if (predictedIds && !predictedIds->empty()) {
        // A marker of the vocabulary is no sound: its frames count as blank ones.
        const auto sound = [&](std::int32_t id) {
            return id != blankId &&
                   !(id >= 0 && id < V && common::isSpecialToken(vocab[static_cast<std::size_t>(id)]));
        };
        std::int64_t nonBlank = 0;
        for (std::size_t t = 0; t < predictedIds->size(); ++t)
            if (sound((*predictedIds)[t]) && !heldOut(t)) ++nonBlank;
        result.nonBlankFrameCount = nonBlank;
    } else {
        std::int64_t held = 0;
        for (std::size_t t = 0; t < static_cast<std::size_t>(std::max<std::int64_t>(T, 0)); ++t)
            held += heldOut(t);
        result.nonBlankFrameCount = T - held;
    }
    const auto covered = static_cast<std::int64_t>(std::count(accounted.begin(), accounted.end(), true));
    result.frameCoverageRatio =
        static_cast<double>(covered) / static_cast<double>(std::max<std::int64_t>(T, 1));
    result.nonBlankCoverageRatio = static_cast<double>(covered) /
                                   static_cast<double>(std::max<std::int64_t>(result.nonBlankFrameCount, 1));
    return result;
}

}  // namespace Alignment
}  // namespace tarvello::engine
