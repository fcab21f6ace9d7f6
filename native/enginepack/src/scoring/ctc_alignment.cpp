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

WordTarget wordTarget(const std::string& ipa, const Alignment::VocabMap& map) {
    WordTarget word;
    for (const std::string& piece : unicode::splitWhiteSpace(ipa)) {
        const std::string stripped = unicode::nfc(stripCompareMarks(piece));
        if (stripped.empty()) continue;
        auto found = map.find(stripped);
        if (found == map.end()) found = map.find(unicode::nfc(piece));
        if (found == map.end()) {
            word.missing.push_back(piece);
        } else {
            word.tokenIds.push_back(found->second);
            word.keptIpas.push_back(piece);
        }
    }
    return word;
}

// One run of frames the recogniser gave one token.
struct HeardToken {
    std::int64_t id = 0;
    std::int64_t frameStart = 0, frameEnd = 0;
};

// The recogniser's own reading of the take: its ids, else each frame's best, as runs.
std::vector<HeardToken> heardTokens(std::span<const float> logProbs, std::int64_t frames,
                                    std::int64_t vocabSize,
                                    const std::optional<std::vector<std::int32_t>>& predictedIds,
                                    std::int64_t blankId) {
    std::vector<HeardToken> tokens;
    const bool given = predictedIds && !predictedIds->empty();
    const auto T = given ? static_cast<std::int64_t>(predictedIds->size()) : frames;
    if (!given && logProbs.size() != static_cast<std::size_t>(frames * vocabSize)) return tokens;
    std::int64_t previous = blankId;
    for (std::int64_t t = 0; t < T; ++t) {
        std::int64_t id = 0;
        if (given) {
            id = (*predictedIds)[static_cast<std::size_t>(t)];
        } else {
            const float* row = logProbs.data() + t * vocabSize;
            id = std::max_element(row, row + vocabSize) - row;
        }
        if (id != blankId) {
            if (id == previous && !tokens.empty() && tokens.back().frameEnd == t)
                tokens.back().frameEnd = t + 1;
            else
                tokens.push_back({id, t, t + 1});
        }
        previous = id;
    }
    return tokens;
}

struct WordPlan {
    std::vector<bool> heard;  // per target word: it was said
    std::vector<Alignment::ExtraHeardSpan> extras;
    bool anyHeard = false;
};

// Where a run of heard tokens that no target token took may sit anywhere along equal
// tokens (a word said twice), the alignment costs the same with the run between two
// words: each run is slid there, rightwards or else leftwards, when it can be.
void slideRunsToWordEnds(std::vector<Scoring::AlignmentPair>& pairs, const std::vector<std::string>& actual,
                         const std::vector<bool>& firstOfWord, const std::vector<bool>& lastOfWord) {
    const auto expectedAt = [&](std::size_t at) {
        return static_cast<std::size_t>(*pairs[at].expectedIndex);
    };
    const auto matched = [&](std::size_t at) { return pairs[at].expectedIndex && pairs[at].actualIndex; };
    const auto heard = [&](std::size_t at) { return static_cast<std::size_t>(*pairs[at].actualIndex); };
    // A neighbour that no target token took is part of the run, not a word's edge (and has no
    // expected index to look up).
    const auto between = [&](std::size_t r0, std::size_t r1) {
        return (r0 == 0 || (pairs[r0 - 1].expectedIndex && lastOfWord[expectedAt(r0 - 1)])) &&
               (r1 == pairs.size() || (pairs[r1].expectedIndex && firstOfWord[expectedAt(r1)]));
    };
    for (std::size_t r0 = 0; r0 < pairs.size(); ++r0) {
        if (pairs[r0].expectedIndex) continue;
        std::size_t r1 = r0;
        while (r1 < pairs.size() && !pairs[r1].expectedIndex) ++r1;
        if (!between(r0, r1)) {
            const std::vector<Scoring::AlignmentPair> before = pairs;
            std::size_t s0 = r0, s1 = r1;
            // The run's first token takes the place of the equal token matched after it.
            while (!between(s0, s1) && s1 < pairs.size()) {
                if (!pairs[s1].expectedIndex) {  // another run: the two are one
                    ++s1;
                    continue;
                }
                if (!matched(s1) || actual[heard(s0)] != actual[heard(s1)]) break;
                const auto first = pairs[s0].actualIndex;
                pairs[s0] = {pairs[s1].expectedIndex, first};
                for (std::size_t k = s0 + 1; k <= s1; ++k)
                    pairs[k] = {std::nullopt, *first + static_cast<std::int64_t>(k - s0)};
                ++s0, ++s1;
            }
            if (!between(s0, s1)) {
                pairs = before;
                s0 = r0, s1 = r1;
                // The run's last token takes the place of the equal token matched before it.
                while (!between(s0, s1) && s0 > 0) {
                    if (!pairs[s0 - 1].expectedIndex) {
                        --s0;
                        continue;
                    }
                    if (!matched(s0 - 1) || actual[heard(s0 - 1)] != actual[heard(s1 - 1)]) break;
                    const auto last = pairs[s1 - 1].actualIndex;
                    const auto target = pairs[s0 - 1].expectedIndex;
                    for (std::size_t k = s0 - 1; k + 1 < s1; ++k)
                        pairs[k] = {std::nullopt, *last - static_cast<std::int64_t>(s1 - 1 - k)};
                    pairs[s1 - 1] = {target, last};
                    --s0, --s1;
                }
                if (!between(s0, s1))
                    pairs = before;
                else
                    r1 = s1;
            } else {
                r1 = s1;
            }
        }
        r0 = r1;
    }
}

// Matches the target words' tokens with the heard ones. A run of heard tokens that no
// target token took, lying where one target word ends and the next begins, belongs to
// no word.
WordPlan planWords(const std::vector<WordTarget>& words, const std::vector<HeardToken>& heard,
                   const std::vector<std::string>& vocab) {
    std::vector<std::string> expected, actual;
    std::vector<std::size_t> wordOf;
    std::vector<bool> firstOfWord, lastOfWord;
    for (std::size_t j = 0; j < words.size(); ++j)
        for (std::size_t k = 0; k < words[j].tokenIds.size(); ++k) {
            expected.push_back(vocab[static_cast<std::size_t>(words[j].tokenIds[k])]);
            wordOf.push_back(j);
            firstOfWord.push_back(k == 0);
            lastOfWord.push_back(k + 1 == words[j].tokenIds.size());
        }
    for (const HeardToken& token : heard) actual.push_back(vocab[static_cast<std::size_t>(token.id)]);
    WordPlan plan;
    plan.heard.assign(words.size(), false);
    std::vector<std::size_t> paired(words.size(), 0);
    std::optional<std::size_t> passed;  // the last target token the walk went by
    std::vector<std::size_t> run;       // heard tokens no target token took, since then
    auto endRun = [&](std::optional<std::size_t> next) {
        if (run.empty()) return;
        const bool between = (!passed || lastOfWord[*passed]) && (!next || firstOfWord[*next]);
        if (between) {
            Alignment::ExtraHeardSpan span;
            span.afterWord = passed ? static_cast<std::int64_t>(wordOf[*passed]) : -1;
            for (std::size_t h : run) span.phonemes.push_back(actual[h]);
            span.frameStart = heard[run.front()].frameStart;
            span.frameEnd = heard[run.back()].frameEnd;
            plan.extras.push_back(std::move(span));
        }
        run.clear();
    };
    std::vector<Scoring::AlignmentPair> pairs = Scoring::needlemanWunsch(expected, actual);
    slideRunsToWordEnds(pairs, actual, firstOfWord, lastOfWord);
    for (const Scoring::AlignmentPair& pair : pairs) {
        if (!pair.expectedIndex) {
            run.push_back(static_cast<std::size_t>(*pair.actualIndex));
            continue;
        }
        const auto e = static_cast<std::size_t>(*pair.expectedIndex);
        endRun(e);
        passed = e;
        if (pair.actualIndex) ++paired[wordOf[e]];
    }
    endRun(std::nullopt);
    // Of equally good alignments the one above gives a shared phone to the later word; the
    // same alignment of both lists reversed gives it to the earlier one.
    std::vector<std::size_t> pairedBackwards(words.size(), 0);
    std::reverse(expected.begin(), expected.end());
    std::reverse(actual.begin(), actual.end());
    for (const Scoring::AlignmentPair& pair : Scoring::needlemanWunsch(expected, actual))
        if (pair.expectedIndex && pair.actualIndex)
            ++pairedBackwards[wordOf[wordOf.size() - 1 - static_cast<std::size_t>(*pair.expectedIndex)]];
    // A word counts as said when, either way, at least half its phones met a heard one: a
    // phone the alignment lent to a word never said does not make it said.
    for (std::size_t j = 0; j < words.size(); ++j) {
        const std::size_t least = std::min(paired[j], pairedBackwards[j]);
        plan.heard[j] = least > 0 && 2 * least >= words[j].tokenIds.size();
        plan.anyHeard = plan.anyHeard || plan.heard[j];
    }
    return plan;
}

// The CTC trellis of one take: states are the target tokens with a blank
// before, between and after them (2L + 1), and a frame either stays in its
// state, advances one, or skips a blank between two different tokens.
class Trellis {
  public:
    Trellis(std::span<const float> logProbs, std::size_t frames, std::size_t vocabSize,
            const std::vector<std::int64_t>& targetIds, std::int64_t blankId)
        : logProbs_(logProbs),
          T_(frames),
          V_(vocabSize),
          S_(2 * targetIds.size() + 1),
          column_(S_),
          skipBarrier_(S_, kNegInf) {
        const auto blank = static_cast<std::size_t>(blankId);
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
            const float* row = logProbs_.data() + t * V_;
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
    double emission(std::size_t t, std::size_t s) const {
        return static_cast<double>(logProbs_[t * V_ + column_[s]]);
    }

    std::span<const float> logProbs_;
    std::size_t T_, V_, S_;
    std::vector<std::size_t> column_;
    std::vector<double> skipBarrier_;
};

}  // namespace

std::vector<float> logSoftmaxRowwise(const LogitsBuffer& logits) {
    const auto frames = static_cast<std::size_t>(logits.frameCount());
    const auto width = static_cast<std::size_t>(logits.vocabSize());
    const std::vector<float>& values = logits.values();
    std::vector<float> out(frames * width);
    for (std::size_t t = 0; t < frames; ++t) {
        const float* row = values.data() + t * width;
        float* target = out.data() + t * width;
        float m = -std::numeric_limits<float>::infinity();
        for (std::size_t v = 0; v < width; ++v)
            if (row[v] > m) m = row[v];
        double sum = 0;
        for (std::size_t v = 0; v < width; ++v) sum += std::exp(static_cast<double>(row[v] - m));
        const double logSum = std::log(sum);
        for (std::size_t v = 0; v < width; ++v)
            target[v] = static_cast<float>(static_cast<double>(row[v] - m) - logSum);
    }
    return out;
}

namespace Alignment {

VocabMap buildVocabMap(const std::vector<std::string>& vocab) {
    VocabMap map;
    for (std::size_t id = 0; id < vocab.size(); ++id) {
        const std::string stripped = unicode::nfc(stripCompareMarks(vocab[id]));
        if (!stripped.empty()) map.try_emplace(stripped, static_cast<std::int64_t>(id));
        map.try_emplace(unicode::nfc(vocab[id]), static_cast<std::int64_t>(id));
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
                                       std::int64_t blankId, double beam) {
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
    auto lp = [&](std::size_t t, std::int64_t v) {
        return static_cast<double>(logProbs[t * V + static_cast<std::size_t>(v)]);
    };
    const Trellis trellis(logProbs, T, V, targetIds, blankId);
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
    // Only once some target word was heard does the plan say anything; a take of which
    // nothing matched is left to the forced alignment alone.
    const WordPlan plan = planWords(words, heardTokens(logProbs, T, V, predictedIds, blankId), vocab);
    const bool planned = plan.anyHeard;
    std::vector<std::int64_t> allIds;
    for (std::size_t j = 0; j < words.size(); ++j)
        if (!planned || plan.heard[j])
            allIds.insert(allIds.end(), words[j].tokenIds.begin(), words[j].tokenIds.end());
    std::vector<bool> heldOut(static_cast<std::size_t>(std::max<std::int64_t>(T, 0)), false);
    std::vector<float> withHeldOut;
    std::span<const float> scores = logProbs;
    if (planned && !plan.extras.empty() && logProbs.size() == static_cast<std::size_t>(T * V)) {
        // Frames of extra words hold only a blank, which every gap between words allows.
        constexpr float kNever = -1e4f;
        withHeldOut.assign(logProbs.begin(), logProbs.end());
        for (const ExtraHeardSpan& span : plan.extras)
            for (std::int64_t t = std::max<std::int64_t>(span.frameStart, 0); t < std::min(span.frameEnd, T);
                 ++t) {
                heldOut[static_cast<std::size_t>(t)] = true;
                float* row = withHeldOut.data() + t * V;
                std::fill(row, row + V, kNever);
                row[blankId] = 0;
            }
        scores = withHeldOut;
    }

    AlignmentResult aligned = ctcForcedAlignLogProbs(scores, T, V, allIds, blankId);
    if (aligned.perToken.size() != allIds.size()) {
        debugLogFallbackPerToken(static_cast<std::int64_t>(aligned.perToken.size()),
                                 static_cast<std::int64_t>(allIds.size()), T, aligned.status);
        aligned.perToken = fallbackPerToken(allIds, T);
    }

    PerUtteranceResult result;
    result.status = aligned.status;
    result.frameCount = T;
    result.blankId = blankId;
    if (planned) result.extraSpans = plan.extras;
    std::size_t offset = 0;
    std::int64_t covered = 0;
    std::int64_t reachedFrame = 0;  // where the last aligned token ended
    for (std::size_t j = 0; j < words.size(); ++j) {
        WordAlignment word;
        word.wordIndex = static_cast<std::int64_t>(j);
        word.wordIpa = expectedWordIpas[j];
        const bool absent = planned && !plan.heard[j];
        if (absent && !words[j].tokenIds.empty()) result.absentWords.push_back(word.wordIndex);
        for (std::size_t k = 0; k < words[j].tokenIds.size(); ++k) {
            const std::string ipa = k < words[j].keptIpas.size() ? words[j].keptIpas[k] : std::string();
            if (absent) {
                word.phonemes.push_back({ipa, words[j].tokenIds[k], reachedFrame, reachedFrame, kNegInf});
                continue;
            }
            const TokenSpan& span = aligned.perToken[offset++];
            word.phonemes.push_back({ipa, span.vocabId, span.frameStart, span.frameEnd, span.logScore});
            if (span.frameStart < span.frameEnd) ++result.alignedPhonemeCount;
            covered += span.frameEnd - span.frameStart;
            reachedFrame = std::max(reachedFrame, span.frameEnd);
        }
        word.skippedIpas = words[j].missing;
        if (!words[j].missing.empty())
            result.skippedPhonemes.push_back({static_cast<std::int64_t>(j), words[j].missing});
        result.targetLength += static_cast<std::int64_t>(words[j].tokenIds.size());
        result.perWord.push_back(std::move(word));
    }

    if (predictedIds && !predictedIds->empty()) {
        std::int64_t nonBlank = 0;
        for (std::size_t t = 0; t < predictedIds->size(); ++t)
            if ((*predictedIds)[t] != blankId && !(t < heldOut.size() && heldOut[t])) ++nonBlank;
        result.nonBlankFrameCount = nonBlank;
    } else {
        result.nonBlankFrameCount =
            T - static_cast<std::int64_t>(std::count(heldOut.begin(), heldOut.end(), true));
    }
    result.frameCoverageRatio =
        static_cast<double>(covered) / static_cast<double>(std::max<std::int64_t>(T, 1));
    result.nonBlankCoverageRatio = static_cast<double>(covered) /
                                   static_cast<double>(std::max<std::int64_t>(result.nonBlankFrameCount, 1));
    return result;
}

}  // namespace Alignment
}  // namespace tarvello::engine
