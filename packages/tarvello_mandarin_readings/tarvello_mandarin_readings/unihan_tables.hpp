#pragma once

// The compiled-in character tables generated from Unicode's Unihan data at build time.

#include <cstddef>
#include <cstdint>

namespace tarvello::mandarin::unihan {

// Readings are coded as syllable index × 8 + tone (1–4, 5 = neutral). Characters are
// numbered in code point order and stored as runs of consecutive code points; most have
// one reading, the others list the rest in the extra tables.
struct Tables {
    const char* unicodeVersion;
    const char* const* syllables;  // toneless pinyin, "ü" written "v"
    std::size_t syllableCount;
    const char32_t* runStarts;      // ascending first code point of each run
    const std::uint16_t* runBases;  // number of the run's first character
    std::size_t runCount;
    std::size_t characterCount;
    const std::uint16_t* firstReadings;    // per character
    const std::uint16_t* extraCharacters;  // ascending character numbers with more readings
    const std::uint16_t* extraOffsets;     // extraCount + 1 entries into `extraReadings`
    const std::uint16_t* extraReadings;
    std::size_t extraCount;
    const char32_t* traditional;  // ascending
    const char32_t* simplified;   // parallel to `traditional`
    std::size_t traditionalCount;
};

const Tables& tables();

}  // namespace tarvello::mandarin::unihan
