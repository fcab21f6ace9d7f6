/*
 * Matches the words of a transcript to the recogniser's timed tokens. wordOutputs splits the text
 * at white space, flattens the tokens of all results into one list and hands both to
 * alignWordTimings. That walks the words in order with a cursor into the tokens, and
 * findTimingSpan looks for a run of tokens spelling the word. Both sides are normalised before
 * comparison, so case and punctuation do not matter. Each input word gives one output word in the
 * same order, with or without times.
 */
#include "core/word_timing.hpp"

#include "core/unicode_text.hpp"

#include <algorithm>
#include <optional>

namespace tarvello::asrd {
namespace {

// start and end are either both set or both empty; nextCursor is the index after the last token
// used.
struct TimingSpan {
    size_t nextCursor;
    std::optional<double> start;
    std::optional<double> end;
};

// Tries each start within the look-ahead and joins normalised tokens while they remain a prefix of
// the word. For "dont", the pieces "don" and "t" match at the second token. The earliest start
// that completes the word wins.
std::optional<TimingSpan> findTimingSpan(const std::string& normalized, const std::vector<WordOut>& timings,
                                         size_t cursor, int maxLookahead) {
    const size_t lookahead = static_cast<size_t>(std::max(1, maxLookahead));
    const size_t count = timings.size();
    // The look-ahead limits both the start and the run length: with 8, a match may start 7 tokens
    // past the cursor and reach 14 past it.
    for (size_t b = cursor; b < std::min(cursor + lookahead, count); ++b) {
        std::string joined;
        std::optional<size_t> first;
        for (size_t j = b; j < std::min(b + lookahead, count); ++j) {
            const std::string piece = normalizeWordForTiming(timings[j].word);
            // Punctuation or blank tokens do not break a run, but they still use up look-ahead.
            if (piece.empty()) continue;
            joined += piece;
            // Also stops when the tokens grow longer than the word, since the shorter word then
            // compares unequal.
            if (normalized.compare(0, joined.size(), joined) != 0) break;
            if (!first) first = j;
            if (joined == normalized) {
                TimingSpan span{j + 1, timings[*first].start_s, timings[j].end_s};
                // The spelling matched but the times are unusable. The span is still returned
                // without them, so that the cursor moves past these tokens. The negated comparison
                // catches NaN too.
                if (!span.start || !span.end || !(*span.start < *span.end)) {
                    span.start.reset();
                    span.end.reset();
                }
                return span;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::string normalizeWordForTiming(std::string_view text) {
    std::string out;
    for (const auto& cp : decodeUtf8(text)) {
        if (cp.length == 1 && static_cast<unsigned char>(text[cp.offset]) >= 0x80) continue;  // stray byte
        const char32_t lower = toLowerCase(cp.value);
        if (isLetterOrNumber(lower)) out += encodeUtf8(lower);
    }
    return out;
}

std::vector<WordOut> alignWordTimings(const std::vector<std::string>& transcriptWords,
                                      const std::vector<WordOut>& timings, int maxLookahead) {
    std::vector<WordOut> out;
    out.reserve(transcriptWords.size());
    // Moves forward only, so a repeated word takes a later token than its first occurrence. A word
    // with no match leaves it in place for the next word.
    size_t cursor = 0;
    for (const auto& word : transcriptWords) {
        WordOut emitted{word, std::nullopt, std::nullopt};
        const std::string normalized = normalizeWordForTiming(word);
        if (!normalized.empty() && !timings.empty()) {
            if (auto span = findTimingSpan(normalized, timings, cursor, maxLookahead)) {
                emitted.start_s = span->start;
                emitted.end_s = span->end;
                cursor = span->nextCursor;
            }
        }
        out.push_back(std::move(emitted));
    }
    return out;
}

std::vector<std::string> splitAtWhitespace(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    for (const auto& cp : decodeUtf8(text)) {
        if (isWhitespaceOrNewline(cp.value)) {
            if (!current.empty()) words.push_back(std::move(current));
            // A moved-from string has no guaranteed content, so it must be cleared before reuse.
            current.clear();
        } else {
            current.append(text.substr(cp.offset, cp.length));
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

std::string trimWhitespace(std::string_view text) {
    const auto cps = decodeUtf8(text);
    size_t b = 0;
    size_t e = cps.size();
    while (b < e && isWhitespaceOrNewline(cps[b].value)) ++b;
    while (e > b && isWhitespaceOrNewline(cps[e - 1].value)) --e;
    // Needed before the next line, which reads cps[e - 1] and would index out of range for empty
    // text.
    if (b == e) return std::string();
    return std::string(text.substr(cps[b].offset, cps[e - 1].offset + cps[e - 1].length - cps[b].offset));
}

std::string joinedTranscript(const std::vector<RecognitionResult>& results) {
    std::string joined;
    for (size_t i = 0; i < results.size(); ++i) {
        // Texts may bring their own leading space, so double spaces can remain inside;
        // splitAtWhitespace gives no empty words for them.
        if (i > 0) joined += ' ';
        joined += results[i].text;
    }
    return trimWhitespace(joined);
}

std::vector<WordOut> wordOutputs(std::string_view text, const std::vector<RecognitionResult>& results) {
    const auto words = splitAtWhitespace(text);
    if (words.empty()) return {};
    std::vector<WordOut> timings;
    // One list for everything lets a word match tokens that lie in another segment or result.
    // Results must be in spoken order, as the cursor does not go back.
    for (const auto& result : results) {
        for (const auto& segment : result.segments) {
            timings.insert(timings.end(), segment.wordTimings.begin(), segment.wordTimings.end());
        }
    }
    return alignWordTimings(words, timings, kWordTimingLookahead);
}

}  // namespace tarvello::asrd
