#include "data/language_display.hpp"

#include <QHash>

#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "data/keyed_rows.hpp"

#include "data/language_display_rows.hpp"
#include "data/language_registry.hpp"
#include "util/ipa/language_code.hpp"

namespace tarvello::app {

namespace {

std::optional<LanguageEntry> registryEntry(const QString& code) {
    if (!LanguageRegistry::isLoaded()) {
        return std::nullopt;
    }
    return LanguageRegistry::instance().lookup(code);
}

QString registryCanonicalOr(const QString& code) {
    if (auto entry = registryEntry(code)) {
        return entry->canonical;
    }
    return code;
}

// The first-language choice for a language outside the list: it has a name, not a code.
const QString kOtherLanguage = QStringLiteral("other");

bool usesRussianLanguageLabels(const InterfaceTexts& texts) {
    return texts.localeName.startsWith(QStringLiteral("ru"));
}

}  // namespace

QString languageFamilyForDisplay(const QString& code) {
    const QString normalized = LanguageRegistry::normalize(code);
    if (normalized.isEmpty()) {
        return {};
    }
    if (auto entry = registryEntry(normalized)) {
        return entry->family;
    }
    return baseLanguageCode(normalized, QString());
}

QString localizedLanguageShortLabel(const InterfaceTexts& texts, const QString& code) {
    static const QHash<QString, QString> russian = indexRows(russianShortLabelRows());
    const QString family = languageFamilyForDisplay(code);
    if (family == kOtherLanguage) {
        return texts.text(TextKey::l1Other);
    }
    if (usesRussianLanguageLabels(texts) && russian.contains(family)) {
        return russian.value(family);
    }
    return family.toUpper();
}

std::optional<QString> regionLabel(const QString& code) {
    static const QHash<QString, QString> regions = indexRows(regionLabelRows());
    const QString normalized = LanguageRegistry::normalize(registryCanonicalOr(code));
    if (!normalized.contains(QLatin1Char('-'))) {
        return std::nullopt;
    }
    const QString last = normalized.section(QLatin1Char('-'), -1);
    if (auto it = regions.constFind(last); it != regions.cend()) {
        return *it;
    }
    return std::nullopt;
}

QString localizedPracticeLanguageDisplayName(const InterfaceTexts& texts, const QString& code) {
    const QString name = localizedLanguageName(texts, code);
    const auto region = regionLabel(code);
    if (region && languageFamilyForDisplay(code) != QStringLiteral("ru")) {
        return name + QStringLiteral(" (") + *region + QLatin1Char(')');
    }
    return name;
}

QString localizedLanguageName(const InterfaceTexts& texts, const QString& code) {
    static const QHash<QString, TextKey> localized{{QStringLiteral("en"), TextKey::l1English},
                                                   {QStringLiteral("fr"), TextKey::l1French},
                                                   {QStringLiteral("ru"), TextKey::l1Russian},
                                                   {QStringLiteral("es"), TextKey::l1Spanish},
                                                   {QStringLiteral("de"), TextKey::l1German},
                                                   {kOtherLanguage, TextKey::l1Other},
                                                   {QStringLiteral("lt"), TextKey::uiLanguageLithuanian},
                                                   {QStringLiteral("nl"), TextKey::uiLanguageDutch},
                                                   {QStringLiteral("it"), TextKey::uiLanguageItalian},
                                                   {QStringLiteral("pt"), TextKey::uiLanguagePortuguese},
                                                   {QStringLiteral("tr"), TextKey::uiLanguageTurkish},
                                                   {QStringLiteral("ja"), TextKey::uiLanguageJapanese},
                                                   {QStringLiteral("ko"), TextKey::uiLanguageKorean},
                                                   {QStringLiteral("zh"), TextKey::uiLanguageChinese}};
    const QString family = languageFamilyForDisplay(code);
    QString name;
    if (auto key = localized.constFind(family); key != localized.cend()) {
        name = texts.text(*key);
    } else {
        // Every other language by ICU in the interface language: a Korean learner of Czech reads
        // "체코어", not the registry's English "Czech".
        name = languageDisplayName(texts.localeName, family, true);
        // A code ICU has no name for comes back as itself: shown as a code.
        if (name == family) name = family.toUpper();
    }
    return name;
}

QString languageDisplayName(const QString& localeName, const QString& languageTag, bool standalone) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale shown = icu::Locale::forLanguageTag(languageTag.toStdString(), status);
    if (U_FAILURE(status) || languageTag.isEmpty()) return languageTag;
    const icu::Locale in(localeName.toUtf8().constData());
    icu::UnicodeString name;
    if (standalone) {
        UDisplayContext context = UDISPCTX_CAPITALIZATION_FOR_UI_LIST_OR_MENU;
        std::unique_ptr<icu::LocaleDisplayNames> names(
            icu::LocaleDisplayNames::createInstance(in, &context, 1));
        if (names) names->localeDisplayName(shown, name);
    } else {
        shown.getDisplayName(in, name);
    }
    // ICU answers a code it has no name for with the code itself.
    if (name.isEmpty()) return languageTag;
    return QString(reinterpret_cast<const QChar*>(name.getBuffer()), name.length());
}

std::optional<QString> flagRegion(const QString& code) {
    static const QHash<QString, QString> flags = indexRows(flagRegionRows());
    const QStringList segments =
        LanguageRegistry::normalize(registryCanonicalOr(code)).split(QLatin1Char('-'));
    if (segments.size() >= 2 && segments.at(1).size() == 2) {
        return segments.at(1);
    }
    if (auto it = flags.constFind(languageFamilyForDisplay(code)); it != flags.cend()) {
        return *it;
    }
    return std::nullopt;
}

}  // namespace tarvello::app
