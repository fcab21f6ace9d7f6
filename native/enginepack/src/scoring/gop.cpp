#include "scoring/gop.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <future>
#include <limits>
#include <optional>

#include "common/usable_cores.hpp"
#include "common/vocab_tokens.hpp"
#include "phonetics/language_registry.hpp"
#include "scoring/ctc_alignment.hpp"
#include "wire/wire_coding.hpp"

namespace tarvello::engine::Gop {
namespace {

constexpr double kNegInf = -std::numeric_limits<double>::infinity();
constexpr double kHeardAsOther = -3;

std::optional<double> finiteOrNone(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

PronunciationLabel labelFor(std::int64_t score) {
    return score < 80 ? PronunciationLabel::likelyIssue : PronunciationLabel::targetMatch;
}

bool countsAsScoreable(const std::optional<bool>& scoreable) {
    return scoreable.value_or(true);
}

// The recogniser's id of every frame: its own when given, else each frame's top id.
std::vector<std::int64_t> recognisedIds(const std::optional<std::vector<std::int32_t>>& predictedIds,
                                        std::span<const float> lp, std::int64_t frames, std::int64_t width) {
    if (predictedIds && !predictedIds->empty()) return {predictedIds->begin(), predictedIds->end()};
    std::vector<std::int64_t> ids(static_cast<std::size_t>(frames), 0);
    for (std::int64_t t = 0; t < frames; ++t) {
        const float* row = lp.data() + t * width;
        double best = kNegInf;
        for (std::int64_t v = 0; v < width; ++v)
            if (row[v] > best) {
                best = row[v];
                ids[static_cast<std::size_t>(t)] = v;
            }
    }
    return ids;
}

// Of one frame's row: the first label holding its highest value, and the first holding the
// highest of those that compete (`competes` all bits set: no blank, no marker) other than `target`,
// as a scan taking each value above the best so far finds them (a value that is not a number is
// passed over). With none above -inf, the top is label 0 and there is no competitor (-1).
struct RowTops {
    std::int64_t top = 0, competitor = -1;
};

RowTops rowTops(const float* row, std::int64_t width, const std::vector<std::int32_t>& competes,
                std::int64_t target) {
    float top = -std::numeric_limits<float>::infinity(), competitor = top;
    RowTops ids;
    std::int64_t u = 0;
#if defined(__SSE2__)
    // Four lanes, each the first label of its own top; of equal lanes the lowest label is the first.
    const __m128 none = _mm_set1_ps(top);
    __m128 topLanes = none, competitorLanes = none;
    __m128i topIds = _mm_setzero_si128(), competitorIds = _mm_set1_epi32(-1);
    __m128i at = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i four = _mm_set1_epi32(4), skip = _mm_set1_epi32(static_cast<std::int32_t>(target));
    const auto keep = [](__m128i mask, __m128i taken, __m128i kept) {
        return _mm_or_si128(_mm_and_si128(mask, taken), _mm_andnot_si128(mask, kept));
    };
    for (; u + 4 <= width; u += 4) {
        const __m128 x = _mm_loadu_ps(row + u);
        const __m128 higher = _mm_cmpgt_ps(x, topLanes);
        topLanes = _mm_or_ps(_mm_and_ps(higher, x), _mm_andnot_ps(higher, topLanes));
        topIds = keep(_mm_castps_si128(higher), at, topIds);
        const __m128i competing =
            _mm_andnot_si128(_mm_cmpeq_epi32(at, skip),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(competes.data() + u)));
        const __m128 candidate = _mm_or_ps(_mm_and_ps(_mm_castsi128_ps(competing), x),
                                           _mm_andnot_ps(_mm_castsi128_ps(competing), none));
        const __m128 above = _mm_cmpgt_ps(candidate, competitorLanes);
        competitorLanes = _mm_or_ps(_mm_and_ps(above, candidate), _mm_andnot_ps(above, competitorLanes));
        competitorIds = keep(_mm_castps_si128(above), at, competitorIds);
        at = _mm_add_epi32(at, four);
    }
    alignas(16) float topValue[4], competitorValue[4];
    alignas(16) std::int32_t topId[4], competitorId[4];
    _mm_store_ps(topValue, topLanes);
    _mm_store_ps(competitorValue, competitorLanes);
    _mm_store_si128(reinterpret_cast<__m128i*>(topId), topIds);
    _mm_store_si128(reinterpret_cast<__m128i*>(competitorId), competitorIds);
    top = topValue[0], competitor = competitorValue[0];
    ids = {topId[0], competitorId[0]};
    for (int lane = 1; lane < 4; ++lane) {
        if (topValue[lane] > top || (topValue[lane] == top && topId[lane] < ids.top))
            top = topValue[lane], ids.top = topId[lane];
        if (competitorValue[lane] > competitor ||
            (competitorValue[lane] == competitor && competitorId[lane] < ids.competitor))
            competitor = competitorValue[lane], ids.competitor = competitorId[lane];
    }
#endif
    for (; u < width; ++u) {
        const float value = row[u];
        if (value > top) top = value, ids.top = u;
        if (u != target && competes[static_cast<std::size_t>(u)] != 0 && value > competitor)
            competitor = value, ids.competitor = u;
    }
    return ids;
}

struct SpanStats {
    double targetSum = 0;
    double competitorSum = 0;
    std::int64_t blankTop = 0;
    std::int64_t targetTop = 0;
    double behindBlankSum = 0;  // of the blank's log-probability over the target's
};

// One pass over each frame's row: the target's and best competitor's
// log-probabilities and which id tops the frame. A marker of the vocabulary is no sound, so
// no competitor, and a frame it tops reads as blank. A frame topped by another piece of the
// same phone (its voicing, length or place partner) is the phone's own, scored against the
// best of the rest, where the recogniser split the sound over the two labels (the target tops
// as many of the span's frames) or was unsure between them (the target at least half as likely
// there, or topping the frame with the piece at least half as likely): a phone heard as its
// partner, sure of it, is neither.
SpanStats spanStats(std::span<const float> lp, std::int64_t width, std::int64_t s, std::int64_t e,
                    std::int64_t target, std::int64_t blankId, const std::vector<bool>& marker,
                    const std::vector<std::int32_t>& competes, const std::vector<std::string>& vocab) {
    SpanStats stats;
    // The frames another piece of the phone tops, and on each the competitor's and the target's values.
    struct PieceFrame {
        std::int64_t t = 0;
        double competitor = 0, target = 0;
    };
    std::vector<PieceFrame> pieceFrames, closeFrames;
    std::optional<bool> topsAsPiece;  // of the one id other than the target and blank that tops frames
    std::int64_t pieceId = -1;
    std::int64_t closeId = -1;  // the last competitor close behind the target, and whether it is a piece
    bool closeIsPiece = false;
    for (std::int64_t t = s; t < e; ++t) {
        const float* row = lp.data() + t * width;
        const auto [topId, competitorId] = rowTops(row, width, competes, target);
        const double competitor = competitorId >= 0 ? static_cast<double>(row[competitorId]) : kNegInf;
        stats.targetSum += row[target];
        stats.competitorSum += competitor;
        stats.behindBlankSum += row[blankId] - row[target];
        const bool noSound = topId == blankId || marker[static_cast<std::size_t>(topId)];
        if (noSound) ++stats.blankTop;
        if (topId == target) ++stats.targetTop;
        // Topped by the target with another piece of it close behind, the recogniser unsure
        // between the two as where the piece tops the frame: the frame is the phone's own.
        if (topId == target && competitorId >= 0 &&
            row[target] - competitor <= Alignment::kUnsureBetweenPieces) {
            if (closeId != competitorId) {
                closeId = competitorId;
                closeIsPiece = Alignment::piecesOfOnePhone(vocab[static_cast<std::size_t>(target)],
                                                           vocab[static_cast<std::size_t>(competitorId)]);
            }
            if (closeIsPiece) closeFrames.push_back({t, competitor, row[target]});
        }
        if (noSound || topId == target) continue;
        if (pieceId != topId) {
            pieceId = topId;
            topsAsPiece = Alignment::piecesOfOnePhone(vocab[static_cast<std::size_t>(target)],
                                                      vocab[static_cast<std::size_t>(topId)]);
        }
        if (*topsAsPiece) pieceFrames.push_back({t, competitor, row[target]});
    }
    const bool split = stats.targetTop >= static_cast<std::int64_t>(pieceFrames.size());
    std::erase_if(pieceFrames, [&](const PieceFrame& frame) {
        return !split && frame.competitor - frame.target > Alignment::kUnsureBetweenPieces;
    });
    pieceFrames.insert(pieceFrames.end(), closeFrames.begin(), closeFrames.end());
    for (const PieceFrame& frame : pieceFrames) {
        // The frame's own: scored against the best of the rest, the piece left out.
        const float* row = lp.data() + frame.t * width;
        double rest = kNegInf;
        for (std::int64_t u = 0; u < width; ++u)
            if (u != blankId && u != target && !marker[static_cast<std::size_t>(u)] &&
                static_cast<double>(row[u]) < frame.competitor && row[u] > rest)
                rest = row[u];
        if (rest > kNegInf) stats.competitorSum += rest - frame.competitor;
    }
    return stats;
}

// The entry of `phones` for phone p of a word, or their end.
template <class Phones>
auto phoneEntry(const Phones& phones, std::int64_t wordIndex, std::size_t p) {
    return std::find_if(phones.begin(), phones.end(), [&](const auto& phone) {
        return phone.wordIndex == wordIndex && phone.phoneIndex == static_cast<std::int64_t>(p);
    });
}

// A word the search heard with a sound unlike its own scores low whatever its length: no more
// than its lowest-scored phone, the one heard as another. Its mean would let one sound said wrong
// among several said right pass; a phone the model is unsure of between two alike sounds the
// search hears as written, so its word is not held down.
void holdDownToWrongPhone(WordGop& word) {
    if (!word.wordScore0to100) return;
    for (const PhonemeGop& phoneme : word.phonemes)
        if (phoneme.score0to100) word.wordScore0to100 = std::min(*word.wordScore0to100, *phoneme.score0to100);
    word.label = labelFor(*word.wordScore0to100);
}

// From this many values (a minute of a real vocabulary's) the rows are worked out in
// parts at once, up to kMostSoftmaxParts, as the machine has cores for them.
constexpr std::size_t kSoftmaxPartValues = std::size_t{1} << 20;
constexpr std::size_t kMostSoftmaxParts = 4;

}  // namespace

Result compute(const std::vector<std::string>& vocab, std::int64_t blankId,
               const std::vector<std::string>& expectedWordIpas, const LogitsBuffer& logits,
               const std::optional<std::vector<std::int32_t>>& predictedIds,
               const CalibrationConfig& calibration, const std::string& languageCode,
               const std::optional<std::string>& modelKey, const Thresholds& thresholds) {
    Alignment::validateRecognizerInputs(vocab, blankId, logits, predictedIds);
    const LogProbRows lp = logSoftmaxRowwise(logits);
    return computeOnLogProbs(vocab, blankId, expectedWordIpas, logits, lp, predictedIds, calibration,
                             languageCode, modelKey, thresholds);
}

void logSoftmaxInPlace(LogitsBuffer& logits) {
    const auto frames = static_cast<std::size_t>(logits.frameCount());
    const auto width = static_cast<std::size_t>(logits.vocabSize());
    const std::span<float> values = logits.mutableValues();
    // Rows are independent: the parts give what one pass does.
    const std::size_t cores = common::usableCores();
    const std::size_t parts =
        std::clamp<std::size_t>(std::min({frames * width / kSoftmaxPartValues, kMostSoftmaxParts, cores}), 1,
                                std::max<std::size_t>(frames, 1));
    const auto boundary = [&](std::size_t i) { return frames * i / parts; };
    std::vector<std::future<void>> later;
    for (std::size_t i = 1; i < parts; ++i)
        later.push_back(std::async(std::launch::async, [&, i] {
            logSoftmaxRowsInPlace(values, width, boundary(i), boundary(i + 1));
        }));
    logSoftmaxRowsInPlace(values, width, 0, boundary(1));
    for (auto& part : later) part.get();
}

Result computeOnLogProbs(const std::vector<std::string>& vocab, std::int64_t blankId,
                         const std::vector<std::string>& expectedWordIpas, const LogitsBuffer& logits,
                         std::span<const float> lp,
                         const std::optional<std::vector<std::int32_t>>& predictedIds,
                         const CalibrationConfig& calibration, const std::string& languageCode,
                         const std::optional<std::string>& modelKey, const Thresholds& thresholds) {
    const auto [minScoreablePhoneFrames, minNonBlankCoverageRatio, minWordNonblankDensityRatio,
                edgeFrameStart, edgeFrameEnd] = thresholds;
    const std::string family = LanguageRegistry::family(languageCode);
    const std::string key = CalibrationConfig::normalizeModelKey(modelKey).value_or(calibration.defaultModel);
    const LanguageCalibration languageCalibration = calibration.forModel(key).forLanguage(family);

    Alignment::validateRecognizerInputs(vocab, blankId, logits, predictedIds);
    const Alignment::PerUtteranceResult alignment = Alignment::alignWordsToLogProbs(
        vocab, blankId, expectedWordIpas, logits, lp, predictedIds, languageCode);
    const std::int64_t T = logits.frameCount();
    const std::int64_t V = logits.vocabSize();

    // Markers of the vocabulary ("</s>", "<unk>") are no sound: their frames read as blank.
    std::vector<bool> marker(static_cast<std::size_t>(V), false);
    for (std::size_t v = 0; v < marker.size() && v < vocab.size(); ++v)
        marker[v] = common::isSpecialToken(vocab[v]);
    // The labels a phone is scored against: every sound.
    std::vector<std::int32_t> competes(static_cast<std::size_t>(V), 0);
    for (std::size_t v = 0; v < competes.size(); ++v)
        if (static_cast<std::int64_t>(v) != blankId && !marker[v]) competes[v] = -1;
    std::vector<std::int64_t> ids = recognisedIds(predictedIds, lp, T, V);
    for (std::int64_t& id : ids)
        if (id >= 0 && id < V && common::isSpecialToken(vocab[static_cast<std::size_t>(id)])) id = blankId;
    const auto nonBlank =
        std::count_if(ids.begin(), ids.end(), [&](std::int64_t id) { return id != blankId; });
    const double globalDensity =
        ids.empty() ? 0.0 : static_cast<double>(nonBlank) / static_cast<double>(ids.size());
    const auto effective = effectivePhoneFrames(alignment.perWord, T);

    std::map<std::string, std::int64_t> reasonCounts;
    std::int64_t scoredFrames = 0;
    std::int64_t blankTopFrames = 0;
    Result result;
    for (std::size_t w = 0; w < alignment.perWord.size(); ++w) {
        const WordAlignment& word = alignment.perWord[w];
        // A word the take left out: none of its phones was placed on the take's frames.
        const bool unsaid = std::find(alignment.absentWords.begin(), alignment.absentWords.end(),
                                      word.wordIndex) != alignment.absentWords.end();
        // A take that does not fit its target is unstable as a whole, the words it left out too.
        const bool unstable = alignment.nonBlankCoverageRatio < minNonBlankCoverageRatio;
        const bool heardWrongly = w < alignment.heardWrongly.size() && alignment.heardWrongly[w];
        std::optional<ScoreableReason> base;
        if (unstable)
            base = ScoreableReason::unstable;
        else if (unsaid)
            base = ScoreableReason::absent;
        else if (!heardWrongly)
            // A word heard as other sounds lies thin on its frames: it is scored there, low.
            base = wordScoreableReason(word, ids, blankId, globalDensity, minWordNonblankDensityRatio);

        std::vector<PhonemeGop> phonemes;
        for (std::size_t p = 0; p < word.phonemes.size(); ++p) {
            const PhonemeAlignment& aligned = word.phonemes[p];
            const std::int64_t s = aligned.frameStart;
            const std::int64_t e = aligned.frameEnd;
            std::optional<ScoreableReason> reason = base;
            if (!reason) {
                // A phone heard as another sound lies thin on frames that hold that sound: it is
                // scored there, low, rather than excused as too short to tell.
                if (effective[w][p] < static_cast<double>(minScoreablePhoneFrames) && !heardWrongly)
                    reason = ScoreableReason::tooShort;
                else if (edgeFrameStart >= 1 && s < edgeFrameStart)
                    reason = ScoreableReason::edge;
                else if (edgeFrameEnd >= 1 && e > std::max<std::int64_t>(T - edgeFrameEnd, 0))
                    reason = ScoreableReason::edge;
            }
            PhonemeGop gop{aligned.ipa, aligned.vocabId, s, e};
            auto unscoreable = [&](ScoreableReason why) {
                ++reasonCounts[std::string(rawValue(why))];
                gop.score0to100.reset();
                gop.scoreable = false;
                gop.reason = why;
                gop.label = PronunciationLabel::needsReview;
            };
            if (s >= e) {
                // A phone left out of a said word is absent, not too short to tell, however close its
                // neighbours lie: a word of which half the phones were heard is not said right.
                gop.gopLogMargin = 0.0;
                unscoreable(reason && *reason != ScoreableReason::absent &&
                                    *reason != ScoreableReason::tooShort
                                ? *reason
                                : ScoreableReason::absent);
                phonemes.push_back(std::move(gop));
                continue;
            }
            // A sound heard as the two labels a recogniser may write for it is scored on each
            // label's frames by that label; one heard as a label its language holds for it (ə for
            // an unstressed ʌ), by that label.
            const auto two = phoneEntry(alignment.twoLabelPhones, word.wordIndex, p);
            const auto equivalent = phoneEntry(alignment.equivalentPhones, word.wordIndex, p);
            const std::int64_t scoredBy =
                equivalent == alignment.equivalentPhones.end() ? aligned.vocabId : equivalent->labelId;
            SpanStats stats;
            if (two == alignment.twoLabelPhones.end()) {
                stats = spanStats(lp, V, s, e, scoredBy, blankId, marker, competes, vocab);
            } else {
                const SpanStats first =
                    spanStats(lp, V, s, two->cut, two->firstId, blankId, marker, competes, vocab);
                const SpanStats second =
                    spanStats(lp, V, two->cut, e, two->secondId, blankId, marker, competes, vocab);
                stats = {first.targetSum + second.targetSum, first.competitorSum + second.competitorSum,
                         first.blankTop + second.blankTop, first.targetTop + second.targetTop,
                         first.behindBlankSum + second.behindBlankSum};
            }
            scoredFrames += e - s;
            blankTopFrames += stats.blankTop;
            const double frames = static_cast<double>(e - s);
            const double target = stats.targetSum / frames;
            const double competitor = stats.competitorSum / frames;
            const double margin = target - competitor;
            gop.logPTarget = finiteOrNone(target);
            gop.logPCompetitor = finiteOrNone(competitor);
            gop.gopLogMargin = finiteOrNone(margin);
            // A phone heard only faintly under the blank (on every frame the blank tops, the blank
            // less than e^3 times as likely) was lost, though too short to score and whatever a
            // neighbour's edge beside it, unless its word was heard as other sounds: the search lays
            // such a phone on a frame or two, and which a take gives it must not decide whether it
            // counts (one long enough to score is absent below where its score would pass). One the
            // recogniser gives nothing at all was placed there only to keep the order of its word.
            const bool lost = stats.targetTop == 0 && stats.blankTop == e - s && !heardWrongly &&
                              stats.behindBlankSum <= -kHeardAsOther * frames;
            if (lost && reason == ScoreableReason::tooShort) {
                unscoreable(ScoreableReason::absent);
            } else if (reason) {
                unscoreable(*reason);
            } else if (!std::isfinite(margin)) {
                gop.scoreable = true;
                gop.label = PronunciationLabel::needsReview;
            } else {
                const std::int64_t score =
                    *Calibration::applyPhoneme(margin, aligned.ipa, languageCalibration);
                if (score >= 51 && stats.targetTop == 0 && (e - s) < 2 * stats.blankTop) {
                    unscoreable(ScoreableReason::absent);
                } else {
                    gop.score0to100 = score;
                    gop.scoreable = true;
                    gop.label = labelFor(score);
                }
            }
            phonemes.push_back(std::move(gop));
        }
        result.wordGops.push_back(aggregateWord(word, phonemes, languageCalibration));
        if (heardWrongly) holdDownToWrongPhone(result.wordGops.back());
        if (unsaid && !unstable) result.wordGops.back().reason = ScoreableReason::absent;
    }
    result.utterance = aggregateUtterance(result.wordGops, languageCalibration);
    if (!alignment.heardWordIpas.empty()) result.heardWordIpas = alignment.heardWordIpas;

    DebugMap& debug = result.debug;
    debug = alignmentDebug(alignment);
    // An unstable take says nothing of which words it left out: its words are all unscored alike.
    if (alignment.nonBlankCoverageRatio < minNonBlankCoverageRatio) debug.erase("absent_word_indexes");
    std::int64_t phonemeCount = 0, scoreableCount = 0, wordsSkipped = 0;
    for (const WordGop& word : result.wordGops) {
        if (!word.wordScore0to100) ++wordsSkipped;
        for (const PhonemeGop& phoneme : word.phonemes) {
            ++phonemeCount;
            if (phoneme.scoreable == true) ++scoreableCount;
        }
    }
    AnyCodable::Object counts;
    for (const auto& [name, count] : reasonCounts) counts[name] = count;
    debug["gop_word_count"] = static_cast<std::int64_t>(result.wordGops.size());
    debug["gop_phoneme_count"] = phonemeCount;
    debug["gop_words_skipped"] = wordsSkipped;
    debug["gop_competitor_blank_frame_ratio"] =
        scoredFrames == 0 ? 0.0 : static_cast<double>(blankTopFrames) / static_cast<double>(scoredFrames);
    debug["gop_phase"] = "phase-3-calibrated";
    debug["gop_calibration_default"] = AnyCodable::Object{{"x0", languageCalibration.defaultParams.x0},
                                                          {"k", languageCalibration.defaultParams.k}};
    debug["gop_calibration_model"] = key;
    debug["gop_calibration_language"] = family;
    debug["gop_calibration_source"] = languageCalibration.source;
    debug["gop_calibration_per_phoneme_count"] =
        static_cast<std::int64_t>(languageCalibration.perPhoneme.size());
    debug["gop_scoreable_phone_count"] = scoreableCount;
    debug["gop_unscoreable_phone_count"] = phonemeCount - scoreableCount;
    debug["gop_unscoreable_reason_counts"] = counts;
    debug["gop_min_scoreable_phone_frames"] = minScoreablePhoneFrames;
    debug["gop_phone_frames_basis"] = "effective-blank-absorbed";
    debug["gop_min_non_blank_coverage_ratio"] = minNonBlankCoverageRatio;
    debug["gop_min_word_nonblank_density_ratio"] = minWordNonblankDensityRatio;
    debug["gop_global_nonblank_density"] = globalDensity;
    debug["gop_edge_frame_start"] = edgeFrameStart;
    debug["gop_edge_frame_end"] = edgeFrameEnd;
    return result;
}

std::vector<std::vector<double>> effectivePhoneFrames(const std::vector<WordAlignment>& perWord,
                                                      std::int64_t totalFrames) {
    std::vector<const PhonemeAlignment*> flat;
    for (const WordAlignment& word : perWord)
        for (const PhonemeAlignment& phoneme : word.phonemes) flat.push_back(&phoneme);
    std::vector<std::vector<double>> out;
    std::size_t index = 0;
    for (const WordAlignment& word : perWord) {
        std::vector<double> frames;
        for (std::size_t p = 0; p < word.phonemes.size(); ++p, ++index) {
            const auto s = static_cast<double>(flat[index]->frameStart);
            const auto e = static_cast<double>(flat[index]->frameEnd);
            const double left = index == 0 ? 0.0 : (static_cast<double>(flat[index - 1]->frameEnd) + s) / 2;
            const double right = index + 1 == flat.size()
                                     ? static_cast<double>(totalFrames)
                                     : (e + static_cast<double>(flat[index + 1]->frameStart)) / 2;
            frames.push_back(std::max(right - left, e - s));
        }
        out.push_back(std::move(frames));
    }
    return out;
}

std::optional<ScoreableReason> wordScoreableReason(const WordAlignment& word,
                                                   const std::vector<std::int64_t>& predictedIds,
                                                   std::int64_t blankId, double globalNonblankDensity,
                                                   double minWordNonblankDensityRatio) {
    if (word.phonemes.empty() || predictedIds.empty() || !(globalNonblankDensity > 0)) return std::nullopt;
    std::int64_t lo = std::numeric_limits<std::int64_t>::max();
    std::int64_t hi = std::numeric_limits<std::int64_t>::min();
    for (const PhonemeAlignment& phoneme : word.phonemes) {
        lo = std::min(lo, phoneme.frameStart);
        hi = std::max(hi, phoneme.frameEnd);
    }
    if (lo >= hi) return std::nullopt;
    lo = std::max<std::int64_t>(lo, 0);
    hi = std::min<std::int64_t>(hi, static_cast<std::int64_t>(predictedIds.size()));
    if (lo >= hi) return std::nullopt;
    const auto nonBlank = std::count_if(predictedIds.begin() + lo, predictedIds.begin() + hi,
                                        [&](std::int64_t id) { return id != blankId; });
    const double density = static_cast<double>(nonBlank) / static_cast<double>(hi - lo);
    if (density < globalNonblankDensity * minWordNonblankDensityRatio) return ScoreableReason::unstable;
    return std::nullopt;
}

WordGop aggregateWord(const WordAlignment& alignment, const std::vector<PhonemeGop>& phonemeGops,
                      const LanguageCalibration& calibration) {
    std::vector<double> margins;
    std::int64_t absent = 0;
    for (const PhonemeGop& phoneme : phonemeGops) {
        if (countsAsScoreable(phoneme.scoreable) && phoneme.gopLogMargin &&
            std::isfinite(*phoneme.gopLogMargin))
            margins.push_back(*phoneme.gopLogMargin);
        if (phoneme.reason == ScoreableReason::absent) ++absent;
    }
    WordGop word;
    word.wordIndex = alignment.wordIndex;
    word.wordIpa = alignment.wordIpa;
    word.skippedIpas = alignment.skippedIpas;
    word.phonemes = phonemeGops;
    if (!margins.empty()) {
        double sum = 0;
        for (double margin : margins) sum += margin;
        word.wordLogMarginMean = sum / static_cast<double>(margins.size());
        word.wordLogMarginMin = *std::min_element(margins.begin(), margins.end());
    }
    const auto score = blendAbsent(Calibration::applyAggregate(word.wordLogMarginMean, calibration),
                                   static_cast<std::int64_t>(margins.size()), absent);
    if (score) {
        word.wordScore0to100 = score;
        word.scoreable = true;
        word.label = labelFor(*score);
    } else {
        word.scoreable = false;
        word.reason = wordReason(phonemeGops);
        word.label = PronunciationLabel::needsReview;
    }
    return word;
}

std::optional<std::int64_t> blendAbsent(std::optional<std::int64_t> score, std::int64_t nScoreable,
                                        std::int64_t nAbsent) {
    if (nAbsent == 0) return score;
    if (!score) return 50;
    const double blended = (static_cast<double>(*score) * static_cast<double>(nScoreable) +
                            50.0 * static_cast<double>(nAbsent)) /
                           static_cast<double>(nScoreable + nAbsent);
    return static_cast<std::int64_t>(std::floor(blended + 0.5));
}

std::optional<ScoreableReason> dominantReason(const std::vector<ScoreableReason>& reasons) {
    if (reasons.empty()) return std::nullopt;
    constexpr std::array kCandidates{ScoreableReason::clipped,  ScoreableReason::noisy,
                                     ScoreableReason::unstable, ScoreableReason::edge,
                                     ScoreableReason::tooShort, ScoreableReason::unclear};
    auto count = [&](ScoreableReason reason) { return std::count(reasons.begin(), reasons.end(), reason); };
    ScoreableReason choice = kCandidates[0];
    auto best = count(choice);
    for (std::size_t i = 1; i < kCandidates.size(); ++i)
        if (const auto n = count(kCandidates[i]); n > best) {
            best = n;
            choice = kCandidates[i];
        }
    // Only absent reasons: none of the candidates applies.
    if (best == 0) return std::nullopt;
    return choice;
}

namespace {
template <class Unit>
std::optional<ScoreableReason> commonReason(const std::vector<Unit>& units) {
    if (units.empty()) return ScoreableReason::unclear;
    std::vector<ScoreableReason> reasons;
    for (const Unit& unit : units)
        if (unit.scoreable == false && unit.reason) reasons.push_back(*unit.reason);
    if (reasons.size() != units.size()) return std::nullopt;
    return dominantReason(reasons);
}
}  // namespace

std::optional<ScoreableReason> wordReason(const std::vector<PhonemeGop>& phonemes) {
    return commonReason(phonemes);
}

std::optional<ScoreableReason> utteranceReason(const std::vector<WordGop>& words) {
    return commonReason(words);
}

UtteranceGop aggregateUtterance(const std::vector<WordGop>& wordGops, const LanguageCalibration&) {
    UtteranceGop utterance;
    utterance.wordCount = static_cast<std::int64_t>(wordGops.size());
    std::vector<WeightedValue> margins;
    std::vector<WeightedValue> scores;
    for (const WordGop& word : wordGops) {
        utterance.phonemeCount += static_cast<std::int64_t>(word.phonemes.size());
        std::int64_t scoreable = 0, weighted = 0;
        for (const PhonemeGop& phoneme : word.phonemes) {
            if (countsAsScoreable(phoneme.scoreable)) ++scoreable;
            if (countsAsScoreable(phoneme.scoreable) || phoneme.reason == ScoreableReason::absent) ++weighted;
        }
        if (word.wordLogMarginMean && scoreable >= 1) margins.push_back({*word.wordLogMarginMean, scoreable});
        if (word.wordScore0to100) scores.push_back({static_cast<double>(*word.wordScore0to100), weighted});
    }
    if (!margins.empty()) utterance.utteranceLogMarginMedian = weightedMedian(margins);
    if (!scores.empty()) {
        const auto score = static_cast<std::int64_t>(std::floor(weightedMedian(scores) + 0.5));
        utterance.utteranceScore0to100 = score;
        utterance.scoreable = true;
        utterance.label = labelFor(score);
    } else {
        utterance.scoreable = false;
        utterance.reason = utteranceReason(wordGops);
        utterance.label = PronunciationLabel::needsReview;
    }
    return utterance;
}

double weightedMedian(const std::vector<WeightedValue>& items) {
    std::vector<WeightedValue> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const WeightedValue& a, const WeightedValue& b) { return a.value < b.value; });
    double total = 0;
    for (const WeightedValue& item : sorted) total += static_cast<double>(item.weight);
    const double half = total / 2;
    double running = 0;
    for (const WeightedValue& item : sorted) {
        running += static_cast<double>(item.weight);
        if (running >= half) return item.value;
    }
    return sorted.back().value;
}

DebugMap alignmentDebug(const Alignment::PerUtteranceResult& alignment) {
    AnyCodable::Array skipped;
    for (const auto& entry : alignment.skippedPhonemes) {
        AnyCodable::Array phonemes(entry.phonemes.begin(), entry.phonemes.end());
        skipped.push_back(AnyCodable::Object{{"word_index", entry.wordIndex}, {"phonemes", phonemes}});
    }
    DebugMap debug{
        {"status", std::string(rawValue(alignment.status))},
        {"frame_count", alignment.frameCount},
        {"non_blank_frame_count", alignment.nonBlankFrameCount},
        {"target_length", alignment.targetLength},
        {"aligned_phoneme_count", alignment.alignedPhonemeCount},
        {"frame_coverage_ratio", alignment.frameCoverageRatio},
        {"non_blank_coverage_ratio", alignment.nonBlankCoverageRatio},
        {"blank_id", alignment.blankId},
        {"skipped_phonemes", skipped},
    };
    // Said in the take but not in the target, or in the target but not said: only when met.
    if (!alignment.absentWords.empty())
        debug["absent_word_indexes"] =
            AnyCodable::Array(alignment.absentWords.begin(), alignment.absentWords.end());
    if (!alignment.extraSpans.empty()) {
        AnyCodable::Array extras;
        for (const auto& span : alignment.extraSpans)
            extras.push_back(AnyCodable::Object{
                {"after_word_index", span.afterWord},
                {"phonemes", AnyCodable::Array(span.phonemes.begin(), span.phonemes.end())},
                {"frame_start", span.frameStart},
                {"frame_end", span.frameEnd}});
        debug["extra_heard_spans"] = extras;
    }
    return debug;
}

}  // namespace tarvello::engine::Gop
