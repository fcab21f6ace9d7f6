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
#include <sstream>

#include "phonetics/ipa_tokens.hpp"
#include "phonetics/unicode_text.hpp"
#include "scoring/scoring_input_error.hpp"

namespace tarvello::engine {
namespace {

constexpr double kNegInf = -std::numeric_limits<double>::infinity();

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

// Two bits per trellis cell: the back-step (0, 1 or 2) of every state of every
// frame, so a five-minute take needs megabytes rather than gigabytes.
class BackSteps {
  public:
    // Each frame's row starts on a byte of its own, so a row is packed at once.
    BackSteps(std::size_t frames, std::size_t states)
        : rowBytes_((states + 3) / 4), bits_(frames * rowBytes_, 0) {}
    // The steps of frame t's states first..end-1, one a byte in `steps` (room
    // for a multiple of four). Bytes just before `first` may hold anything: no
    // path reads a state that cannot reach the last frame.
    void setRow(std::size_t t, std::size_t first, std::size_t end, const std::uint8_t* steps) {
        std::uint8_t* row = bits_.data() + t * rowBytes_;
        for (std::size_t byte = first / 4; byte * 4 < end; ++byte) {
            const std::uint8_t* four = steps + byte * 4;
            row[byte] = static_cast<std::uint8_t>(four[0] | four[1] << 2 | four[2] << 4 | four[3] << 6);
        }
    }
    unsigned get(std::size_t t, std::size_t s) const {
        return (bits_[t * rowBytes_ + s / 4] >> (2 * (s % 4))) & 3u;
    }
    // Frame t's packed row: states 4b..4b+3 in byte b, two bits each.
    std::uint8_t* row(std::size_t t) { return bits_.data() + t * rowBytes_; }

  private:
    std::size_t rowBytes_;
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
                                       std::int64_t blankId) {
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
    const std::size_t S = 2 * static_cast<std::size_t>(L) + 1;
    std::vector<std::int64_t> ext(S, blankId);
    for (std::size_t k = 0; k < static_cast<std::size_t>(L); ++k) ext[2 * k + 1] = targetIds[k];
    auto lp = [&](std::size_t t, std::int64_t v) {
        return static_cast<double>(logProbs[t * V + static_cast<std::size_t>(v)]);
    };

    // Only the previous frame's scores are needed going forward; the path is
    // recovered from the packed back-steps. Two states of -inf before state 0
    // let every state take the same three-way choice.
    std::vector<double> previousRow(S + 2, kNegInf);
    std::vector<double> currentRow(S + 2, kNegInf);
    double* previous = previousRow.data() + 2;
    double* current = currentRow.data() + 2;
    BackSteps steps(T, S);
    previous[0] = lp(0, ext[0]);
    previous[1] = lp(0, ext[1]);
    // Added to the score two states back: 0 where a state may be entered from
    // there (a token that differs from the token before it), -inf where not.
    std::vector<double> skipBarrier(S, kNegInf);
    for (std::size_t s = 2; s < S; ++s)
        if (ext[s] != blankId && ext[s] != ext[s - 2]) skipBarrier[s] = 0.0;
    std::vector<std::size_t> column(S);
    for (std::size_t s = 0; s < S; ++s) column[s] = static_cast<std::size_t>(ext[s]);
    std::vector<double> emission(S);
    std::vector<std::uint8_t> rowSteps((S + 3) / 4 * 4, 0);  // none beyond `end`
    for (std::size_t t = 1; t < T; ++t) {
        const float* row = logProbs.data() + t * V;
        // Only states first..end-1 can both be reached by frame t (two states a
        // frame at most) and still reach a final state by the last frame; the rest
        // never lie on the path, so they are neither scored nor read.
        const std::size_t end = std::min(S, 2 * t + 2);
        const std::size_t remaining = 2 * (T - 1 - t);
        const std::size_t first = S - 2 > remaining ? S - 2 - remaining : 0;
        for (std::size_t s = first; s < end; ++s) emission[s] = static_cast<double>(row[column[s]]);
        // Ties keep the state, then prefer one step over two. States from the
        // first of `first`'s four on are scored: those before `first` cannot reach
        // the last frame, so their scores and steps are never read.
        const double* from = previous;
        std::size_t s = first / 4 * 4;
#if defined(__SSE2__)
        // Four states at once, two a vector; the comparisons are the scalar ones
        // lane by lane, and the four steps go straight into their byte.
        auto twoStates = [&](std::size_t at) {
            const __m128d stay = _mm_loadu_pd(from + at), advance = _mm_loadu_pd(from + at - 1);
            const __m128d skip =
                _mm_add_pd(_mm_loadu_pd(from + at - 2), _mm_loadu_pd(skipBarrier.data() + at));
            const __m128d advances = _mm_cmplt_pd(stay, advance);
            const __m128d one = _mm_or_pd(_mm_and_pd(advances, advance), _mm_andnot_pd(advances, stay));
            const __m128d skips = _mm_cmplt_pd(one, skip);
            const __m128d best = _mm_or_pd(_mm_and_pd(skips, skip), _mm_andnot_pd(skips, one));
            _mm_storeu_pd(current + at, _mm_add_pd(best, _mm_loadu_pd(emission.data() + at)));
            return kPairSteps[static_cast<unsigned>(_mm_movemask_pd(advances) | _mm_movemask_pd(skips) << 2)];
        };
        std::uint8_t* packed = steps.row(t);
        for (; s + 4 <= end; s += 4)
            packed[s / 4] = static_cast<std::uint8_t>(twoStates(s) | twoStates(s + 2) << 4);
#endif
        const std::size_t rest = s;
        for (; s < end; ++s) {
            const double stay = from[s], advance = from[s - 1], skip = from[s - 2] + skipBarrier[s];
            const bool advances = stay < advance;
            const double one = advances ? advance : stay;
            const bool skips = one < skip;
            current[s] = (skips ? skip : one) + emission[s];
            rowSteps[s] = static_cast<std::uint8_t>(skips ? 2 : advances ? 1 : 0);
        }
        steps.setRow(t, rest, end, rowSteps.data());
        std::swap(previous, current);
    }

    std::vector<std::size_t> path(T);
    path[T - 1] = previous[S - 2] > previous[S - 1] ? S - 2 : S - 1;
    for (std::size_t t = T - 1; t >= 1; --t) path[t - 1] = path[t] - steps.get(t, path[t]);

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
    std::vector<std::int64_t> allIds;
    for (const std::string& ipa : expectedWordIpas) {
        words.push_back(wordTarget(ipa, map));
        allIds.insert(allIds.end(), words.back().tokenIds.begin(), words.back().tokenIds.end());
    }

    const std::int64_t T = logits.frameCount();
    AlignmentResult aligned = ctcForcedAlignLogProbs(logProbs, T, logits.vocabSize(), allIds, blankId);
    if (aligned.perToken.size() != allIds.size()) {
        debugLogFallbackPerToken(static_cast<std::int64_t>(aligned.perToken.size()),
                                 static_cast<std::int64_t>(allIds.size()), T, aligned.status);
        aligned.perToken = fallbackPerToken(allIds, T);
    }

    PerUtteranceResult result;
    result.status = aligned.status;
    result.frameCount = T;
    result.blankId = blankId;
    std::size_t offset = 0;
    std::int64_t covered = 0;
    for (std::size_t j = 0; j < words.size(); ++j) {
        WordAlignment word;
        word.wordIndex = static_cast<std::int64_t>(j);
        word.wordIpa = expectedWordIpas[j];
        for (std::size_t k = 0; k < words[j].tokenIds.size(); ++k) {
            const TokenSpan& span = aligned.perToken[offset++];
            word.phonemes.push_back({k < words[j].keptIpas.size() ? words[j].keptIpas[k] : std::string(),
                                     span.vocabId, span.frameStart, span.frameEnd, span.logScore});
            if (span.frameStart < span.frameEnd) ++result.alignedPhonemeCount;
            covered += span.frameEnd - span.frameStart;
        }
        word.skippedIpas = words[j].missing;
        if (!words[j].missing.empty())
            result.skippedPhonemes.push_back({static_cast<std::int64_t>(j), words[j].missing});
        result.targetLength += static_cast<std::int64_t>(words[j].tokenIds.size());
        result.perWord.push_back(std::move(word));
    }

    if (predictedIds && !predictedIds->empty()) {
        result.nonBlankFrameCount = static_cast<std::int64_t>(std::count_if(
            predictedIds->begin(), predictedIds->end(), [&](std::int32_t id) { return id != blankId; }));
    } else {
        result.nonBlankFrameCount = T;
    }
    result.frameCoverageRatio =
        static_cast<double>(covered) / static_cast<double>(std::max<std::int64_t>(T, 1));
    result.nonBlankCoverageRatio = static_cast<double>(covered) /
                                   static_cast<double>(std::max<std::int64_t>(result.nonBlankFrameCount, 1));
    return result;
}

}  // namespace Alignment
}  // namespace tarvello::engine
