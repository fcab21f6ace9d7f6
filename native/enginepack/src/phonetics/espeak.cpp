#include "phonetics/espeak.hpp"

#include "phonetics/language_registry.hpp"
#include "phonetics/phonemization_rules.hpp"
#include "phonetics/pronunciation_target_resolver.hpp"
#include "phonetics/unicode_text.hpp"

namespace tarvello::engine {
namespace {

std::string trimSpacesAndTabs(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return "";
    size_t end = text.find_last_not_of(" \t");
    return std::string(text.substr(begin, end - begin + 1));
}

// The whole-sentence output cut at its word boundaries (two spaces).
std::vector<std::string> splitAtDoubleSpaces(std::string_view text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t at = text.find("  ", start);
        std::string piece = trimSpacesAndTabs(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (!piece.empty()) pieces.push_back(std::move(piece));
        if (at == std::string_view::npos) break;
        start = at + 2;
    }
    return pieces;
}

template <typename F>
std::vector<std::string> emptyOnLoadError(F&& operation) {
    try {
        return operation();
    } catch (const EspeakLoadError&) {
        return {};
    }
}

}  // namespace

template <typename F>
auto EspeakPhonemizer::runJob(const PronunciationTarget& target, F&& body) const {
    return binding_.sync([&] {
        binding_.ensureInitialized();
        binding_.setVoice(LanguageRegistry::espeakVoice(target.locale));
        return body();
    });
}

std::string EspeakPhonemizer::wordIpa(const std::string& word, const std::string& family) const {
    if (family == "ja" && containsIdeograph(word)) return "";
    if (auto letter = singleLetterIpa(word, family)) return *letter;
    return ownLanguageIpa(word, binding_.phonemizeOne(word, kPhonemeModeIpaSpaced), family);
}

// eSpeak NG reads a word with another language's rules where its dictionary lists the word so
// ("dos" for the name DOS) or a spelling rule calls for it ("th" in "rythme"), and marks the
// stretch "(en) … (fr)". The target voice reads the word by its own rules where a combining
// grapheme joiner, which says nothing, stands in the word: before it (no dictionary entry
// matches), else after its first letter, its second, and so on, the first place that leaves no
// switch. Only a word no place frees is said in the other language's phones, each as a speaker
// of the target language says it.
std::string EspeakPhonemizer::ownLanguageIpa(const std::string& word, std::string ipa,
                                             const std::string& family) const {
    if (ipa.find('(') == std::string::npos) return ipa;
    static constexpr std::string_view kJoiner = "\u034F";
    for (std::size_t at = 0; at < word.size(); ++at) {
        if (at > 0 && (static_cast<unsigned char>(word[at]) & 0xC0) == 0x80) continue;  // inside a letter
        std::string escaped = word;
        escaped.insert(at, kJoiner);
        std::string again = binding_.phonemizeOne(escaped, kPhonemeModeIpaSpaced);
        if (again.find('(') == std::string::npos && !unicode::trimWhiteSpace(again).empty()) return again;
    }
    return withoutLanguageSwitches(ipa, family);
}

std::optional<std::vector<std::string>> EspeakPhonemizer::sentenceContextWordIpas(
    std::string_view text, const std::vector<std::string>& words, const PronunciationTarget& target,
    std::vector<std::string>& citation) const {
    if (unicode::splitWhiteSpace(text).size() != words.size()) return std::nullopt;
    const std::string family = LanguageRegistry::family(target.locale);
    for (const auto& word : words) {
        if (containsIdeograph(word) || singleLetterIpa(word, family)) return std::nullopt;
    }
    const auto chunks = binding_.rawPhonemeChunks(text, kPhonemeModeIpaSpaced);
    if (!chunks) return std::nullopt;
    std::string whole;
    for (const auto& chunk : *chunks) {
        const std::string trimmed = unicode::trimWhiteSpace(chunk);
        if (trimmed.empty()) continue;
        if (!whole.empty()) whole += "  ";
        whole += trimmed;
    }
    if (whole.empty()) return std::nullopt;
    const std::vector<std::string> pieces = splitAtDoubleSpaces(whole);
    if (pieces.size() > words.size()) return std::nullopt;

    citation.reserve(words.size());
    for (const auto& word : words) citation.push_back(binding_.phonemizeOne(word, kPhonemeModeIpaSpaced));
    // Words eSpeak NG joined ("of the") are cut apart again, so that one join does not cost the
    // whole text its sentence forms.
    auto perWord = contextPiecesPerWord(citation, pieces, target.locale);
    if (!perWord || !contextBoundariesMatch(citation, *perWord, target.locale)) return std::nullopt;
    std::vector<std::string>& context = *perWord;

    for (size_t i = 0; i < context.size(); ++i) {
        const int stressed = stressMarkedTokenIndex(context[i]);
        // A context form that moves the stress keeps its sounds but not its stress.
        if (stressed != -1 && stressed != stressMarkedTokenIndex(citation[i]))
            context[i] = removeStressMarks(context[i]);
    }
    return context;
}

std::vector<std::string> EspeakPhonemizer::textToWordIpasOrThrow(std::string_view text,
                                                                 const PronunciationTarget& target) const {
    const auto words = wordSplit(text);
    if (words.empty()) return {};
    return runJob(target, [&] {
        const std::string family = LanguageRegistry::family(target.locale);
        // A word eSpeak NG read in another language is read by the target language's rules.
        const auto inTargetLanguage = [&](std::vector<std::string> ipas) {
            for (std::size_t i = 0; i < ipas.size() && i < words.size(); ++i)
                ipas[i] = ownLanguageIpa(words[i], std::move(ipas[i]), family);
            return ipas;
        };
        std::vector<std::string> citation;
        if (auto context = sentenceContextWordIpas(text, words, target, citation))
            return inTargetLanguage(std::move(*context));
        // The sentence pass already phonemised every word on its own (none was a
        // letter or ideograph there): those are the word forms.
        if (citation.size() == words.size()) return inTargetLanguage(std::move(citation));
        std::vector<std::string> ipas;
        ipas.reserve(words.size());
        for (const auto& word : words) ipas.push_back(wordIpa(word, family));
        return ipas;
    });
}

std::vector<std::string> EspeakPhonemizer::textToWordIpasOrThrow(std::string_view text,
                                                                 std::string_view languageCode) const {
    return textToWordIpasOrThrow(text, PronunciationTargetResolver::resolve(languageCode));
}

std::vector<std::string> EspeakPhonemizer::textToWordIpas(std::string_view text,
                                                          const PronunciationTarget& target) const {
    return emptyOnLoadError([&] { return textToWordIpasOrThrow(text, target); });
}

std::vector<std::string> EspeakPhonemizer::textToWordIpas(std::string_view text,
                                                          std::string_view languageCode) const {
    return emptyOnLoadError([&] { return textToWordIpasOrThrow(text, languageCode); });
}

std::vector<std::string> EspeakPhonemizer::pronunciationsToWordIpasOrThrow(
    const std::vector<std::string>& pronunciations, const PronunciationTarget& target) const {
    if (pronunciations.empty()) return {};
    return runJob(target, [&] {
        const std::string family = LanguageRegistry::family(target.locale);
        std::vector<std::string> ipas;
        ipas.reserve(pronunciations.size());
        for (const auto& pronunciation : pronunciations) {
            ipas.push_back(pronunciation.empty() ? std::string() : wordIpa(pronunciation, family));
        }
        return ipas;
    });
}

std::vector<std::string> EspeakPhonemizer::pronunciationsToWordIpas(
    const std::vector<std::string>& pronunciations, const PronunciationTarget& target) const {
    try {
        return pronunciationsToWordIpasOrThrow(pronunciations, target);
    } catch (const EspeakLoadError&) {
        return std::vector<std::string>(pronunciations.size());
    }
}

std::vector<std::string> EspeakPhonemizer::ipaWordsForTts(std::string_view text,
                                                          const PronunciationTarget& target) const {
    const auto words = wordSplit(text);
    if (words.empty()) return {};
    return emptyOnLoadError([&] {
        return runJob(target, [&] {
            const std::string family = LanguageRegistry::family(target.locale);
            std::vector<std::string> ipas;
            ipas.reserve(words.size());
            for (const auto& word : words) {
                auto letter = singleLetterIpa(word, family);
                ipas.push_back(
                    letter ? *letter
                           : withoutLanguageSwitchMarkers(binding_.phonemizeOne(word, kPhonemeModeIpa)));
            }
            return ipas;
        });
    });
}

std::vector<std::string> Espeak::wordSplit(std::string_view text) {
    return tarvello::engine::wordSplit(text);
}

std::vector<std::string> Espeak::textToWordIpas(std::string_view text, std::string_view languageCode) {
    return shared().textToWordIpas(text, languageCode);
}
std::vector<std::string> Espeak::textToWordIpas(std::string_view text, const PronunciationTarget& target) {
    return shared().textToWordIpas(text, target);
}
std::vector<std::string> Espeak::textToWordIpasOrThrow(std::string_view text, std::string_view languageCode) {
    return shared().textToWordIpasOrThrow(text, languageCode);
}
std::vector<std::string> Espeak::textToWordIpasOrThrow(std::string_view text,
                                                       const PronunciationTarget& target) {
    return shared().textToWordIpasOrThrow(text, target);
}
std::vector<std::string> Espeak::pronunciationsToWordIpas(const std::vector<std::string>& pronunciations,
                                                          const PronunciationTarget& target) {
    return shared().pronunciationsToWordIpas(pronunciations, target);
}
std::vector<std::string> Espeak::pronunciationsToWordIpasOrThrow(
    const std::vector<std::string>& pronunciations, const PronunciationTarget& target) {
    return shared().pronunciationsToWordIpasOrThrow(pronunciations, target);
}
std::vector<std::string> Espeak::ipaWordsForTts(std::string_view text, const PronunciationTarget& target) {
    return shared().ipaWordsForTts(text, target);
}

}  // namespace tarvello::engine
