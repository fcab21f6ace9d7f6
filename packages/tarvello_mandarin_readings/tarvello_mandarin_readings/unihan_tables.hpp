#pragma once

// The compiled-in character tables generated from Unicode's Unihan data at build time.

#include <cstddef>
#include <cstdint>

namespace tarvello::mandarin::unihan {

// Readings are coded as syllable index × 8 + tone (1–4, 5 = neutral).
struct Tables {
    const char* unicodeVersion;
    const char* const* syllables;  // toneless pinyin, "ü" written "v"
    std::size_t syllableCount;
    const char32_t* characters;    // ascending
    const std::uint32_t* offsets;  // characterCount + 1 entries into `readings`
    std::size_t characterCount;
    const std::uint16_t* readings;
    const char32_t* traditional;  // ascending
    const char32_t* simplified;   // parallel to `traditional`
    std::size_t traditionalCount;
};

const Tables& tables();

}  // namespace tarvello::mandarin::unihan
