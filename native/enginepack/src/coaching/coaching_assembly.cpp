/*
 * Derives the drill words and the sounds to refer to purely from the evidence, holding no state
 * between calls. Texts are compared by canonical equivalence, so a composed and a decomposed
 * spelling count as one. referencedPhones cuts each pair's confusable IPA with segments before it
 * looks for a candidate there.
 */
#include "coaching/coaching_assembly.hpp"

#include <algorithm>
#include <set>

#include "phonetics/unicode_text.hpp"

namespace tarvello::engine::CoachingAssembly {
namespace {

bool isCombiningMark(char32_t point) {
    return point >= 0x0300 && point <= 0x036F;
}

bool containsEquivalent(const std::vector<std::string>& texts, std::string_view text) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& entry) { return unicode::canonicallyEqual(entry, text); });
}

}  // namespace

std::vector<std::string> drillWords(const CoachingEvidenceWire& evidence) {
    std::vector<std::string> words;
    std::set<std::string> seen;  // NFC of the lower-cased word
    auto consider = [&](std::string_view word) {
        auto trimmed = unicode::trimWhiteSpace(word);
        if (trimmed.empty()) return;
        // The set holds the folded key and the list the trimmed word: "Ship" followed by " ship"
        // leaves just "Ship".
        if (seen.insert(unicode::nfc(unicode::toLower(trimmed))).second) words.push_back(std::move(trimmed));
    };
    for (const auto& word : evidence.exampleWords) consider(word);
    for (const auto& pair : evidence.minimalPairs) consider(pair.expectedWord);
    if (words.size() > maxDrillWords) words.resize(maxDrillWords);
    return words;
}

std::vector<std::string> segments(std::string_view ipa) {
    std::vector<std::string> out;
    for (char32_t point : unicode::toCodePoints(ipa)) {
        // An empty list has no segment for a mark to join, so this also keeps back() valid.
        if (!isCombiningMark(point) || out.empty()) out.emplace_back();
        unicode::appendUtf8(out.back(), point);
    }
    return out;
}

std::vector<std::string> referencedPhones(const CoachingEvidenceWire& evidence) {
    std::vector<std::string> phones{evidence.targetPhone};
    for (const auto& candidate : evidence.observedCandidates) {
        // Whole segments are compared: a plain "t" is not found where the text's only t carries a
        // combining mark.
        bool heard = std::any_of(
            evidence.minimalPairs.begin(), evidence.minimalPairs.end(),
            [&](const auto& pair) { return containsEquivalent(segments(pair.confusableIpa), candidate); });
        if (heard && !containsEquivalent(phones, candidate)) phones.push_back(candidate);
    }
    return phones;
}

}  // namespace tarvello::engine::CoachingAssembly
