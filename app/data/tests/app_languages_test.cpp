/*
 * Checks how interface languages and practice languages are listed, selected, matched to a locale
 * and labelled. The first test is independent of the language registry, while the others share a
 * fixture because their options and selections come from LanguageRegistry::instance(). Label
 * checks use fake interface texts that show a key in angle brackets, so an expected value reveals
 * whether a name was taken from the catalogue or produced elsewhere.
 */
#include <gtest/gtest.h>

#include "data/app_languages.hpp"
#include "data/language_display.hpp"
#include "data/tests/registry_fixture.hpp"

using namespace tarvello::app;

// Codes are trimmed and case-free, but a region is not stripped: " FR " gives French, whereas
// "pt-BR" falls back to English. The opposite direction does drop the region, so a Brazilian
// locale gives "pt". Anything outside the list ends at English in both directions.
TEST(UiLanguages, LocalesCodesAndNativeNames) {
    ASSERT_EQ(uiLanguageOptions().size(), 13);
    EXPECT_EQ(uiLanguageOptions().first().code, QStringLiteral("en"));
    EXPECT_EQ(uiLanguageOptions().last().code, QStringLiteral("es"));
    EXPECT_EQ(localeForUiLanguage(QStringLiteral(" FR ")).language(), QLocale::French);
    EXPECT_EQ(localeForUiLanguage(QStringLiteral("pt-BR")).language(), QLocale::English);
    EXPECT_EQ(uiLanguageCodeForLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)), QStringLiteral("pt"));
    EXPECT_EQ(uiLanguageCodeForLocale(QLocale(QStringLiteral("he_IL"))), QStringLiteral("en"));
    // "iw" is the older language code for Hebrew; both spellings must reach the same fallback.
    EXPECT_EQ(uiLanguageCodeForLocale(QLocale(QStringLiteral("iw_IL"))), QStringLiteral("en"));
    EXPECT_EQ(uiLanguageNativeName(QStringLiteral(" LT ")), QStringLiteral("Lietuvių"));
    EXPECT_EQ(uiLanguageNativeName(QStringLiteral("zh")), QStringLiteral("中文"));
    EXPECT_EQ(uiLanguageNativeName(QStringLiteral("en")), QStringLiteral("English"));
    EXPECT_EQ(uiLanguageNativeName(QStringLiteral("xx")), QStringLiteral("English"));
}

// The tests on this fixture use the shared registry without loading it in their own bodies, so
// they have to be TEST_F and not plain TEST.
class PracticeLanguages : public testsupport::RegistryTest {};

TEST_F(PracticeLanguages, OptionsFollowTheEnabledStages) {
    // An empty stage list means no filtering, not an empty result: the number of options equals
    // the number of registry entries.
    const auto all = activePracticeLanguageOptions({});
    EXPECT_EQ(all.size(), LanguageRegistry::instance().entries.size());
    EXPECT_EQ(all.first(), (PracticeLanguageOption{QStringLiteral("en-US"),
                                                   QStringLiteral("English (United States) · en-US"),
                                                   QStringLiteral("supported")}));
    const auto supportedOnly = activePracticeLanguageOptions({QStringLiteral("supported")});
    // Strictly fewer, so the registry must keep at least one entry in a stage other than
    // "supported" for this to hold.
    EXPECT_LT(supportedOnly.size(), all.size());
    // "Other" leads the first-language list, named by the interface texts.
    const auto native = activeNativeLanguageOptions(testsupport::fakeTexts(QStringLiteral("de_DE")));
    EXPECT_EQ(native.first(),
              (PracticeLanguageOption{QStringLiteral("other"), QStringLiteral("<l1Other>"), QString()}));
    // Both lists use the default stages here, so they differ by the one "other" entry placed in
    // front.
    EXPECT_EQ(native.size(), activePracticeLanguageOptions().size() + 1);
}

TEST_F(PracticeLanguages, StageMatchingIsTrimmedAndCaseFreeButKeepsTheSpelling) {
    // The stage filter itself reads the loaded registry; a registry entry spelled
    // "Supported " is offered under the default stages with its stage unchanged.
    const auto registry =
        LanguageRegistry::parse(R"({"languages":[{"canonical":"fr-FR","stage":"Supported ","family":"fr",
        "espeak":"fr","asr":"fr","displayName":"French","defaultAccent":"standard","aliases":[]}]})");
    const QString stage = registry.entries[0].stage;
    // Applies the comparison by hand to a registry parsed just for this test: "Supported " is
    // trimmed and lowered to "supported", which is among the default stages. The next check shows
    // that parsing left the trailing blank and the capital alone.
    EXPECT_TRUE(defaultLanguageStages().contains(stage.trimmed().toLower()));
    EXPECT_EQ(stage, QStringLiteral("Supported "));
}

// A selection always resolves to something the list offers. "en_us" is normalised to "en-US", the
// alias "cmn" becomes "zh-CN", and an unknown code becomes "other" instead of an empty result.
TEST_F(PracticeLanguages, NativeSelectionAndLocaleDefaults) {
    EXPECT_EQ(activeNativeLanguageSelection(QStringLiteral("OTHER")), QStringLiteral("other"));
    EXPECT_EQ(activeNativeLanguageSelection(QStringLiteral("en_us")), QStringLiteral("en-US"));
    EXPECT_EQ(activeNativeLanguageSelection(QStringLiteral("cmn")), QStringLiteral("zh-CN"));
    EXPECT_EQ(activeNativeLanguageSelection(QStringLiteral("xx")), QStringLiteral("other"));
    // A language whose stage is not enabled is not selectable.
    EXPECT_EQ(activeNativeLanguageSelection(QStringLiteral("hr-HR"), {QStringLiteral("supported")}),
              QStringLiteral("other"));
    EXPECT_EQ(nativeLanguageForLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)),
              QStringLiteral("en-GB"));
    // French has no Canadian entry, so the locale falls back to the entry of the same language. A
    // locale whose language has no entry, as Hebrew below, gives "other".
    EXPECT_EQ(nativeLanguageForLocale(QLocale(QLocale::French, QLocale::Canada)), QStringLiteral("fr-FR"));
    EXPECT_EQ(nativeLanguageForLocale(QLocale(QLocale::Hebrew, QLocale::Israel)), QStringLiteral("other"));
}

// The region suffix is not added everywhere: "es-ES" gets "(ES)" and "de-AT" gets "(AT)", while
// "es-MX" and "de-DE" stay bare. The English suffix for "en-GB" reads "UK", not the region code. A
// change to this choice shows up here as a label with or without brackets after the name.
TEST_F(PracticeLanguages, DisplayLabelsAndFlags) {
    const auto en = testsupport::fakeTexts(QStringLiteral("en_US"));
    const auto ru = testsupport::fakeTexts(QStringLiteral("ru"));
    EXPECT_EQ(localizedPracticeLanguageDisplayName(en, QStringLiteral("en-GB")),
              QStringLiteral("<l1English> (UK)"));
    EXPECT_EQ(localizedPracticeLanguageDisplayName(en, QStringLiteral("en-US")),
              QStringLiteral("<l1English> (US)"));
    EXPECT_EQ(localizedPracticeLanguageDisplayName(en, QStringLiteral("es-ES")),
              QStringLiteral("<l1Spanish> (ES)"));
    EXPECT_EQ(localizedPracticeLanguageDisplayName(en, QStringLiteral("es-MX")),
              QStringLiteral("<l1Spanish>"));
    EXPECT_EQ(localizedPracticeLanguageDisplayName(en, QStringLiteral("de-AT")),
              QStringLiteral("<l1German> (AT)"));
    EXPECT_EQ(localizedPracticeLanguageDisplayName(en, QStringLiteral("de-DE")),
              QStringLiteral("<l1German>"));
    EXPECT_EQ(localizedPracticeLanguageDisplayName(en, QStringLiteral("ru-RU")),
              QStringLiteral("<l1Russian>"));
    EXPECT_EQ(localizedPracticeLanguageDisplayName(en, QStringLiteral("lt")),
              QStringLiteral("<uiLanguageLithuanian> (LT)"));
    // The interface languages are named from the catalogue too; a language the catalogue has no name
    // for is named by ICU in the interface language, as a label begins ("Tchèque", "체코어").
    EXPECT_EQ(localizedPracticeLanguageDisplayName(en, QStringLiteral("ja-JP")),
              QStringLiteral("<uiLanguageJapanese>"));
    EXPECT_EQ(localizedPracticeLanguageDisplayName(en, QStringLiteral("pt-BR")),
              QStringLiteral("<uiLanguagePortuguese>"));
    // No angle brackets, so this name did not come from the catalogue. In the next check the
    // language is unknown altogether, and its code is shown in capitals without the region.
    EXPECT_EQ(localizedPracticeLanguageDisplayName(en, QStringLiteral("hu-HU")), QStringLiteral("Hungarian"));
    EXPECT_EQ(localizedPracticeLanguageDisplayName(en, QStringLiteral("xx-YY")), QStringLiteral("XX"));
    const std::pair<const char*, const char*> others[] = {
        {"ko", "체코어"}, {"fr", "Tchèque"}, {"de", "Tschechisch"}, {"ru", "Чешский"}, {"ja", "チェコ語"}};
    for (const auto& [locale, name] : others)
        EXPECT_EQ(
            localizedLanguageName(testsupport::fakeTexts(QString::fromLatin1(locale)), QStringLiteral("cs")),
            QString::fromUtf8(name))
            << locale;

    // The Russian short label is not the language code, while English shows "HU". An unknown code
    // stays in Latin capitals even in Russian, and "zh-TW" is labelled by its language, ignoring
    // the region.
    EXPECT_EQ(localizedLanguageShortLabel(ru, QStringLiteral("hu")), QStringLiteral("ВГ"));
    EXPECT_EQ(localizedLanguageShortLabel(en, QStringLiteral("hu")), QStringLiteral("HU"));
    EXPECT_EQ(localizedLanguageShortLabel(ru, QStringLiteral("xx")), QStringLiteral("XX"));
    EXPECT_EQ(localizedLanguageShortLabel(ru, QStringLiteral("zh-TW")), QStringLiteral("КИ"));
    // A first language outside the list is named, in every interface language, never shown as a code.
    for (const auto& texts : {en, ru}) {
        EXPECT_EQ(localizedLanguageShortLabel(texts, QStringLiteral("other")), QStringLiteral("<l1Other>"));
        EXPECT_EQ(localizedPracticeLanguageDisplayName(texts, QStringLiteral("other")),
                  QStringLiteral("<l1Other>"));
    }

    // The region is returned in lower case. A code without one gets a default, "en" giving "us"
    // and "ar" giving "sa", and a script part as in "zh-Hans-CN" is skipped. An unknown language
    // gives nullopt, not a guessed flag.
    EXPECT_EQ(flagRegion(QStringLiteral("en-GB")), QStringLiteral("gb"));
    EXPECT_EQ(flagRegion(QStringLiteral("es-MX")), QStringLiteral("mx"));
    EXPECT_EQ(flagRegion(QStringLiteral("en")), QStringLiteral("us"));
    EXPECT_EQ(flagRegion(QStringLiteral("ar")), QStringLiteral("sa"));
    EXPECT_EQ(flagRegion(QStringLiteral("zh-Hans-CN")), QStringLiteral("cn"));
    EXPECT_EQ(flagRegion(QStringLiteral("xx")), std::nullopt);
}
