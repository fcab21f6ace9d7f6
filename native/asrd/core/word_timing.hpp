#pragma once
// Gives every word of the final transcript the times of the recogniser's timed
// tokens that spell it, so the response's words are exactly the text's words.

#include "core/records.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tarvello::asrd {

// What the transcriber keeps of one recognition: its text and, per segment,
// the recogniser's timed words (times in seconds, widened from 32-bit floats).
struct RecognitionSegment {
    std::vector<WordOut> wordTimings;
    bool operator==(const RecognitionSegment&) const = default;
};
struct RecognitionResult {
    std::string text;
    std::vector<RecognitionSegment> segments;
    bool operator==(const RecognitionResult&) const = default;
};

inline constexpr int kWordTimingLookahead = 8;

// Lower-cased letters and numbers only.
std::string normalizeWordForTiming(std::string_view text);

std::vector<WordOut> alignWordTimings(const std::vector<std::string>& transcriptWords,
                                      const std::vector<WordOut>& timings, int maxLookahead);

// Splits the cleaned text at white space and aligns it with every timing of the results.
std::vector<WordOut> wordOutputs(std::string_view text, const std::vector<RecognitionResult>& results);

// The texts of all results joined with single spaces, trimmed at both ends.
std::string joinedTranscript(const std::vector<RecognitionResult>& results);

std::vector<std::string> splitAtWhitespace(std::string_view text);
std::string trimWhitespace(std::string_view text);

}  // namespace tarvello::asrd
