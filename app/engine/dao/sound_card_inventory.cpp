#include "engine/dao/sound_card_inventory.hpp"

#include <algorithm>

#include "data/language_registry.hpp"
#include "data/phoneme_definition.hpp"
#include "data/phoneme_families.hpp"
#include "data/target_accent.hpp"

namespace tarvello::app {
namespace {

// Symbols the phoneme table does not tag for a locale's language.
const std::vector<std::pair<QString, QStringList>>& extraSymbols() {
    static const std::vector<std::pair<QString, QStringList>> kExtras{
        {QStringLiteral("ru-RU"),
         {QStringLiteral("t\u0361s"), QStringLiteral("t\u0361\u0255"), QStringLiteral("r\u02B2"),
          QStringLiteral("t\u02B2"), QStringLiteral("d\u02B2"), QStringLiteral("s\u02B2"),
          QStringLiteral("\u0282"), QStringLiteral("\u0290")}}};
    return kExtras;
}

const QStringList* extrasFor(const QString& code) {
    for (const auto& [locale, symbols] : extraSymbols())
        if (locale == code) return &symbols;
    return nullptr;
}

QStringList sortedPhonemes(QStringList symbols) {
    symbols.removeDuplicates();
    symbols.removeAll(QString());  // an empty symbol would never move the scan on
    std::sort(symbols.begin(), symbols.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    return symbols;
}

QStringList phonemesForL2(const QString& code, const QStringList* extras) {
    const std::optional<QString> shortCode = targetLanguageShortCodeForAccent(code);
    const std::optional<TargetAccentProfile> profile = targetAccentProfileFor(code, std::nullopt);
    QStringList out;
    if (shortCode) {
        for (const PhonemeDef& row : phonemeDefinitions()) {
            if (!row.languages.contains(*shortCode)) continue;
            if (profile && !profile->phonemes.contains(row.symbol)) continue;
            out.append(row.symbol);
        }
    }
    if (extras) out.append(*extras);
    return sortedPhonemes(out);
}

const QStringList* listOf(const QString& code) {
    for (const auto& [locale, symbols] : soundCardPhonemesByLanguage())
        if (locale == code) return &symbols;
    return nullptr;
}

}  // namespace

const QStringList& soundCardLocales() {
    static const QStringList kLocales = [] {
        QStringList codes;
        for (const TargetAccentProfile& profile : targetAccentProfiles()) codes.append(profile.languageCode);
        codes.removeDuplicates();
        std::sort(codes.begin(), codes.end());
        return codes;
    }();
    return kLocales;
}

const std::vector<std::pair<QString, QStringList>>& soundCardPhonemesByLanguage() {
    // A throw (registry not loaded yet) leaves the value unbuilt, so the next call tries again.
    static const std::vector<std::pair<QString, QStringList>> kByLanguage = [] {
        std::vector<std::pair<QString, QStringList>> out;
        for (const QString& code : soundCardLocales())
            out.emplace_back(code, phonemesForL2(code, extrasFor(code)));
        return out;
    }();
    return kByLanguage;
}

const QStringList& allSoundCardPhonemes() {
    static const QStringList kAll = [] {
        QStringList symbols;
        for (const PhonemeDef& row : phonemeDefinitions()) symbols.append(row.symbol);
        for (const auto& [locale, extras] : extraSymbols()) symbols.append(extras);
        return sortedPhonemes(symbols);
    }();
    return kAll;
}

QStringList soundCardPhonemesFor(const std::optional<QString>& languageCode) {
    const QString code = languageCode ? languageCode->trimmed() : QString();
    if (code.isEmpty()) return allSoundCardPhonemes();
    if (const QStringList* list = listOf(code)) return *list;
    if (const QStringList* list = listOf(canonicalTargetLanguageCode(code))) return *list;
    return allSoundCardPhonemes();
}

QStringList soundCardPhonemesInIpa(const QString& ipa, const std::optional<QString>& languageCode) {
    QStringList found;
    if (ipa.isEmpty()) return found;
    const QStringList inventory = soundCardPhonemesFor(languageCode);
    for (qsizetype at = 0; at < ipa.size();) {
        const auto hit = std::find_if(inventory.cbegin(), inventory.cend(), [&](const QString& symbol) {
            return QStringView(ipa).sliced(at).startsWith(symbol);
        });
        if (hit == inventory.cend()) {
            ++at;
            continue;
        }
        if (!found.contains(*hit)) found.append(*hit);
        at += hit->size();
    }
    const QString code = languageCode ? languageCode->trimmed() : QString();
    if (!code.isEmpty() && listOf(code)) return found;
    if (const auto first = PhonemeFamilies::firstKnownPhoneme(ipa); first && !found.contains(*first))
        found.append(*first);
    return found;
}

}  // namespace tarvello::app
