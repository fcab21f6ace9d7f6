#pragma once
// Choosing an eSpeak NG voice for a language, and the speaking rate and
// stretch factor of a requested rate or pace. Plain functions without state.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::engine::SystemVoiceChoice {

// A system voice as the engine reports it.
struct SystemVoice {
    std::string identifier;  // eSpeak's, e.g. "gmw/en-US"
    std::string language;    // the voice's own language tag, e.g. "en-us"
    std::string name;
    std::string quality = "default";  // eSpeak NG voices have one quality
    bool operator==(const SystemVoice&) const = default;
};

// The nominal speaking rate that request rates are relative to, and eSpeak
// NG's words per minute at that rate.
inline constexpr float defaultSpeechRate = 0.5f;
inline constexpr int defaultWordsPerMinute = 175;

// Rank of a quality label: premium 3, enhanced 2, anything else 1.
int qualityRank(std::string_view quality);

// A language tag in eSpeak NG's naming, lower-cased: "zh" and its regions are
// "cmn", "zh-hk" is "yue", "no" is "nb", and so on; others are only lower-cased.
std::string espeakLanguage(std::string_view language);

// The best voice for a language among `voices` (in eSpeak's order), or none
// when no voice speaks it; never some other language's voice.
std::optional<SystemVoice> bestVoice(const std::vector<SystemVoice>& voices, std::string_view language);

// The voices whose language shares the locale's primary subtag, in order.
std::vector<SystemVoice> voicesOfLanguage(const std::vector<SystemVoice>& voices, std::string_view locale);

// The synthesiser rate (0.1 ... 0.7 on the nominal 0.5 scale); a pace scale wins over a rate.
float systemSpeechRate(std::optional<float> rate, std::optional<float> paceScale);

// The time-stretch that completes a slow pace, or none.
std::optional<float> stretchFactor(std::optional<float> paceScale);

// eSpeak NG's words per minute for a synthesiser rate, within its 80 ... 450.
int wordsPerMinute(float systemRate);

}  // namespace tarvello::engine::SystemVoiceChoice
