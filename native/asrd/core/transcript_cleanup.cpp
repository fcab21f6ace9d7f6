#include "core/transcript_cleanup.hpp"

#include "core/unicode_text.hpp"

#include <algorithm>

namespace tarvello::asrd {
namespace {

bool isTrailingNoise(char32_t c) {
    return isWhitespaceOrNewline(c) || c == '.' || c == ',' || c == '!' || c == '?';
}

// Byte length of the text without its trailing code points that match `drop`.
// A combining mark is never dropped, so it keeps its base character too: the
// same result as trimming whole user-perceived characters.
template <typename Drop>
size_t rightTrimmedLength(std::string_view text, Drop drop) {
    const auto cps = decodeUtf8(text);
    size_t n = cps.size();
    while (n > 0 && drop(cps[n - 1].value)) --n;
    return n == 0 ? 0 : cps[n - 1].offset + cps[n - 1].length;
}

}  // namespace

const std::vector<std::string>& bannedSilenceSuffixes() {
    static const std::vector<std::string> suffixes = {"\u266A"};
    return suffixes;
}

std::string stripSilenceHallucination(std::string_view text, float peak) {
    if (!(peak < kSilencePeakThreshold)) return std::string(text);
    const std::string_view trimmed = text.substr(0, rightTrimmedLength(text, isTrailingNoise));
    if (trimmed.empty()) return std::string();
    const std::string lower = toLowerCase(trimmed);

    std::vector<std::string> ordered = bannedSilenceSuffixes();
    std::stable_sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) {
        return decodeUtf8(a).size() > decodeUtf8(b).size();
    });
    for (const auto& suffix : ordered) {
        const bool whole = lower == suffix;
        const bool afterSpace = lower.size() > suffix.size() &&
                                lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                                lower[lower.size() - suffix.size() - 1] == ' ';
        if (!whole && !afterSpace) continue;
        if (whole) return std::string();
        // Lower-casing keeps the character count; cut the suffix and its space off
        // the original characters, then only the white space before them.
        const auto cps = decodeUtf8(trimmed);
        const size_t keepChars = cps.size() - decodeUtf8(suffix).size() - 1;
        const std::string_view kept =
            trimmed.substr(0, keepChars == 0 ? 0 : cps[keepChars - 1].offset + cps[keepChars - 1].length);
        return std::string(kept.substr(0, rightTrimmedLength(kept, isWhitespaceOrNewline)));
    }
    return std::string(text);
}

}  // namespace tarvello::asrd
