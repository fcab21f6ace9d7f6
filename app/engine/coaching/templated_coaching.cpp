#include "engine/coaching/templated_coaching.hpp"

#include <QString>

#include <algorithm>
#include <set>

#include "data/phoneme_sound_cards.hpp"
#include "engine/coaching/coaching_text.hpp"
#include "engine/coaching/coaching_validator.hpp"
#include "engine/scoring/word_filter.hpp"

namespace tarvello::app {
namespace {

bool isJunk(const std::string& word) {
    return isJunkToken(QString::fromStdString(word));
}

}  // namespace

std::vector<std::string> TemplatedCoachingGenerator::drillWords(const CoachingEvidence& e) const {
    std::vector<std::string> out;
    std::set<std::string> taken;
    const auto take = [&](const std::string& word) {
        const std::string w = coachingTrimmed(word);
        if (w.empty() || out.size() >= kDrillWordLimit) return;
        if (!taken.insert(QString::fromStdString(w).toLower().toStdString()).second) return;
        out.push_back(w);
    };
    const std::string& phone = e.targetPhone;

    if (e.currentWord && !isJunk(*e.currentWord)) {
        const bool sounds =
            !filter_ || (e.currentWordExpectedIpa ? ipaContainsPhone(*e.currentWordExpectedIpa, phone)
                                                  : wordMayContainSound(*e.currentWord, phone, asset_));
        if (sounds) take(*e.currentWord);
    }
    for (const auto& seed : e.minimalPairs)
        if (!isJunk(seed.word) && (!filter_ || ipaContainsPhone(seed.wordIpa, phone))) take(seed.word);
    const auto graphemes = asset_.graphemesFor(phone);
    for (const auto& word : e.exampleWords) {
        if (isJunk(word)) continue;
        const std::string written = QString::fromStdString(word).toLower().toStdString();
        const bool sounds = !filter_ || graphemes.empty() ||
                            std::any_of(graphemes.begin(), graphemes.end(), [&](const std::string& g) {
                                return written.find(g) != std::string::npos;
                            });
        if (sounds) take(word);
    }
    if (out.empty())
        for (const auto& seed : e.minimalPairs)
            if (!isJunk(seed.word)) take(seed.word);
    return out;
}

CoachingContent TemplatedCoachingGenerator::generate(const CoachingEvidence& e) const {
    CoachingContent c;
    for (const auto& seed : e.minimalPairs)
        c.minimalPairs.push_back({seed.word, seed.contrastWord, seed.wordIpa, seed.contrastIpa});
    const auto first = e.minimalPairs.empty() ? nullptr : &e.minimalPairs.front();
    c.explanation =
        buildCoachingExplanation(e.currentWord, e.currentWordTargetSlipped, e.readerLanguage, e.isElision,
                                 first ? std::optional(first->word) : std::nullopt, e.targetPhone,
                                 first ? std::optional(first->contrastWord) : std::nullopt, asset_);

    // Only candidates that a minimal pair lets the learner hear are named.
    c.referencedPhones.push_back(e.targetPhone);
    for (const auto& candidate : e.observedCandidates) {
        const bool heardInPair =
            std::any_of(e.minimalPairs.begin(), e.minimalPairs.end(), [&](const auto& seed) {
                const auto segments = ipaSegmentsOf(seed.contrastIpa);
                return std::find(segments.begin(), segments.end(), candidate) != segments.end();
            });
        if (heardInPair && std::find(c.referencedPhones.begin(), c.referencedPhones.end(), candidate) ==
                               c.referencedPhones.end())
            c.referencedPhones.push_back(candidate);
    }
    c.drillWords = drillWords(e);
    c.source = CoachingSource::builtIn;
    return c;
}

SoundExplanation explainSlippedSound(const std::string& phone, const std::string& nativeLanguage,
                                     const std::string& targetLanguage, const std::string& readerLanguage,
                                     const PhonemeCoachingAsset& asset) {
    const auto card =
        soundCardFor(QString::fromStdString(phone), QString::fromStdString(nativeLanguage),
                     QString::fromStdString(targetLanguage), QString::fromStdString(readerLanguage));
    SoundExplanation out;
    if (card)
        out.ipa = card->symbol.toStdString();
    else if (const auto representative = representativeIpaFor(QString::fromStdString(phone)))
        out.ipa = representative->toStdString();
    else
        out.ipa = phone;

    // The coaching hint for the sound, else the card's tip (both in the reader's language), else
    // the general hint.
    if (const auto hint = articulationHintForOrNull(out.ipa, readerLanguage, asset))
        out.hint = *hint;
    else if (card && card->tip && !card->tip->trimmed().isEmpty())
        out.hint = card->tip->toStdString();
    else
        out.hint = articulationHintFor(out.ipa, readerLanguage, asset);
    out.plainName = phonePlainNameFor(out.ipa, readerLanguage, asset);
    return out;
}

}  // namespace tarvello::app
