#include "engine/coaching/phoneme_coaching_content.hpp"
#include "engine/coaching/coaching_text.hpp"

#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

#include <nlohmann/json.hpp>

#include "util/core/then_on.hpp"
#include "util/ipa/language_code.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

struct LoadedState {
    std::once_flag once;
    PhonemeCoachingAsset asset;
};

LoadedState& state() {
    static LoadedState s;
    return s;
}

std::optional<std::string> nonBlankText(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    const std::string& text = it->get_ref<const std::string&>();
    if (QString::fromStdString(text).trimmed().isEmpty()) return std::nullopt;
    return text;
}

CoachingFraming framingOf(const json& block) {
    CoachingFraming f;
    const auto it = block.find("framing");
    if (it == block.end() || !it->is_object()) return f;
    const std::pair<const char*, std::string*> templates[] = {
        {"slipPrefix", &f.slipPrefix},
        {"elisionPrefix", &f.elisionPrefix},
        {"slipPair", &f.slipPair},
        {"currentWordSlip", &f.currentWordSlip},
        {"currentWordElision", &f.currentWordElision},
        {"currentWordSoundSlip", &f.currentWordSoundSlip},
        {"currentWordSoundElision", &f.currentWordSoundElision},
        {"currentWordFocus", &f.currentWordFocus},
    };
    for (const auto& [key, field] : templates)
        if (const auto text = nonBlankText(*it, key)) *field = *text;
    return f;
}

PhonemeCoachingContent blockOf(const json& block) {
    PhonemeCoachingContent c;
    if (const auto phones = block.find("phones"); phones != block.end() && phones->is_object()) {
        for (const auto& [phone, entry] : phones->items()) {
            if (!entry.is_object()) continue;
            for (const auto& [key, map] : {std::pair{"name", &c.names}, std::pair{"hint", &c.hints}}) {
                const auto it = entry.find(key);
                if (it != entry.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
                    map->emplace(phone, it->get<std::string>());
            }
        }
    }
    if (const auto name = nonBlankText(block, "genericName")) c.genericName = *name;
    if (const auto hint = nonBlankText(block, "genericHint")) c.genericHint = *hint;
    c.framing = framingOf(block);
    return c;
}

}  // namespace

std::string PhonemeCoachingContent::nameFor(const std::string& phone) const {
    const auto it = names.find(phone);
    return it == names.end() ? genericName : it->second;
}

std::string PhonemeCoachingContent::hintFor(const std::string& phone) const {
    return hintForOrNull(phone).value_or(genericHint);
}

std::optional<std::string> PhonemeCoachingContent::hintForOrNull(const std::string& phone) const {
    const auto it = hints.find(phone);
    if (it == hints.end()) return std::nullopt;
    return it->second;
}

PhonemeCoachingAsset PhonemeCoachingAsset::parse(const QByteArray& text) {
    PhonemeCoachingAsset asset;
    const json root = json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (!root.is_object()) return asset;
    if (const auto it = root.find("languages"); it != root.end() && it->is_object())
        for (const auto& [code, block] : it->items())
            if (block.is_object()) asset.languages.emplace(code, blockOf(block));
    if (const auto it = root.find("graphemes"); it != root.end() && it->is_object()) {
        for (const auto& [phone, list] : it->items()) {
            if (!list.is_array()) continue;
            std::vector<std::string> kept;
            for (const auto& g : list)
                if (g.is_string() && !g.get_ref<const std::string&>().empty()) kept.push_back(g);
            if (!kept.empty()) asset.graphemes.emplace(phone, std::move(kept));
        }
    }
    return asset;
}

const PhonemeCoachingContent& PhonemeCoachingAsset::forLanguage(const std::string& languageCode) const {
    static const PhonemeCoachingContent defaults;
    const std::string base =
        baseLanguageCode(QString::fromStdString(languageCode), QStringLiteral("en")).toLower().toStdString();
    for (const std::string& code : {base, std::string("en")})
        if (const auto it = languages.find(code); it != languages.end()) return it->second;
    return defaults;
}

std::vector<std::string> PhonemeCoachingAsset::graphemesFor(const std::string& phone) const {
    const auto it = graphemes.find(phone);
    return it == graphemes.end() ? std::vector<std::string>{} : it->second;
}

const PhonemeCoachingAsset& loadedPhonemeCoaching() {
    return state().asset;
}

void PhonemeCoachingContent::loadFrom(const QByteArray& json) {
    // Written once, before anything reads it past start-up.
    std::call_once(state().once, [&] { state().asset = PhonemeCoachingAsset::parse(json); });
}

QFuture<void> PhonemeCoachingContent::ensureLoaded(const AssetLoader& loader) {
    return runOffUiThread([loader] {
        QByteArray text;
        try {
            text = loader(QString::fromLatin1(kPhonemeCoachingAsset));
        } catch (...) {
            // A missing asset leaves every language on the default texts.
        }
        loadFrom(text);
    });
}

const PhonemeCoachingContent& PhonemeCoachingContent::forLanguage(const std::string& languageCode) {
    return loadedPhonemeCoaching().forLanguage(languageCode);
}

std::vector<std::string> PhonemeCoachingContent::graphemesFor(const std::string& phone) {
    return loadedPhonemeCoaching().graphemesFor(phone);
}

std::string phonePlainNameFor(const std::string& phone, const std::string& language,
                              const PhonemeCoachingAsset& asset) {
    return asset.forLanguage(language).nameFor(phone);
}

std::string articulationHintFor(const std::string& phone, const std::string& language,
                                const PhonemeCoachingAsset& asset) {
    return asset.forLanguage(language).hintFor(phone);
}

std::optional<std::string> articulationHintForOrNull(const std::string& phone, const std::string& language,
                                                     const PhonemeCoachingAsset& asset) {
    return asset.forLanguage(language).hintForOrNull(phone);
}

std::string fillCoachingTemplate(std::string text,
                                 const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [key, value] : values) {
        const std::string placeholder = "{" + key + "}";
        for (std::size_t at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + value.size()))
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

std::string slipFraming(const CoachingFraming& f, bool isElision, const std::string& meant,
                        const std::string& said) {
    return fillCoachingTemplate(
        f.slipPair,
        {{"prefix", isElision ? f.elisionPrefix : f.slipPrefix}, {"meant", meant}, {"said", said}});
}

std::string currentWordSoundSlipFraming(const CoachingFraming& f, bool isElision, const std::string& word,
                                        const std::string& soundName) {
    return fillCoachingTemplate(isElision ? f.currentWordSoundElision : f.currentWordSoundSlip,
                                {{"word", word}, {"soundName", soundName}});
}

std::string buildCoachingExplanation(const std::optional<std::string>& currentWord, bool targetSlipped,
                                     const std::string& language, bool isElision,
                                     const std::optional<std::string>& meantWord, const std::string& phone,
                                     const std::optional<std::string>& saidWord,
                                     const PhonemeCoachingAsset& asset) {
    const PhonemeCoachingContent& block = asset.forLanguage(language);
    const std::string hint = block.hintFor(phone);
    std::string framing;
    const std::string word = currentWord ? QString::fromStdString(*currentWord).trimmed().toStdString() : "";
    if (!word.empty()) {
        const std::string soundName = block.nameFor(phone);
        framing = targetSlipped
                      ? currentWordSoundSlipFraming(block.framing, isElision, *currentWord, soundName)
                      : fillCoachingTemplate(block.framing.currentWordFocus,
                                             {{"word", *currentWord}, {"soundName", soundName}});
    } else {
        if (!meantWord || !saidWord) return hint;
        framing = slipFraming(block.framing, isElision, *meantWord, *saidWord);
    }
    return framing + " " + hint;
}

bool wordMayContainSound(const std::string& word, const std::string& phone,
                         const PhonemeCoachingAsset& asset) {
    const auto graphemes = asset.graphemesFor(phone);
    if (graphemes.empty()) return true;
    const std::string written = coachingLowercased(word);
    for (const auto& g : graphemes)
        if (written.find(g) != std::string::npos) return true;
    return false;
}

}  // namespace tarvello::app
