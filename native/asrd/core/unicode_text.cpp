/*
 * Decodes and encodes UTF-8 and classifies or lower-cases code points with the C.UTF-8 locale, or
 * by ASCII rules when that locale cannot be opened. decodeUtf8 is the base for the string
 * functions: it reports each code point with its byte offset and length, so callers can cut the
 * original text without splitting a character. Invalid input does not raise an error; each bad
 * byte becomes its own one-byte U+FFFD entry. The locale handle is created on first use and shared
 * by all later calls.
 */
#include "core/unicode_text.hpp"

#include <locale.h>
#include <cwctype>

namespace tarvello::asrd {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// C.UTF-8 classifies every Unicode letter and number; without it, ASCII rules.
locale_t utf8Locale() {
    // newlocale returns a null handle on failure, which the callers test before choosing the ASCII
    // rules. The handle is kept for the life of the process.
    static const locale_t loc = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return loc;
}

}  // namespace

// The entries cover the text without gaps or overlaps: each offset is the previous offset plus the
// previous length.
std::vector<CodePoint> decodeUtf8(std::string_view text) {
    std::vector<CodePoint> out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        size_t len = 0;
        char32_t cp = 0;
        // Smallest value that needs this many bytes. It rejects overlong forms: C0 80 decodes to
        // 0, which is below 0x80.
        char32_t min = 0;
        if (b0 < 0x80) {
            len = 1;
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            len = 2;
            cp = b0 & 0x1F;
            min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3;
            cp = b0 & 0x0F;
            min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4;
            cp = b0 & 0x07;
            min = 0x10000;
        }
        // len is still 0 for a stray continuation byte or a lead byte of F8 and above. The length
        // check also keeps the loop from reading past a sequence cut off at the end.
        bool ok = len > 0 && i + len <= text.size();
        for (size_t k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            // Moves on by one byte only, so a valid character right after a broken lead byte is
            // kept: E2 41 gives U+FFFD and then "A".
            out.push_back({kReplacement, i, 1});
            ++i;
            continue;
        }
        out.push_back({cp, i, len});
        i += len;
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    for (const auto& cp : decodeUtf8(text)) {
        // A real U+FFFD in the text takes three bytes, so length 1 marks a decoding failure.
        if (cp.value == kReplacement && cp.length == 1 &&
            static_cast<unsigned char>(text[cp.offset]) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Picks the shortest form by range; U+266A becomes E2 99 AA. The value is not checked, so
// surrogates and values above 0x10FFFF must not be passed in.
std::string encodeUtf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

bool isWhitespaceOrNewline(char32_t c) {
    switch (c) {  // the separators and line breaks glibc leaves out
        case 0x85:
        case 0xA0:
        case 0x2007:
        case 0x202F:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            break;
    }
    if (locale_t l = utf8Locale()) return ::iswspace_l(static_cast<wint_t>(c), l) != 0;
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isLetterOrNumber(char32_t c) {
    if (locale_t l = utf8Locale()) return ::iswalnum_l(static_cast<wint_t>(c), l) != 0;
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char32_t toLowerCase(char32_t c) {
    if (locale_t l = utf8Locale()) return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), l));
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// Maps one code point to one code point, so the count stays the same, but byte lengths may change;
// offsets into the result must not be used on the original.
std::string toLowerCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const auto& cp : decodeUtf8(text)) {
        if (cp.value == kReplacement && cp.length == 1) {
            out.append(text.substr(cp.offset, 1));  // keep a stray byte as it was
        } else {
            out += encodeUtf8(toLowerCase(cp.value));
        }
    }
    return out;
}

}  // namespace tarvello::asrd
