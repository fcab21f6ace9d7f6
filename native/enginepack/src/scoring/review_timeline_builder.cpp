/*
 * Places words and their phonemes on a millisecond timeline, either from the aligner's frames for
 * a scored take or by estimate for synthesised speech. For a take, frame positions are turned into
 * times word by word; the end of the word before is the cursor that the next may not start ahead
 * of, and a word whose phonemes span no time may borrow the recogniser's window instead. The
 * estimate has no frames to go by, so it divides a duration among the words by weight, then each
 * word evenly among its phonemes. The stitched estimate runs that on each rendered segment and
 * shifts the results by the segment's start and the number of words before it.
 */
#include "scoring/review_timeline_builder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "phonetics/ipa_tokens.hpp"
#include "phonetics/unicode_text.hpp"
#include "scoring/rounding.hpp"

namespace tarvello::engine::ReviewTimelineBuilder {
namespace {

// A negative frame counts as frame 0. The rate must be above zero, which forcedAlignmentTimeline
// checks before calling. At 50 frames a second, frame 7 is 140 ms.
std::int64_t framesToMs(std::int64_t frame, double frameRateHz) {
    return roundHalfAwayFromZero(static_cast<double>(std::max<std::int64_t>(frame, 0)) * 1000.0 /
                                 frameRateHz);
}

// Milliseconds from the start of the audio; one handed out by usableWindow has start below end.
struct Window {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// The recogniser's window of word i clipped to the audio, when it can place the word.
std::optional<Window> usableWindow(const Transcription& transcription, std::size_t i, std::int64_t duration,
                                   std::int64_t extent, std::int64_t phonemeCount, std::int64_t cursor) {
    if (i >= transcription.words.size()) return std::nullopt;
    const TranscriptWord& word = transcription.words[i];
    // Infinite and not-a-number times have to go before the rounding to whole milliseconds, and a
    // word that starts and ends at the same moment gives no window.
    if (!word.startSec || !word.endSec || !std::isfinite(*word.startSec) || !std::isfinite(*word.endSec) ||
        !(*word.startSec < *word.endSec))
        return std::nullopt;
    const std::int64_t aStart = roundHalfAwayFromZero(*word.startSec * 1000.0);
    const std::int64_t aEnd = roundHalfAwayFromZero(*word.endSec * 1000.0);
    // A window wholly outside the audio is refused, one partly outside is trimmed. With a duration
    // of 0 no window gets through.
    if (aEnd < 1 || aStart >= duration) return std::nullopt;
    const Window window{std::max<std::int64_t>(aStart, 0), std::min(aEnd, duration)};
    if (window.start >= window.end || !isPlausibleAsrWindow(window.end - window.start, extent, phonemeCount))
        return std::nullopt;
    // A window reaching back into the word before is refused rather than trimmed, so the words
    // stay in order.
    if (window.start < cursor) return std::nullopt;
    return window;
}

// Unlike std::clamp this is defined when lo is above hi: lo wins.
std::int64_t clampTo(std::int64_t value, std::int64_t lo, std::int64_t hi) {
    return std::max(lo, std::min(value, hi));
}

// A word's share of the duration: its phoneme count, or without phonemes a third of its visible
// characters, rounded down, so 7 characters weigh 2. The result is at least 1, which keeps the
// total that estimatedTtsTimeline divides by above zero.
std::int64_t wordWeight(const std::string& word, std::size_t tokenCount) {
    if (tokenCount > 0) return static_cast<std::int64_t>(tokenCount);
    const std::string normalized = normalizeWord(word);
    if (normalized.empty()) return 1;
    return std::max<std::int64_t>(static_cast<std::int64_t>(unicode::graphemeClusters(normalized).size()) / 3,
                                  1);
}

}  // namespace

std::vector<std::string> splitWords(const std::string& text) {
    return unicode::splitWhiteSpace(text);
}

// Falls back to splitting the text when the recogniser listed no words or only empty ones.
std::vector<std::string> transcriptWords(const Transcription& transcription) {
    std::vector<std::string> words;
    for (const TranscriptWord& word : transcription.words)
        if (!word.word.empty()) words.push_back(word.word);
    return words.empty() ? splitWords(transcription.text) : words;
}

// Judges whether spanMs is long enough for the phonemes it must hold and for the aligner's own
// span, rawSpanMs. forcedAlignmentTimeline asks only about words whose own span is 0, so there the
// minimum alone decides.
bool isPlausibleAsrWindow(std::int64_t spanMs, std::int64_t rawSpanMs, std::int64_t phonemeCount) {
    const std::int64_t n = std::max<std::int64_t>(phonemeCount, 1);
    // 20 ms a phoneme, held between 50 and 180: one phoneme needs 50 ms, four need 80, nine or
    // more need 180. Capping the count at 1000 keeps the product from overflowing.
    const std::int64_t minimum = std::clamp<std::int64_t>(20 * std::min<std::int64_t>(n, 1000), 50, 180);
    if (spanMs < minimum) return false;
    if (rawSpanMs <= 0) return true;
    // An aligner span this much longer is not held against the window: 100 ms passes against 1200,
    // although an eighth of 1200 would ask for 150.
    if (rawSpanMs >= std::max<std::int64_t>(8 * spanMs, 800)) return true;
    // Of the spans that get this far only those under 100 ms can fail: 60 ms against 640 falls
    // short of the limit of 80.
    const std::int64_t limit = rawSpanMs < 320 ? 40 : std::min<std::int64_t>(rawSpanMs / 8, 180);
    return spanMs >= limit;
}

std::optional<ReviewTimeline> forcedAlignmentTimeline(const Transcription& transcription,
                                                      const std::vector<std::string>& expectedWordIpas,
                                                      const std::vector<std::string>& actualWordIpas,
                                                      const std::optional<std::vector<WordGop>>& wordGops,
                                                      std::optional<double> frameRateHz,
                                                      std::int64_t durationMs) {
    // Written as !(rate > 0) so that a rate that is not a number is refused too.
    if (!wordGops || wordGops->empty() || !frameRateHz || !(*frameRateHz > 0)) return std::nullopt;
    const double rate = *frameRateHz;
    const std::vector<std::string> words = transcriptWords(transcription);
    const std::int64_t duration = std::max<std::int64_t>(durationMs, 0);
    // A duration of 0 or less means the length is unknown: the timeline reports 0, but words are
    // not cut to it.
    const std::int64_t cap = durationMs > 0 ? durationMs : std::numeric_limits<std::int64_t>::max();

    ReviewTimeline timeline;
    timeline.source = ReviewTimelineSource::engineForcedAlignment;
    timeline.durationMs = duration;
    for (const WordGop& gop : *wordGops) {
        // A negative index would turn into a huge one in the unsigned conversion below.
        if (gop.wordIndex < 0) continue;
        const auto i = static_cast<std::size_t>(gop.wordIndex);
        const std::string text = i < words.size() ? words[i] : std::string();
        const std::string expected = i < expectedWordIpas.size() ? expectedWordIpas[i] : gop.wordIpa;
        const std::optional<std::string> heard =
            i < actualWordIpas.size() ? std::optional<std::string>(actualWordIpas[i]) : std::nullopt;

        // Both edges are converted from their own frame, so phonemes that meet at a frame also
        // meet at the same millisecond.
        std::vector<std::int64_t> starts, ends;
        for (const PhonemeGop& phoneme : gop.phonemes) {
            starts.push_back(framesToMs(phoneme.frameStart, rate));
            ends.push_back(framesToMs(phoneme.frameEnd, rate));
        }
        const bool hasPhonemes = !gop.phonemes.empty();
        // The smallest start and largest end are searched for, so the phonemes need not come in
        // time order.
        const std::int64_t u = hasPhonemes ? *std::min_element(starts.begin(), starts.end()) : 0;
        const std::int64_t v = hasPhonemes ? *std::max_element(ends.begin(), ends.end()) : 0;
        const std::int64_t extent = std::max<std::int64_t>(v - u, 0);
        const std::int64_t cursor = timeline.words.empty() ? 0 : timeline.words.back().endMs;
        const auto count = static_cast<std::int64_t>(gop.phonemes.size());

        const std::int64_t base = hasPhonemes ? u : cursor;
        // A word that would start before the previous one ended is moved later whole, keeping its
        // length: after a word ending at 500, one at 440 to 640 becomes 500 to 700.
        const std::int64_t start0 = std::max(base, cursor);
        const std::int64_t end0 = start0 + extent;
        std::int64_t wordStart = 0, wordEnd = 0;
        bool cut = false, windowUsed = false;
        if (hasPhonemes && extent > 0) {
            // A word running past the audio is shortened, and one lying wholly beyond it shrinks
            // to no length at the very end.
            wordStart = std::min(start0, cap);
            wordEnd = std::min(end0, cap);
            cut = end0 > cap;
        } else {
            // With no span of its own the word takes the recogniser's window, or failing that
            // stays as a point at start0.
            const auto window = usableWindow(transcription, i, duration, extent, count, cursor);
            windowUsed = window.has_value();
            wordStart = window ? window->start : start0;
            wordEnd = std::max(wordStart, window ? window->end : end0);
        }
        // The phonemes' own times hold only while the word stands where its frames put it; once it
        // is moved, cut or given a window, they must be fitted into its new bounds.
        const bool remap = windowUsed || base < cursor || cut;
        const std::int64_t length = std::max<std::int64_t>(wordEnd - wordStart, 0);

        for (std::size_t k = 0; k < gop.phonemes.size(); ++k) {
            std::int64_t start = 0, end = 0;
            if (!remap) {
                start = starts[k];
                end = std::max(ends[k], starts[k]);
            } else if (length == 0) {
                start = end = wordStart;
            } else if (extent == 0) {
                // No span to scale from, so the phonemes share the window equally: three in 200 to
                // 300 meet at 233 and 267. Rounding the running total, not each share, leaves no
                // gaps.
                const double share = static_cast<double>(length) / static_cast<double>(count);
                start = wordStart + roundHalfAwayFromZero(share * static_cast<double>(k));
                end = std::max(start, wordStart + roundHalfAwayFromZero(share * static_cast<double>(k + 1)));
            } else {
                // Keeps the phonemes' proportions. A word at 900 to 1100 cut at 1000 has a scale
                // of 0.5, so its phoneme at 1000 to 1100 lands on 950 to 1000. A word merely moved
                // has a scale of 1.
                const double scale = static_cast<double>(length) / static_cast<double>(extent);
                const std::int64_t s =
                    wordStart + roundHalfAwayFromZero(static_cast<double>(starts[k] - u) * scale);
                const std::int64_t e =
                    wordStart + roundHalfAwayFromZero(static_cast<double>(ends[k] - u) * scale);
                // Keeps phonemes inside their word, and start no later than end, even if a
                // phoneme's frames are reversed.
                start = clampTo(s, wordStart, wordEnd);
                end = clampTo(std::max(e, s), wordStart, wordEnd);
            }
            const PhonemeGop& phoneme = gop.phonemes[k];
            timeline.phonemes.push_back({gop.wordIndex, text, phoneme.ipa, start, end, phoneme.score0to100,
                                         phoneme.scoreable, phoneme.reason, phoneme.label});
        }
        timeline.words.push_back({gop.wordIndex, text, wordStart, wordEnd, expected, heard,
                                  gop.wordScore0to100, gop.scoreable, gop.reason, gop.label});
    }
    // Words alone are not enough: without a single phoneme there is no timeline.
    if (timeline.phonemes.empty()) return std::nullopt;
    return timeline;
}

ReviewTimeline estimatedTtsTimeline(const std::string& text, const std::vector<std::string>& expectedWordIpas,
                                    std::int64_t durationMs) {
    ReviewTimeline timeline;
    timeline.source = ReviewTimelineSource::ttsEstimate;
    timeline.durationMs = std::max<std::int64_t>(durationMs, 0);
    const std::vector<std::string> words = splitWords(text);
    if (words.empty()) return timeline;
    const auto duration = static_cast<double>(timeline.durationMs);

    // A first pass weighs all the words, since each one's share depends on the total.
    std::vector<std::vector<std::string>> tokens;
    std::vector<std::int64_t> weights;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        tokens.push_back(tokenizeIPA(i < expectedWordIpas.size() ? expectedWordIpas[i] : std::string()));
        weights.push_back(wordWeight(words[i], tokens.back().size()));
        total += weights.back();
    }
    double f0 = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto index = static_cast<std::int64_t>(i);
        // The last word is given exactly 1.0, so rounding errors in the running sum cannot leave
        // the end of the audio uncovered. Weights of 3 and 1 over 800 ms give 0 to 600 and 600 to
        // 800.
        const double f1 =
            i + 1 == words.size()
                ? 1.0
                : std::min(f0 + static_cast<double>(weights[i]) / static_cast<double>(total), 1.0);
        const std::int64_t t = roundHalfAwayFromZero(f0 * duration);
        const std::int64_t e = roundHalfAwayFromZero(f1 * duration);
        ReviewTimelineWord word;
        word.wordIndex = index;
        word.word = words[i];
        word.startMs = t;
        word.endMs = std::max(t, e);
        word.expectedIpa = i < expectedWordIpas.size() ? expectedWordIpas[i] : std::string();
        timeline.words.push_back(std::move(word));

        const std::vector<std::string>& wordTokens = tokens[i];
        // A word without phonemes still gets one entry, with an empty ipa, over its whole length.
        if (wordTokens.empty()) {
            timeline.phonemes.push_back({index, words[i], "", t, std::max(t, e)});
        } else {
            const auto span = static_cast<double>(std::max<std::int64_t>(e - t, 0));
            const auto n = static_cast<double>(wordTokens.size());
            for (std::size_t k = 0; k < wordTokens.size(); ++k) {
                const std::int64_t start = t + roundHalfAwayFromZero(span * static_cast<double>(k) / n);
                // The last phoneme takes the word's end itself, so the two finish together.
                const std::int64_t end =
                    k + 1 == wordTokens.size()
                        ? e
                        : t + roundHalfAwayFromZero(span * static_cast<double>(k + 1) / n);
                timeline.phonemes.push_back({index, words[i], wordTokens[k], start, std::max(start, end)});
            }
        }
        f0 = f1;
    }
    return timeline;
}

// Segment times are shifted but not clipped to totalDurationMs, which sets just the timeline's own
// length. expectedIpa is called once for each segment, with that segment's words.
ReviewTimeline stitchedTtsEstimate(
    const std::vector<TtsRenderSegment>& segments, std::int64_t totalDurationMs,
    const std::function<std::vector<std::string>(const std::vector<std::string>&)>& expectedIpa) {
    ReviewTimeline timeline;
    timeline.source = ReviewTimelineSource::ttsEstimate;
    timeline.durationMs = std::max<std::int64_t>(totalDurationMs, 0);
    std::int64_t offset = 0;
    for (const TtsRenderSegment& segment : segments) {
        std::string text;
        for (const std::string& word : segment.words) text += (text.empty() ? "" : " ") + word;
        const ReviewTimeline estimate =
            estimatedTtsTimeline(text, expectedIpa(segment.words), segment.durationMs);
        for (ReviewTimelineWord word : estimate.words) {
            word.wordIndex += offset;
            word.startMs += segment.startMs;
            word.endMs += segment.startMs;
            timeline.words.push_back(std::move(word));
        }
        for (ReviewTimelinePhoneme phoneme : estimate.phonemes) {
            phoneme.wordIndex += offset;
            phoneme.startMs += segment.startMs;
            phoneme.endMs += segment.startMs;
            timeline.phonemes.push_back(std::move(phoneme));
        }
        // Advances by the words the estimate produced, which come from splitting the joined text
        // again, so indexes run on without gaps or repeats across segments.
        offset += static_cast<std::int64_t>(estimate.words.size());
    }
    return timeline;
}

}  // namespace tarvello::engine::ReviewTimelineBuilder
