/*
 * Takes one IPA string per word from eSpeak NG and lays the dictionary's entries for the target's
 * language family over them, pairing words and IPA by position.
 */
#include "phonetics/g2p_provider.hpp"

#include "phonetics/espeak.hpp"
#include "phonetics/language_registry.hpp"

namespace tarvello::engine {

std::vector<std::string> EspeakG2pProvider::ipaWords(std::string_view text,
                                                     const PronunciationTarget& target) const {
    return Espeak::ipaWordsForTts(text, target);
}

std::vector<std::string> OverridingG2pProvider::ipaWords(std::string_view text,
                                                         const PronunciationTarget& target) const {
    std::vector<std::string> result = base_->ipaWords(text, target);
    if (result.empty()) return result;
    const std::string family = LanguageRegistry::family(target.locale);
    if (dictionary_.isEmpty(family)) return result;
    const auto words = Espeak::wordSplit(text);
    // Overrides are placed by index, so both lists must have the same length. With three words and
    // two IPA strings the pairing is unknown, and the base result is returned unchanged.
    if (words.size() != result.size()) return result;
    for (size_t i = 0; i < words.size(); ++i) {
        if (auto ipa = dictionary_.override(words[i], family)) result[i] = *ipa;
    }
    return result;
}

// The target isn't consulted here; it takes effect later, when ipaWords is called with one.
std::unique_ptr<G2pProvider> G2p::provider(const PronunciationTarget&,
                                           const PronunciationDictionary& dictionary) {
    return std::make_unique<OverridingG2pProvider>(std::make_shared<EspeakG2pProvider>(), dictionary);
}

}  // namespace tarvello::engine
