/*
 * Wraps ICU so that callers can work with UTF-8 strings and code points. Lower-casing, composing
 * and cluster splitting take a shortcut for pure ASCII and otherwise convert to ICU's UTF-16
 * strings and back. Decoding, splitting and validation walk the bytes directly with U8_NEXT.
 * Ill-formed input raises no error: where text is decoded, the bad bytes turn into U+FFFD. When
 * ICU can't supply a service, composing returns its input and cluster splitting falls back to
 * single code points.
 */
#include "phonetics/unicode_text.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace tarvello::engine::unicode {
namespace {

icu::UnicodeString toIcu(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string fromIcu(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool isAscii(std::string_view text) {
    for (unsigned char c : text) {
        // Read as unsigned char because a signed char would hold these bytes as negative numbers
        // and the comparison would miss them.
        if (c >= 0x80) return false;
    }
    return true;
}

}  // namespace

std::string toLower(std::string_view text) {
    if (isAscii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString s = toIcu(text);
    // The root locale keeps results independent of the machine's language settings; under Turkish
    // rules "I" would become a dotless i.
    s.toLower(icu::Locale::getRoot());
    return fromIcu(s);
}

std::string nfc(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    // Most text is already composed: checking it in UTF-8 spares two conversions.
    // Ill-formed bytes take the conversion, which replaces them.
    const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
    if (isValidUtf8(text) && normalizer->isNormalizedUTF8(piece, status) && U_SUCCESS(status))
        return std::string(text);
    // ICU calls do nothing when handed a failed status, so an error from the check above must not
    // reach normalize.
    status = U_ZERO_ERROR;
    icu::UnicodeString out = normalizer->normalize(toIcu(text), status);
    if (U_FAILURE(status)) return std::string(text);
    return fromIcu(out);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    // Equal bytes skip the normalising. Different ill-formed bytes can still compare equal,
    // because both are replaced by U+FFFD.
    return a == b || nfc(a) == nfc(b);
}

void appendUtf8(std::string& out, char32_t point) {
    char buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    // Sets error for surrogates and for values above 0x10FFFF, which have no UTF-8 form.
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, U8_MAX_LENGTH, static_cast<UChar32>(point), error);
    if (error) {
        // Recurses once at most, since U+FFFD itself can be encoded.
        appendUtf8(out, 0xFFFD);
        return;
    }
    out.append(buffer, static_cast<size_t>(length));
}

std::u32string toCodePoints(std::string_view text) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is an upper bound and the string
    // won't grow again.
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        // Moves i past at least one byte even on ill-formed input, where c turns negative, so the
        // loop ends.
        U8_NEXT(bytes, i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

std::string fromCodePoints(std::u32string_view points) {
    std::string out;
    out.reserve(points.size());
    for (char32_t c : points) appendUtf8(out, c);
    return out;
}

std::string trimWhiteSpace(std::string_view text) {
    const std::u32string points = toCodePoints(text);
    size_t begin = 0;
    size_t end = points.size();
    while (begin < end && isWhiteSpace(points[begin])) ++begin;
    while (end > begin && isWhiteSpace(points[end - 1])) --end;
    // For text made only of white space begin meets end and the result is empty. The kept part is
    // encoded afresh, so ill-formed bytes inside it come out as U+FFFD.
    return fromCodePoints(std::u32string_view(points).substr(begin, end - begin));
}

std::vector<std::string> splitWhiteSpace(std::string_view text) {
    std::vector<std::string> pieces;
    std::string current;
    // Well-formed characters are copied as their own bytes, which is how they
    // encode again; an ill-formed sequence becomes a replacement character.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            // An ill-formed sequence belongs to the current piece and doesn't split it.
            appendUtf8(current, 0xFFFD);
        } else if (isWhiteSpace(static_cast<char32_t>(c))) {
            if (!current.empty()) pieces.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next piece
            // starts.
            current.clear();
        } else {
            current.append(text.data() + start, static_cast<size_t>(i - start));
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

std::vector<std::string> graphemeClusters(std::string_view text) {
    std::vector<std::string> clusters;
    if (text.empty()) return clusters;
    if (isAscii(text)) {
        // ASCII clusters are single bytes, except CR LF.
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                clusters.emplace_back("\r\n");
                ++i;
            } else {
                clusters.emplace_back(1, text[i]);
            }
        }
        return clusters;
    }
    // A character iterator is costly to create; each thread keeps one.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // The lambda runs once per thread, so after a failure this thread keeps a null iterator
        // and uses the code point fallback below.
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    // The iterator refers to this string without copying it, so the string has to live until the
    // loop is done.
    const icu::UnicodeString s = toIcu(text);
    if (!iterator) {
        for (char32_t c : toCodePoints(text)) clusters.push_back(fromCodePoints(std::u32string(1, c)));
        return clusters;
    }
    iterator->setText(s);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
         start = end, end = iterator->next()) {
        // The boundaries are UTF-16 offsets into s, not byte offsets into text, so the cluster is
        // cut from s.
        clusters.push_back(fromIcu(icu::UnicodeString(s, start, end - start)));
    }
    return clusters;
}

bool isWhiteSpace(char32_t c) {
    // Includes the no-break space U+00A0, which ICU's u_isspace would reject.
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}
bool isAlphabetic(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}
bool isLetter(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}
bool isMark(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}
bool isDigit(char32_t c) {
    // Decimal digits of any script pass, but number signs such as ½ or ² belong to another
    // category.
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}
bool isPunctuation(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0;
}

bool isSpaceSeparator(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isValidUtf8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(data, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace tarvello::engine::unicode
