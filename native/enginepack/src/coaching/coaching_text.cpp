/*
 * Implements the text rules on top of ICU, converting between UTF-8 and either code points or
 * ICU's UTF-16 strings. Code-point work steps through the bytes with the U8 macros, while case
 * mapping, normalization and cluster breaking go through an ICU string. No function keeps state,
 * and an ICU failure status leads to a simpler result instead of an exception.
 */
#include "coaching/coaching_text.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace tarvello::engine::coaching_text {
namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

char32_t firstCodePoint(std::string_view text) {
    // Empty text reads as U+0000, a control character, so isLetter and isNumber both answer false
    // for it.
    if (text.empty()) return 0;
    int32_t offset = 0;
    UChar32 c = 0;
    U8_NEXT(text.data(), offset, static_cast<int32_t>(text.size()), c);
    return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    int32_t offset = 0;
    const auto length = static_cast<int32_t>(bytes.size());
    while (offset < length) {
        UChar32 c = 0;
        // U8_NEXT moves offset past the sequence it read, also when it is ill-formed, so the loop
        // ends. A negative c marks the ill-formed case.
        U8_NEXT(bytes.data(), offset, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::u32string toCodePoints(std::string_view text) {
    std::u32string out;
    int32_t offset = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(text.data(), offset, length, c);
        out += c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
    }
    return out;
}

void appendUtf8(std::string& out, char32_t point) {
    char buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, U8_MAX_LENGTH, static_cast<UChar32>(point), error);
    // Surrogates and values above U+10FFFF have no UTF-8 form. The second call cannot recurse
    // again, since U+FFFD can be encoded.
    if (error) return appendUtf8(out, U'\uFFFD');
    out.append(buffer, static_cast<std::size_t>(length));
}

std::string trimWhiteSpace(std::string_view text) {
    auto points = toCodePoints(text);
    // The kept range is half-open. For text made only of white space begin reaches end, the second
    // loop does not run and the result is empty.
    std::size_t begin = 0, end = points.size();
    while (begin < end && u_isUWhiteSpace(static_cast<UChar32>(points[begin]))) ++begin;
    while (end > begin && u_isUWhiteSpace(static_cast<UChar32>(points[end - 1]))) --end;
    std::string out;
    for (std::size_t i = begin; i < end; ++i) appendUtf8(out, points[i]);
    return out;
}

std::string toLower(std::string_view text) {
    auto unicode = fromUtf8(text);
    // The root locale keeps the result independent of the user's language: "I" becomes "i" even on
    // a Turkish system. The mapping may change the text's length.
    unicode.toLower(icu::Locale::getRoot());
    return toUtf8(unicode);
}

std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* normalizer = icu::Normalizer2::getNFCInstance(status);
    // Falls back to the unnormalized input, so canonicallyEqual then compares the bytes as they
    // are.
    if (U_FAILURE(status)) return std::string(text);
    auto normalized = normalizer->normalize(fromUtf8(text), status);
    return U_FAILURE(status) ? std::string(text) : toUtf8(normalized);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    // Identical bytes settle the answer without normalizing. Otherwise "é" as one code point
    // equals "e" followed by U+0301.
    return a == b || nfc(a) == nfc(b);
}

std::vector<std::string> graphemeClusters(std::string_view text) {
    std::vector<std::string> out;
    auto unicode = fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        // Without break rules, one code point per character is the closest reading.
        for (char32_t point : toCodePoints(text)) appendUtf8(out.emplace_back(), point);
        return out;
    }
    // The iterator refers to this string rather than owning a copy, so it must stay alive and
    // unchanged during the loop.
    breaks->setText(unicode);
    int32_t start = breaks->first();
    // Each boundary ends one cluster and starts the next, so no text is lost between them. Empty
    // text has no second boundary and gives an empty list.
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next())
        out.push_back(toUtf8(unicode.tempSubStringBetween(start, end)));
    return out;
}

bool isLetter(std::string_view character) {
    return (U_GET_GC_MASK(static_cast<UChar32>(firstCodePoint(character))) & U_GC_L_MASK) != 0;
}

bool isNumber(std::string_view character) {
    return (U_GET_GC_MASK(static_cast<UChar32>(firstCodePoint(character))) & U_GC_N_MASK) != 0;
}

}  // namespace tarvello::engine::coaching_text
