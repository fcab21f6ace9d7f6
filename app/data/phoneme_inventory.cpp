#include "data/phoneme_inventory.hpp"

#include <QPromise>
#include <QRegularExpression>

#include "data/language_registry.hpp"
#include "data/target_accent.hpp"

namespace tarvello::app {

namespace {

// "rounded vowel" where "rounded" is not the tail of "unrounded".
bool hasRoundedVowel(const QString& d) {
    const QString needle = QStringLiteral("rounded vowel");
    for (qsizetype at = d.indexOf(needle); at >= 0; at = d.indexOf(needle, at + 1)) {
        if (at < 2 || d.mid(at - 2, 2) != QStringLiteral("un")) {
            return true;
        }
    }
    return false;
}

}  // namespace

PhonemeInventoryFormatError::PhonemeInventoryFormatError(const QString& language)
    : std::runtime_error(
          (QStringLiteral("Unsupported inventory language \"") + language +
           QStringLiteral(
               "\". Supported: en-US, en-GB, en-AU, fr-FR, ru-RU, es-ES, lt-LT, nl-NL, de-DE, de-AT, "
               "it-IT, pt-PT, pt-BR, tr-TR, ar-SA, ar-EG, ja-JP, ko-KR, zh-CN, zh-HK, pl-PL, ro-RO, hu-HU, "
               "cs-CZ, fi-FI, hr-HR, sk-SK, sl-SI, et-EE, da-DK, el-GR, lv-LV, nb-NO, sv-SE, uk-UA."))
              .toStdString()) {}

QString familyKeyForPhoneme(const PhonemeDef& row) {
    const QString d = row.description.toLower();
    if (isToneSymbol(row.symbol)) return QStringLiteral("tones");
    if (d.contains(QStringLiteral("diphthong"))) return QStringLiteral("diphthongs");
    if (d.contains(QStringLiteral("rhotic"))) return QStringLiteral("rhoticVowels");
    if (hasRoundedVowel(d)) return QStringLiteral("roundedVowels");
    if (d.contains(QStringLiteral("vowel"))) return QStringLiteral("vowels");
    if (d.contains(QStringLiteral("affricate"))) return QStringLiteral("affricates");
    if (d.contains(QStringLiteral("fricative"))) return QStringLiteral("fricatives");
    if (d.contains(QStringLiteral("plosive"))) return QStringLiteral("plosives");
    if (d.contains(QStringLiteral("nasal"))) return QStringLiteral("nasals");
    if (d.contains(QStringLiteral("trill")) || d.contains(QStringLiteral("tap")))
        return QStringLiteral("trills");
    if (d.contains(QStringLiteral("lateral"))) return QStringLiteral("laterals");
    if (d.contains(QStringLiteral("approximant"))) return QStringLiteral("approximants");
    return QStringLiteral("other");
}

QString sectionForPhoneme(const PhonemeDef& row) {
    static const QHash<QString, QString> kTitles{
        {QStringLiteral("tones"), QStringLiteral("Tones")},
        {QStringLiteral("plosives"), QStringLiteral("Plosives")},
        {QStringLiteral("affricates"), QStringLiteral("Affricates")},
        {QStringLiteral("fricatives"), QStringLiteral("Fricatives")},
        {QStringLiteral("nasals"), QStringLiteral("Nasals")},
        {QStringLiteral("trills"), QStringLiteral("Trills & taps")},
        {QStringLiteral("laterals"), QStringLiteral("Laterals")},
        {QStringLiteral("approximants"), QStringLiteral("Approximants")},
        {QStringLiteral("vowels"), QStringLiteral("Vowels")},
        {QStringLiteral("roundedVowels"), QStringLiteral("Rounded vowels")},
        {QStringLiteral("rhoticVowels"), QStringLiteral("Rhotic vowels")},
        {QStringLiteral("diphthongs"), QStringLiteral("Diphthongs")}};
    return kTitles.value(familyKeyForPhoneme(row), QStringLiteral("Other"));
}

QString voicingForPhoneme(const PhonemeDef& row) {
    const QString d = row.description.toLower();
    if (d.contains(QStringLiteral("voiceless"))) return QStringLiteral("voiceless");
    if (d.contains(QStringLiteral("voiced"))) return QStringLiteral("voiced");
    if (d.contains(QStringLiteral("vowel"))) return QStringLiteral("voiced");
    return QStringLiteral("n/a");
}

QString voicingIdentity(const QString& description) {
    static const QRegularExpression voicingWord(QStringLiteral("\\b(?:voiceless|voiced)\\b"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString d = description.toLower();
    const auto match = voicingWord.match(d);
    if (match.hasMatch()) {
        d.remove(match.capturedStart(), match.capturedLength());
    }
    return d.replace(spaces, QStringLiteral(" ")).trimmed();
}

const QHash<QString, QString>& phonemeNamesBySymbol() {
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> built;
        for (const PhonemeDef& row : phonemeDefinitions()) {
            built.insert(row.symbol, row.description);
        }
        return built;
    }();
    return names;
}

std::optional<PhonemeInventoryEntry> PhonemeInventory::entryFor(const QString& symbol) const {
    for (const PhonemeInventoryEntry& entry : entries) {
        if (entry.symbol == symbol) {
            return entry;
        }
    }
    return std::nullopt;
}

std::vector<std::pair<QString, QList<PhonemeInventoryEntry>>> PhonemeInventory::groupedBySection() const {
    std::vector<std::pair<QString, QList<PhonemeInventoryEntry>>> groups;
    for (const PhonemeInventoryEntry& entry : entries) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& g) { return g.first == entry.section; });
        if (group == groups.end()) {
            groups.emplace_back(entry.section, QList<PhonemeInventoryEntry>{});
            group = std::prev(groups.end());
        }
        group->second.append(entry);
    }
    return groups;
}

QString displayNameForLanguage(const QString& languageCode) {
    if (auto entry = LanguageRegistry::instance().lookup(languageCode)) {
        return entry->displayName;
    }
    return languageCode;
}

PhonemeInventory canonicalPhonemeInventoryFor(const QString& languageCode,
                                              const std::optional<QString>& accentCode) {
    const QString canonical = canonicalTargetLanguageCode(languageCode);
    const auto shortCode = targetLanguageShortCodeForAccent(canonical);
    if (!shortCode) {
        throw PhonemeInventoryFormatError(languageCode);
    }
    const auto profile = targetAccentProfileFor(canonical, accentCode);
    PhonemeInventory inventory{canonical, displayNameForLanguage(canonical), {}};
    for (const PhonemeDef& row : phonemeDefinitions()) {
        if (!row.languages.contains(*shortCode) || (profile && !profile->phonemes.contains(row.symbol))) {
            continue;
        }
        inventory.entries.append({row.symbol, familyKeyForPhoneme(row), sectionForPhoneme(row),
                                  voicingForPhoneme(row), row.symbol});
    }
    return inventory;
}

QFuture<PhonemeInventory> PhonemeInventoryRepository::load(const QString& languageCode,
                                                           const std::optional<QString>& accentCode) const {
    QPromise<PhonemeInventory> promise;
    promise.start();
    try {
        promise.addResult(canonicalPhonemeInventoryFor(languageCode, accentCode));
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
    return promise.future();
}

std::optional<QPair<QString, QString>> voicingPairForPhoneme(const PhonemeInventory& inventory,
                                                             const QString& symbol) {
    const auto entry = inventory.entryFor(symbol);
    if (!entry ||
        (entry->voicing != QStringLiteral("voiceless") && entry->voicing != QStringLiteral("voiced"))) {
        return std::nullopt;
    }
    const auto& names = phonemeNamesBySymbol();
    const auto name = names.constFind(symbol);
    if (name == names.cend()) {
        return std::nullopt;
    }
    const QString identity = voicingIdentity(*name);
    const bool voiceless = entry->voicing == QStringLiteral("voiceless");
    const QString wanted = voiceless ? QStringLiteral("voiced") : QStringLiteral("voiceless");
    for (const PhonemeInventoryEntry& candidate : inventory.entries) {
        const auto candidateName = names.constFind(candidate.symbol);
        if (candidate.voicing != wanted || candidateName == names.cend()) {
            continue;
        }
        if (voicingIdentity(*candidateName) == identity) {
            return voiceless ? qMakePair(symbol, candidate.symbol) : qMakePair(candidate.symbol, symbol);
        }
    }
    return std::nullopt;
}

QString localizedSectionTitle(const InterfaceTexts& texts, const QString& title) {
    static const QHash<QString, TextKey> kKeys{
        {QStringLiteral("Tones"), TextKey::libraryCategoryTones},
        {QStringLiteral("Plosives"), TextKey::libraryCategoryPlosives},
        {QStringLiteral("Affricates"), TextKey::libraryCategoryAffricates},
        {QStringLiteral("Fricatives"), TextKey::libraryCategoryFricatives},
        {QStringLiteral("Nasals"), TextKey::libraryCategoryNasals},
        {QStringLiteral("Trills & taps"), TextKey::libraryCategoryTrills},
        {QStringLiteral("Laterals"), TextKey::libraryCategoryLaterals},
        {QStringLiteral("Approximants"), TextKey::libraryCategoryApproximants},
        {QStringLiteral("Vowels"), TextKey::libraryCategoryVowels},
        {QStringLiteral("Rounded vowels"), TextKey::libraryCategoryRoundedVowels},
        {QStringLiteral("Nasal vowels"), TextKey::libraryCategoryNasalVowels},
        {QStringLiteral("Rhotic vowels"), TextKey::libraryCategoryRhoticVowels},
        {QStringLiteral("Diphthongs"), TextKey::libraryCategoryDiphthongs},
        {QStringLiteral("Final consonants"), TextKey::libraryCategoryFinalConsonants},
        // The sounds no named section holds.
        {QStringLiteral("Other"), TextKey::errorsFamilyOther}};
    if (auto key = kKeys.constFind(title); key != kKeys.cend()) {
        return texts.text(*key);
    }
    return title;
}

QString localizedPhonemeDisplayName(const InterfaceTexts& texts, const QString& symbol) {
    static const QHash<QString, TextKey> kFixed{{QStringLiteral("θ"), TextKey::phonemeVoicelessTh},
                                                {QStringLiteral("ð"), TextKey::phonemeVoicedTh},
                                                {QStringLiteral("ʃ"), TextKey::phonemeSh},
                                                {QStringLiteral("ʒ"), TextKey::phonemeZh},
                                                {QStringLiteral("tʃ"), TextKey::phonemeCh},
                                                {QStringLiteral("ɹ"), TextKey::phonemeRConsonant},
                                                {QStringLiteral("r"), TextKey::phonemeRConsonant},
                                                {QStringLiteral("ɝ"), TextKey::phonemeErStressed},
                                                {QStringLiteral("ɚ"), TextKey::phonemeErUnstressed},
                                                {QStringLiteral("iː"), TextKey::phonemeLongEe},
                                                {QStringLiteral("ɪ"), TextKey::phonemeShortI},
                                                {QStringLiteral("uː"), TextKey::phonemeLongOo},
                                                {QStringLiteral("ʊ"), TextKey::phonemeShortOo},
                                                {QStringLiteral("æ"), TextKey::phonemeShortA},
                                                {QStringLiteral("ɛ"), TextKey::phonemeShortE},
                                                {QStringLiteral("t"), TextKey::phonemeFinalT},
                                                {QStringLiteral("d"), TextKey::phonemeFinalD},
                                                {QStringLiteral("k"), TextKey::phonemeFinalK},
                                                {QStringLiteral("g"), TextKey::phonemeFinalG}};
    if (auto key = kFixed.constFind(symbol); key != kFixed.cend()) {
        return texts.text(*key);
    }
    if (symbol == QStringLiteral("dʒ")) {
        return QStringLiteral("j");  // the same letter in every interface language
    }
    const auto& names = phonemeNamesBySymbol();
    if (texts.localeName.startsWith(QStringLiteral("en")) && names.contains(symbol)) {
        return names.value(symbol);
    }
    return symbol;
}

}  // namespace tarvello::app
