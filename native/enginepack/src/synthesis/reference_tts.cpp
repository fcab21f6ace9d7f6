#include "synthesis/reference_tts.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <unicode/uchar.h>

#include "audio/pcm_edit.hpp"
#include "phonetics/unicode_text.hpp"

namespace tarvello::engine::ReferenceTts {

namespace {

constexpr std::array<std::string_view, 8> kSentenceEnders = {".",      "!",      "?",      "\u2026",
                                                             "\u3002", "\uFF01", "\uFF1F", "\u0964"};

// Any Unicode numeric type, not only decimal digits.
bool isNumber(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isEnder(const std::string& character) {
    return std::find(kSentenceEnders.begin(), kSentenceEnders.end(), character) != kSentenceEnders.end();
}

// A character counts by its first scalar; a missing one counts as a space.
char32_t firstScalar(const std::vector<std::string>& characters, std::ptrdiff_t index) {
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(characters.size())) return U' ';
    const std::u32string s = unicode::toCodePoints(characters[static_cast<std::size_t>(index)]);
    return s.empty() ? U' ' : s.front();
}

bool isWhiteCharacter(const std::string& character) {
    const std::u32string s = unicode::toCodePoints(character);
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char32_t x) { return unicode::isWhiteSpace(x); });
}

}  // namespace

int64_t milliseconds(std::size_t count, double sampleRate) {
    if (!(sampleRate > 0)) return 0;
    return static_cast<int64_t>(std::round(static_cast<double>(count) / sampleRate * 1000.0));
}

std::vector<std::string> splitSentences(std::string_view text) {
    const std::vector<std::string> characters = unicode::graphemeClusters(text);
    std::vector<std::string> sentences;
    std::string current;
    auto flush = [&] {
        std::string sentence = unicode::trimWhiteSpace(current);
        if (!sentence.empty()) sentences.push_back(std::move(sentence));
        current.clear();
    };
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::string& c = characters[i];
        if (c == "\n" || c == "\r") {
            flush();
            continue;
        }
        current += c;
        if (!isEnder(c)) continue;
        const auto index = static_cast<std::ptrdiff_t>(i);
        if (c == "." && isNumber(firstScalar(characters, index - 1)) &&
            isNumber(firstScalar(characters, index + 1)))
            continue;
        if (i + 1 == characters.size() || isWhiteCharacter(characters[i + 1])) flush();
    }
    flush();
    return sentences;
}

std::vector<std::vector<std::string>> wordGroups(std::string_view sentence, int64_t budget,
                                                 const Cost& cost) {
    const std::vector<std::string> words = unicode::splitWhiteSpace(sentence);
    if (words.empty()) return {};
    std::vector<int64_t> costs;
    int64_t total = 0;
    for (const std::string& word : words) {
        costs.push_back(std::max<int64_t>(cost(word), 1));
        total += costs.back();
    }
    if (budget <= 0 || total <= budget) return {words};
    std::vector<std::vector<std::string>> groups;
    std::vector<std::string> group;
    int64_t used = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!group.empty() && used + costs[i] > budget) {
            groups.push_back(std::move(group));
            group.clear();
            used = 0;
        }
        group.push_back(words[i]);
        used += costs[i];
    }
    if (!group.empty()) groups.push_back(std::move(group));
    return groups;
}

int64_t phonemeBudget(float speed) {
    const double raw = std::floor(std::max(static_cast<double>(speed), 0.1) * 65.0 * 0.85);
    return static_cast<int64_t>(std::clamp(raw, 1.0, 126.0));
}

Rendered render(std::string_view text, const RenderSettings& settings, const Cost& cost,
                const RenderUnit& renderUnit) {
    struct Unit {
        std::vector<std::string> words;
        bool startsSentence;
    };
    std::vector<Unit> units;
    for (const std::string& sentence : splitSentences(text)) {
        bool first = true;
        for (auto& group : wordGroups(sentence, settings.budget, cost)) {
            if (group.empty()) continue;
            units.push_back({std::move(group), first});
            first = false;
        }
    }

    const double rate = settings.sampleRate;
    Rendered out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit& unit = units[i];
        int64_t leadingGapMs = 0;
        if (i > 0) {
            const int64_t gap = unit.startsSentence ? settings.sentenceGapMs : settings.wordGroupGapMs;
            if (gap > 0) {
                leadingGapMs = gap;
                const double zeros = std::round(rate * static_cast<double>(gap) / 1000.0);
                if (zeros > 0) out.samples.resize(out.samples.size() + static_cast<std::size_t>(zeros), 0.0f);
            }
        }
        const std::vector<float> raw = renderUnit(unit.words);
        const bool last = i + 1 == units.size();
        const std::vector<float> trimmedUnit =
            PcmEdit::trimEdgeSilence(raw, rate, settings.silenceThreshold, settings.guardSeconds, !last);
        const std::vector<float> faded = PcmEdit::applyEdgeFades(trimmedUnit, rate, settings.joinFadeSeconds);
        const int64_t startMs = milliseconds(out.samples.size(), rate);
        out.samples.insert(out.samples.end(), faded.begin(), faded.end());
        out.segments.push_back(
            {unit.words, startMs, milliseconds(faded.size(), rate), leadingGapMs, unit.startsSentence});
    }
    return out;
}

}  // namespace tarvello::engine::ReferenceTts
