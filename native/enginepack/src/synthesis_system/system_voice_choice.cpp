/*
 * Matches language tags to voices and turns a requested rate or pace into a synthesiser rate, a
 * stretch factor and words per minute. Tags on both sides are normalised before they are compared,
 * so case and underscores never decide a match. `systemSpeechRate` and `stretchFactor` split one
 * pace between them and must be given the same pace scale. `wordsPerMinute` then converts the
 * resulting rate.
 */
#include "synthesis_system/system_voice_choice.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "synthesis/model_registry.hpp"

namespace tarvello::engine::SystemVoiceChoice {

namespace {

// Normalises a tag, so "EN_gb" becomes "en-gb". The lambda takes unsigned char because
// `std::tolower` is undefined for negative values other than EOF.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

// Without a hyphen `find` gives npos and the whole tag is returned: "en-us" gives "en", "fil"
// stays "fil".
std::string primarySubtag(std::string_view tag) {
    return std::string(tag.substr(0, tag.find('-')));
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

float clamp(float value, float low, float high) {
    return std::min(std::max(value, low), high);
}

// The effective pace of a pace scale.
float effectivePace(float paceScale) {
    // A NaN or infinite pace counts as a pace of 1, so no later division or clamp sees it.
    if (!std::isfinite(paceScale)) return ModelRegistry::ttsTeachingPaceFactor;
    if (paceScale >= 2.0f) return 2.0f * ModelRegistry::ttsTeachingPaceFactor;
    // The floor of 0.25 also catches zero and negative scales, which keeps the division in
    // `stretchFactor` finite.
    return std::max(paceScale, 0.25f) * ModelRegistry::ttsTeachingPaceFactor;
}

}  // namespace

int qualityRank(std::string_view quality) {
    if (quality == "premium") return 3;
    if (quality == "enhanced") return 2;
    return 1;
}

std::string espeakLanguage(std::string_view language) {
    // Where eSpeak NG names a language apart from the usual tag.
    static const std::map<std::string, std::string> aliases = {
        {"zh", "cmn"},      {"zh-cn", "cmn"}, {"zh-hans", "cmn"}, {"zh-sg", "cmn"}, {"zh-tw", "cmn"},
        {"zh-hant", "cmn"}, {"zh-hk", "yue"}, {"zh-mo", "yue"},   {"no", "nb"},     {"nb-no", "nb"},
        {"iw", "he"},       {"in", "id"},     {"fil", "tl"}};
    std::string tag = lower(language);
    // The whole tag is looked up before the primary subtag, so "zh-HK" reaches "yue" and is not
    // swept into "cmn" by the test below.
    if (auto it = aliases.find(tag); it != aliases.end()) return it->second;
    if (primarySubtag(tag) == "zh") return "cmn";  // other scripts and regions of Chinese
    return tag;
}

std::optional<SystemVoice> bestVoice(const std::vector<SystemVoice>& voices, std::string_view language) {
    const std::string lang = espeakLanguage(language);
    // The primary subtag, not two letters: "fil" must not match Finnish voices.
    const std::string prefix = primarySubtag(lang);
    std::vector<const SystemVoice*> candidates;
    for (const auto& voice : voices) {
        const std::string voiceLanguage = lower(voice.language);
        // The hyphen belongs to the prefix: with "fi" alone, a "fil" voice would pass as Finnish.
        if (voiceLanguage == lang || voiceLanguage == prefix || startsWith(voiceLanguage, prefix + "-")) {
            candidates.push_back(&voice);
        }
    }
    if (candidates.empty()) return std::nullopt;
    const SystemVoice* best = nullptr;
    // Order of preference: exact language, then quality rank, then the smaller identifier. For
    // "en-IN" with no exact voice, a premium "en-029" beats an enhanced "en-gb".
    auto better = [&](const SystemVoice& a, const SystemVoice& b) {
        const bool aExact = lower(a.language) == lang;
        const bool bExact = lower(b.language) == lang;
        if (aExact != bExact) return aExact;
        const int aRank = qualityRank(a.quality);
        const int bRank = qualityRank(b.quality);
        if (aRank != bRank) return aRank > bRank;
        return a.identifier < b.identifier;
    };
    for (const auto* candidate : candidates) {
        if (!best || better(*candidate, *best)) best = candidate;
    }
    return *best;
}

std::vector<SystemVoice> voicesOfLanguage(const std::vector<SystemVoice>& voices, std::string_view locale) {
    const std::string prefix = primarySubtag(espeakLanguage(locale));
    std::vector<SystemVoice> out;
    for (const auto& voice : voices) {
        if (primarySubtag(lower(voice.language)) == prefix) out.push_back(voice);
    }
    return out;
}

float systemSpeechRate(std::optional<float> rate, std::optional<float> paceScale) {
    if (paceScale) {
        if (!std::isfinite(*paceScale)) return ModelRegistry::ttsSystemBaseRate;
        if (*paceScale >= 2.0f) return 0.7f;
        const float effective = effectivePace(*paceScale);
        // Same threshold as in `stretchFactor`: a slow pace keeps the base rate here and is
        // completed by stretching. If the two limits differed, a pace could be applied twice or
        // not at all.
        if (1.0f / effective > 1.01f) return ModelRegistry::ttsSystemBaseRate;
        return clamp(ModelRegistry::ttsSystemBaseRate * effective, 0.1f, 0.7f);
    }
    const float chosen = rate.value_or(defaultSpeechRate * ModelRegistry::ttsReferencePace);
    // A non-finite rate would pass the clamp unchanged.
    if (!std::isfinite(chosen)) return defaultSpeechRate * ModelRegistry::ttsReferencePace;
    return clamp(chosen, 0.3f, 0.7f);
}

std::optional<float> stretchFactor(std::optional<float> paceScale) {
    if (!paceScale) return std::nullopt;
    // With the factor of 0.912 that the tests expect, pace 1 gives 1 / 0.912, about 1.096, and
    // pace 1.5 gives 0.73, so no stretch.
    const float factor = 1.0f / effectivePace(*paceScale);
    if (factor > 1.01f) return factor;
    return std::nullopt;
}

int wordsPerMinute(float systemRate) {
    const double wpm =
        std::round(defaultWordsPerMinute * static_cast<double>(systemRate) / defaultSpeechRate);
    // Clamped while still a double, so a huge rate cannot overflow the int. 0.425 gives 148.75,
    // rounded to 149; 0.1 gives 35, raised to 80.
    return static_cast<int>(std::clamp(wpm, 80.0, 450.0));
}

}  // namespace tarvello::engine::SystemVoiceChoice
