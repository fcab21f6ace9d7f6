#include "services/models/tts_model_catalog.hpp"

#include <QHash>

#include "data/language_registry.hpp"

namespace tarvello::app {

namespace {

struct PiperVoice {
    const char* artifactId;
    const char* label;
};

const QHash<QString, PiperVoice>& piperVoices() {
    static const QHash<QString, PiperVoice> table{
        {"en-us", {"tts.piper.en-us-lessac-medium", "English (US)"}},
        {"en-gb", {"tts.piper.en-gb-cori-medium", "English (UK)"}},
        {"fr-fr", {"tts.piper.fr-fr-siwis-medium", "French (France)"}},
        {"es-es", {"tts.piper.es-es-sharvard-medium", "Spanish"}},
        {"ru-ru", {"tts.piper.ru-ru-irina-medium", "Russian"}},
        {"nl-nl", {"tts.piper.nl-nl-mls-medium", "Dutch (Netherlands)"}},
        {"de-de", {"tts.piper.de-de-thorsten-medium", "German"}},
        {"it-it", {"tts.piper.it-it-riccardo-x-low", "Italian"}},
        {"pt-pt", {"tts.piper.pt-pt-tugao-medium", "Portuguese (Portugal)"}},
        {"pt-br", {"tts.piper.pt-br-faber-medium", "Portuguese (Brazil)"}},
        {"tr-tr", {"tts.piper.tr-tr-dfki-medium", "Turkish"}},
        {"pl-pl", {"tts.piper.pl-pl-darkman-medium", "Polish"}},
        {"ro-ro", {"tts.piper.ro-ro-mihai-medium", "Romanian"}},
        {"hu-hu", {"tts.piper.hu-hu-anna-medium", "Hungarian"}},
        {"cs-cz", {"tts.piper.cs-cz-jirka-medium", "Czech"}},
        {"fi-fi", {"tts.piper.fi-fi-harri-medium", "Finnish"}},
        {"sk-sk", {"tts.piper.sk-sk-lili-medium", "Slovak"}},
        {"sl-si", {"tts.piper.sl-si-artur-medium", "Slovene"}},
        {"da-dk", {"tts.piper.da-dk-talesyntese-medium", "Danish"}},
        {"el-gr", {"tts.piper.el-gr-rapunzelina-medium", "Greek"}},
        {"lv-lv", {"tts.piper.lv-lv-aivars-medium", "Latvian"}},
        {"nb-no", {"tts.piper.nb-no-talesyntese-medium", "Norwegian"}},
        {"sv-se", {"tts.piper.sv-se-nst-medium", "Swedish"}},
        {"uk-ua", {"tts.piper.uk-ua-ukrainian-tts-medium", "Ukrainian"}},
        {"zh-cn", {"tts.piper.zh-cn-huayan-medium", "Mandarin Chinese"}},
    };
    return table;
}

const QHash<QString, QString>& languageAliases() {
    static const QHash<QString, QString> table{
        {"cs", "cs-cz"}, {"da", "da-dk"}, {"de", "de-de"}, {"el", "el-gr"},    {"en", "en-us"},
        {"es", "es-es"}, {"fi", "fi-fi"}, {"fr", "fr-fr"}, {"hu", "hu-hu"},    {"it", "it-it"},
        {"lv", "lv-lv"}, {"nb", "nb-no"}, {"no", "nb-no"}, {"no-no", "nb-no"}, {"nl", "nl-nl"},
        {"pl", "pl-pl"}, {"pt", "pt-pt"}, {"ro", "ro-ro"}, {"ru", "ru-ru"},    {"sk", "sk-sk"},
        {"sl", "sl-si"}, {"sv", "sv-se"}, {"tr", "tr-tr"}, {"uk", "uk-ua"},    {"zh", "zh-cn"},
    };
    return table;
}

QSet<QString> setOf(std::initializer_list<const char*> items) {
    QSet<QString> out;
    for (const char* i : items) out.insert(QString::fromLatin1(i));
    return out;
}

const TtsModelOption& supertonic() {
    static const TtsModelOption option{QStringLiteral("supertonic"),
                                       QStringLiteral("Supertonic"),
                                       QStringLiteral("tts.supertonic.3"),
                                       {},
                                       {}};
    return option;
}

}  // namespace

bool TtsModelOption::supportsLocale(const QString& locale) const {
    if (locales.isEmpty())
        return languages.isEmpty() || languages.contains(TtsModelCatalog::primaryLanguage(locale));
    const auto key = TtsModelCatalog::piperLocaleKey(locale);
    return key && locales.contains(*key);
}

const QList<TtsModelOption>& TtsModelCatalog::options() {
    static const QList<TtsModelOption> list = [] {
        QSet<QString> piperLocales;
        for (auto it = piperVoices().begin(); it != piperVoices().end(); ++it) piperLocales.insert(it.key());
        return QList<TtsModelOption>{
            {QStringLiteral("automatic"), QStringLiteral("System"), std::nullopt, {}, {}},
            {QStringLiteral("kokoro"),
             QStringLiteral("Kokoro"),
             QStringLiteral("tts.kokoro.onnx.q8"),
             setOf({"en", "es", "fr", "it", "pt", "hi", "ja", "zh"}),
             {}},
            {QStringLiteral("piper"), QStringLiteral("Piper"),
             QStringLiteral("tts.piper.en-us-lessac-medium"),
             setOf({"cs", "da", "de", "el", "en", "es", "fi", "fr", "hu", "it", "lv", "nb",
                    "nl", "pl", "pt", "ro", "ru", "sk", "sl", "sv", "tr", "uk", "zh"}),
             piperLocales},
        };
    }();
    return list;
}

TtsVoiceProfile TtsModelCatalog::systemProfile() {
    TtsVoiceProfile p;
    p.id = QStringLiteral("voice.system");
    return p;
}

QString TtsModelCatalog::normalizeLocale(const std::optional<QString>& locale) {
    return locale ? locale->trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-')) : QString();
}

QString TtsModelCatalog::primaryLanguage(const QString& locale) {
    const QString n = normalizeLocale(locale);
    const int dash = n.indexOf(QLatin1Char('-'));
    return dash < 0 ? n : n.left(dash);
}

std::optional<QString> TtsModelCatalog::piperLocaleKey(const QString& locale) {
    const QString n = normalizeLocale(locale);
    if (n.isEmpty()) return std::nullopt;
    return languageAliases().value(n, n);
}

std::optional<QString> TtsModelCatalog::piperArtifactIdForLocale(const QString& locale) {
    const auto key = piperLocaleKey(locale);
    if (!key || !piperVoices().contains(*key)) return std::nullopt;
    return QString::fromLatin1(piperVoices().value(*key).artifactId);
}

std::optional<QString> TtsModelCatalog::piperVoiceLabelForLocale(const QString& locale) {
    const auto key = piperLocaleKey(locale);
    if (!key || !piperVoices().contains(*key)) return std::nullopt;
    return QString::fromUtf8(piperVoices().value(*key).label);
}

std::optional<QString> TtsModelCatalog::piperVoiceLanguageForLocale(const QString& locale) {
    const auto key = piperLocaleKey(locale);
    if (!key || !piperVoices().contains(*key)) return std::nullopt;
    const QStringList parts = key->split(QLatin1Char('-'));
    // The table's own name says whether the region is part of the voice's name.
    if (parts.size() < 2 || !QString::fromUtf8(piperVoices().value(*key).label).contains(QLatin1Char('(')))
        return parts.front();
    return parts.front() + QLatin1Char('-') + parts.at(1).toUpper();
}

TtsModelOption TtsModelCatalog::byId(const QString& modelId) {
    const QString id = modelId.trimmed();
    if (id.isEmpty() || id == QLatin1String("automatic") || id == QLatin1String("apple.avspeech") ||
        id == QLatin1String("windows.speech"))
        return options().front();
    if (id == supertonic().id) return supertonic();
    for (const auto& o : options())
        if (o.id == id) return o;
    return options().front();
}

QString TtsModelCatalog::resolveModelIdForLocale(const QString& modelId, const QString& locale) {
    const TtsModelOption option = byId(modelId);
    return option.artifactId && option.supportsLocale(locale) ? option.id : QStringLiteral("automatic");
}

ReadingVoiceProfileRoute TtsModelCatalog::readingVoiceRouteForLocale(const QString& locale,
                                                                     ReadingVoiceMode mode) {
    if (mode == ReadingVoiceMode::system) return {systemProfile(), ReadingVoiceMode::system};
    std::optional<QString> wanted;
    if (LanguageRegistry::isLoaded()) {
        if (auto entry = LanguageRegistry::instance().lookup(locale)) wanted = entry->enhancedVoiceProfileId;
    }
    if (wanted) {
        if (const ModelCatalog* catalog = ModelConfigs::loaded()) {
            if (auto profile = catalog->tts.byId(wanted)) return {*profile, mode};
        }
    }
    return {systemProfile(), ReadingVoiceMode::enhanced};
}

}  // namespace tarvello::app
