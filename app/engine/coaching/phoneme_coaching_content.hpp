#pragma once
// The texts of templated coaching from "assets/coaching/phoneme_coaching.json": per native
// language the plain names and articulation hints of sounds and the framing templates, and per
// sound its usual spellings. Loaded once per process; until then (or when the asset is missing
// or malformed) every language sees the default texts and no sound has spellings.

#include <QByteArray>
#include <QFuture>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/language_registry.hpp"

namespace tarvello::app {

inline constexpr const char* kPhonemeCoachingAsset = "assets/coaching/phoneme_coaching.json";

// The straight quotation marks are part of the texts.
struct CoachingFraming {
    std::string slipPrefix = "When this sound slips, ";
    std::string elisionPrefix = "When you drop this sound, ";
    std::string slipPair = "{prefix}\"{meant}\" can come out like \"{said}\".";
    std::string currentWordSlip = "This sound slipped in \"{word}\".";
    std::string currentWordElision = "This sound got dropped in \"{word}\".";
    std::string currentWordSoundSlip = "In \"{word}\", {soundName} slipped.";
    std::string currentWordSoundElision = "In \"{word}\", {soundName} got dropped.";
    std::string currentWordFocus = "In \"{word}\", focus on {soundName}.";
    bool operator==(const CoachingFraming&) const = default;
};

// The coaching texts written for one native language.
struct PhonemeCoachingContent {
    std::map<std::string, std::string> names;
    std::map<std::string, std::string> hints;
    std::string genericName = "this sound";
    std::string genericHint;
    CoachingFraming framing;
    bool operator==(const PhonemeCoachingContent&) const = default;

    std::string nameFor(const std::string& phone) const;
    std::string hintFor(const std::string& phone) const;
    std::optional<std::string> hintForOrNull(const std::string& phone) const;

    // Loads the asset once (later calls change nothing); a missing or malformed asset counts as
    // loaded with nothing in it.
    static QFuture<void> ensureLoaded(const AssetLoader& loader);
    static void loadFrom(const QByteArray& json);
    // The block of the code's base language, else "en", else the defaults.
    static const PhonemeCoachingContent& forLanguage(const std::string& languageCode);
    static std::vector<std::string> graphemesFor(const std::string& phone);
};

// What the asset holds, parsed; malformed JSON gives nothing.
struct PhonemeCoachingAsset {
    std::map<std::string, PhonemeCoachingContent> languages;
    std::map<std::string, std::vector<std::string>> graphemes;
    bool operator==(const PhonemeCoachingAsset&) const = default;

    static PhonemeCoachingAsset parse(const QByteArray& json);
    const PhonemeCoachingContent& forLanguage(const std::string& languageCode) const;
    std::vector<std::string> graphemesFor(const std::string& phone) const;
};

// The process-wide asset: empty until loaded.
const PhonemeCoachingAsset& loadedPhonemeCoaching();

std::string phonePlainNameFor(const std::string& phone, const std::string& language,
                              const PhonemeCoachingAsset& asset = loadedPhonemeCoaching());
std::string articulationHintFor(const std::string& phone, const std::string& language,
                                const PhonemeCoachingAsset& asset = loadedPhonemeCoaching());
std::optional<std::string> articulationHintForOrNull(
    const std::string& phone, const std::string& language,
    const PhonemeCoachingAsset& asset = loadedPhonemeCoaching());

// Each "{key}" replaced by its value, pair by pair in the given order.
std::string fillCoachingTemplate(std::string text,
                                 const std::vector<std::pair<std::string, std::string>>& values);

// `{prefix}"meant" can come out like "said".` with the elision or the slip prefix.
std::string slipFraming(const CoachingFraming& framing, bool isElision, const std::string& meant,
                        const std::string& said);
std::string currentWordSoundSlipFraming(const CoachingFraming& framing, bool isElision,
                                        const std::string& word, const std::string& soundName);

// The framing of the slip (about the current word when there is one, else the first minimal
// pair), one space, and the sound's articulation hint; the hint alone without either.
std::string buildCoachingExplanation(const std::optional<std::string>& currentWord, bool targetSlipped,
                                     const std::string& language, bool isElision,
                                     const std::optional<std::string>& meantWord, const std::string& phone,
                                     const std::optional<std::string>& saidWord,
                                     const PhonemeCoachingAsset& asset = loadedPhonemeCoaching());

// True when the sound has no known spellings, else whether the word contains one.
bool wordMayContainSound(const std::string& word, const std::string& phone,
                         const PhonemeCoachingAsset& asset = loadedPhonemeCoaching());

}  // namespace tarvello::app
