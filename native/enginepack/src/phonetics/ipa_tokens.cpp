#include "phonetics/ipa_tokens.hpp"

#include <array>

#include "phonetics/unicode_text.hpp"

namespace tarvello::engine {
namespace {

// Display-kept marks (ˈ ˌ ː ˑ) and the compare-only hyphen: the union is what comparisons strip.
constexpr std::array<std::string_view, 5> kAllCompareMarks = {"\u02C8", "\u02CC", "\u02D0", "\u02D1", "-"};

}  // namespace

bool isCompareMark(std::string_view character) {
    for (auto mark : kAllCompareMarks) {
        if (character == mark) return true;
    }
    // Canonical equivalence: none of the marks has a decomposition, so only an
    // NFC-equal spelling of one of them can match.
    if (character.size() > 1 && character.size() <= 8) {
        const std::string composed = unicode::nfc(character);
        for (auto mark : kAllCompareMarks) {
            if (composed == mark) return true;
        }
    }
    return false;
}

std::string stripCompareMarks(std::string_view text) {
    // A well-formed text without any mark's code point has no cluster to strip
    // (no character decomposes to one of the marks): it comes back whole,
    // without the costly walk over its clusters.
    bool anyMark = false;
    for (auto mark : kAllCompareMarks) anyMark = anyMark || text.find(mark) != std::string_view::npos;
    if (!anyMark && unicode::isValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (const auto& character : unicode::graphemeClusters(text)) {
        if (!isCompareMark(character)) out += character;
    }
    return out;
}

std::vector<std::string> tokenizeIPA(std::string_view ipa) {
    std::vector<std::string> tokens;
    std::string current;
    for (const auto& character : unicode::graphemeClusters(ipa)) {
        const std::u32string points = unicode::toCodePoints(character);
        if (!points.empty() && unicode::isWhiteSpace(points.front())) {
            if (!current.empty()) tokens.push_back(std::move(current));
            current.clear();
        } else {
            current += character;
        }
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

std::string normalizeWord(std::string_view word) {
    std::string run;
    bool inRun = false;
    for (const auto& character : unicode::graphemeClusters(unicode::toLower(word))) {
        const std::u32string points = unicode::toCodePoints(character);
        const bool belongs = (!points.empty() && unicode::isAlphabetic(points.front())) || character == "'" ||
                             character == "\u2019";
        if (belongs) {
            run += character;
            inRun = true;
        } else if (inRun) {
            break;
        }
    }
    return run;
}

}  // namespace tarvello::engine
